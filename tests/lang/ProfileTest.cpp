/*
 * Checks the counters of Profile, whose state is static and so shared by the tests: the tests that
 * name counters empty those names and reset before they end, so that the next one starts with
 * none.
 */
#include <lang/Profile.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>

using lang::Profile;

TEST( Profile, NamedCountersInIdOrder )
{
	Profile::reset();
	int first = Profile::id();
	int second = Profile::id();
	EXPECT_EQ( first + 1, second );

	Profile::setName( 7, "render" );
	Profile::setName( 3, "physics-and-more-text" );
	EXPECT_TRUE( Profile::initialized() );
	EXPECT_EQ( 2, Profile::blocks() );
	EXPECT_EQ( 3, Profile::indexToId(0) );
	EXPECT_EQ( 7, Profile::indexToId(1) );
	EXPECT_STREQ( "physics-and-mor", Profile::getName(0) );
	EXPECT_STREQ( "render", Profile::getName(1) );
	EXPECT_EQ( 0, Profile::indexToId(2) );

	Profile::beginFrame();
	Profile::add( 7, 25 );
	Profile::add( 7, 25 );
	Profile::addFrameTime( 200 );
	Profile::endFrame();
	// The count is the number of add calls, 2, not the amounts added; the percentage is 25 + 25
	// out of the frame's 200.
	EXPECT_EQ( 2, Profile::getCount(1) );
	EXPECT_FLOAT_EQ( 25.f, Profile::getPercent(1) );

	Profile::setName( 7, "" );
	Profile::setName( 3, "" );
	Profile::reset();
}

TEST( Profile, EmptyFrameDoesNotDivideByZero )
{
	Profile::reset();
	Profile::setName( 1, "x" );
	Profile::beginFrame();
	Profile::add( 1, 10 );
	Profile::endFrame();
	// No frame time was added since the reset, so the counter's 10 would be divided by zero.
	EXPECT_EQ( 0.f, Profile::getPercent(0) );
	Profile::setName( 1, "" );
	Profile::reset();
}

TEST( Profile, IdsOutsideTheTableAreRefused )
{
	EXPECT_THROW( Profile::setName( 256, "x" ), lang::Exception );
	EXPECT_THROW( Profile::setName( -1, "x" ), lang::Exception );
	EXPECT_THROW( Profile::add( 300, 1 ), lang::Exception );
}

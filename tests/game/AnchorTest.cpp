/*
 * Tests how an Anchor is read from keywords and how it moves a rectangle. An Anchor pairs a
 * vertical and a horizontal choice; fromString sets one of them per keyword, and offsetRect uses
 * both with a pivot.
 */
#include "ContentFixture.h"

#include <game/Anchor.h>

using namespace gametest;

TEST(AnchorTest, KeywordsSetOneFieldEach)
{
	const struct
	{
		const char*	keyword;
		bool		vertical;
		int			value;
	} cases[] =
	{
		{"TOP", true, 0}, {"VCENTER", true, 1}, {"BOTTOM", true, 2}, {"BASELINE", true, 3}, {"VPIVOT", true, 4},
		{"LEFT", false, 0}, {"HCENTER", false, 1}, {"RIGHT", false, 2}, {"HPIVOT", false, 3},
	};
	for (const auto& c : cases)
	{
		// Both fields start at 2, so the one that the keyword does not concern must still read 2.
		game::Anchor a( game::Anchor::BOTTOM, game::Anchor::RIGHT );
		a.fromString( c.keyword );
		EXPECT_EQ( c.vertical ? int(a.m_vertical) : int(a.m_horizontal), c.value ) << c.keyword;
		EXPECT_EQ( c.vertical ? int(a.m_horizontal) : int(a.m_vertical), 2 ) << c.keyword;
	}

	game::Anchor a;
	a.fromString( "VPIVOT" );
	a.fromString( "HCENTER" );
	EXPECT_EQ( a, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HCENTER) );
	// Empty and null keywords are accepted and change nothing.
	a.fromString( "" );
	a.fromString( nullptr );
	EXPECT_EQ( a, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HCENTER) );
}

TEST(AnchorTest, UnknownKeywordsFail)
{
	// Matching is exact: case counts and a trailing space is not trimmed. A failed keyword leaves
	// the anchor at its default.
	for (const char* keyword : {"top", "CENTER", "TOP ", "Left"})
	{
		game::Anchor a;
		EXPECT_EQ( messageOf<lang::Exception>([&] {a.fromString( keyword );}), std::string("Invalid anchor: ") + keyword );
		EXPECT_EQ( a, game::Anchor() );
	}
}

// The pivot is 2, 4. Centring halves with integer division: 10 - 5/2 = 8 and 20 - 7/2 = 17. BOTTOM
// gives 20 - 7 = 13, and BASELINE subtracts the pivot like VPIVOT, 20 - 4 = 16.
TEST(AnchorTest, OffsetRect)
{
	const gr::Rect r( 10, 20, 15, 27 );		// w 5, h 7
	const struct
	{
		game::Anchor::Vertical		v;
		game::Anchor::Horizontal	h;
		gr::Rect					expected;
	} cases[] =
	{
		{game::Anchor::TOP, game::Anchor::LEFT, gr::Rect(10, 20, 15, 27)},
		{game::Anchor::VCENTER, game::Anchor::HCENTER, gr::Rect(8, 17, 13, 24)},
		{game::Anchor::BOTTOM, game::Anchor::RIGHT, gr::Rect(5, 13, 10, 20)},
		{game::Anchor::BASELINE, game::Anchor::HPIVOT, gr::Rect(8, 16, 13, 23)},
		{game::Anchor::VPIVOT, game::Anchor::HPIVOT, gr::Rect(8, 16, 13, 23)},
	};
	for (const auto& c : cases)
		EXPECT_EQ( game::Anchor(c.v, c.h).offsetRect(r, 2, 4), c.expected ) << int(c.v) << " " << int(c.h);

	// Extreme values wrap instead of overflowing.
	const gr::Rect wide( -2147483647 - 1, 0, 2147483647, 1 );
	game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT).offsetRect( wide, 0, 0 );
	game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT).offsetRect( wide, -2147483647 - 1, -2147483647 - 1 );
}

// Unlike offsetRect, offset leaves the caller's values as they were, even for BOTTOM and RIGHT.
TEST(AnchorTest, OffsetChangesNothing)
{
	int x = 3, y = 4;
	game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT).offset( x, y, 10, 10, 5 );
	EXPECT_EQ( x, 3 );
	EXPECT_EQ( y, 4 );
}

/*
 * Checks how the parser finds options among the arguments and takes the argument after an option
 * as its value, writing it through a pointer whose target is left alone when there is no usable
 * value.
 */
#include <io/CommandLineParser.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>

using io::CommandLineParser;

TEST( CommandLineParser, OptionsAndValues )
{
	const char* argv[] = {"prog", "-o", "out.txt", "-n", "5", "-n", "7", "-flag"};
	CommandLineParser p( 8, argv );
	EXPECT_EQ( 8, p.argc() );
	EXPECT_STREQ( "out.txt", p.getArgv(2) );
	EXPECT_TRUE( p.hasOption("-flag") );
	EXPECT_FALSE( p.hasOption("prog") );
	EXPECT_FALSE( p.hasOption("-x") );

	lang::String s( "unchanged" );
	EXPECT_TRUE( p.getString( "-o", &s ) );
	EXPECT_EQ( lang::String("out.txt"), s );
	EXPECT_FALSE( p.getString( "-flag", &s ) );	// no argument after it
	EXPECT_EQ( lang::String("out.txt"), s );

	int n = 0;
	EXPECT_FALSE( p.getInt( "-n", &n ) );	// always false
	EXPECT_EQ( 7, n );						// last occurrence wins
}

TEST( CommandLineParser, OptionWithoutValue )
{
	const char* argv[] = {"prog", "-o"};
	CommandLineParser p( 2, argv );
	lang::String s;
	// The option is the last argument, so it is found but has no value.
	EXPECT_FALSE( p.getString( "-o", &s ) );
	EXPECT_TRUE( p.hasOption( "-o" ) );
}

TEST( CommandLineParser, BadIntegerThrows )
{
	const char* argv[] = {"prog", "-n", "abc"};
	CommandLineParser p( 3, argv );
	int n = 3;
	try
	{
		p.getInt( "-n", &n );
		// Reached only if nothing was thrown; FAIL() ends the test here.
		FAIL();
	}
	catch ( lang::Exception& e )
	{
		EXPECT_EQ( lang::String("Failed to parse integer from command line argument -n, value was abc"), e.getMessage().format() );
	}
	EXPECT_EQ( 3, n );
}

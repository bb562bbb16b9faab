/*
 * Checks encoding and decoding against known pairs, refused input, a block without a terminator
 * and random bytes. The helpers enc and dec copy a result into a std::string and free it, with
 * "<null>" standing for a null pointer, so a refusal and an empty result compare as different.
 */
#include <util/Base64.h>
#include <gtest/gtest.h>
#include <random>
#include <stdlib.h>
#include <string>

using util::Base64;

namespace
{

std::string enc( const std::string& s )
{
	char* p = Base64::encode( s.data(), int(s.size()) );
	std::string r = p ? p : "<null>";
	free( p );
	return r;
}

std::string dec( const char* text, int size = -1 )
{
	unsigned char* p = size < 0 ? Base64::decode( text ) : Base64::decode( text, size );
	// Reads up to the first zero byte, so dec suits text only; the binary test compares by size
	// instead.
	std::string r = p ? std::string( (const char*)p ) : "<null>";
	free( p );
	return r;
}

} // namespace

TEST( Base64, Encode )
{
	EXPECT_EQ( "YWJj", enc("abc") );
	EXPECT_EQ( "YWI=", enc("ab") );
	EXPECT_EQ( "YQ==", enc("a") );
	EXPECT_EQ( "<null>", enc("") );
	char* p = Base64::encode( "hello" );
	EXPECT_STREQ( "aGVsbG8=", p );
	free( p );
}

TEST( Base64, Decode )
{
	EXPECT_EQ( "abc", dec("YWJj") );
	EXPECT_EQ( "abc", dec("YW Jj") );
	EXPECT_EQ( "abc", dec("YW\r\nJj\t") );
	EXPECT_EQ( "ab", dec("YWI=") );
	EXPECT_EQ( "a", dec("YQ==") );
	EXPECT_EQ( "<null>", dec("YW*j") );
	EXPECT_EQ( "<null>", dec("YW\xC3\xA9") );
	EXPECT_EQ( "<null>", dec("Y=Q=") );
	// Empty text decodes to an empty, non-null result, whereas encoding nothing gives null.
	EXPECT_EQ( "", dec("") );
}

TEST( Base64, DecodeReadsOnlyWithinSize )
{
	// a heap block without a terminator: the sanitizer catches any read past it
	char* block = static_cast<char*>( malloc( 6 ) );
	memcpy( block, "YWJjYQ", 6 );
	EXPECT_EQ( "abc", dec( block, 4 ) );
	EXPECT_EQ( "abca", dec( block, 6 ) );
	memcpy( block, "YWJjY=", 6 );
	// The fifth character starts a new group and carries only 6 bits, less than a byte. Followed
	// by "=" it is refused; cut off at size 5 it is dropped and "abc" remains.
	EXPECT_EQ( "<null>", dec( block, 6 ) );
	EXPECT_EQ( "abc", dec( block, 5 ) );
	free( block );
}

TEST( Base64, BinaryRoundTrip )
{
	std::mt19937 rng( 5 );
	for ( int n = 0 ; n < 70 ; ++n )
	{
		std::string data( size_t(n), '\0' );
		for ( char& c : data )
			c = char(rng() & 0xFF);
		char* text = Base64::encode( data.data(), n );
		if ( n == 0 )
		{
			EXPECT_EQ( nullptr, text );
			continue;
		}
		// Each started group of 3 bytes becomes 4 characters: n = 4 gives (4 + 2) / 3 * 4 = 8.
		EXPECT_EQ( size_t((n + 2) / 3 * 4), strlen(text) );
		int size = -1;
		unsigned char* back = Base64::decode( text, int(strlen(text)), &size );
		ASSERT_NE( nullptr, back );
		EXPECT_EQ( n, size );
		EXPECT_EQ( 0, memcmp( back, data.data(), size_t(n) ) );
		EXPECT_EQ( 0, back[n] );
		free( text );
		free( back );
	}
}

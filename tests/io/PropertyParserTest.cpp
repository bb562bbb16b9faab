/*
 * Feeds small property texts to PropertyParser and checks the stored pairs and the typed getters.
 * Parsing happens in the constructor or in reset(), and values stay text until a getter converts
 * them. A missing "=" is therefore reported at construction, while a bad number or boolean is
 * reported when it is asked for. The name given as second argument serves to identify the set in
 * those messages.
 */
#include <io/PropertyParser.h>
#include <io/IOException.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using io::PropertyParser;
using lang::String;

namespace
{

// Runs one getter and returns its error message for comparison. The call is a plain function
// pointer, so the lambdas passed in cannot capture and get the parser as their argument.
std::string messageOf( const PropertyParser& p, void (*call)(const PropertyParser&) )
{
	try
	{
		call( p );
	}
	catch ( io::IOException& e )
	{
		return e.getMessage().format().c_str();
	}
	// Makes a getter that wrongly succeeds fail the comparison visibly.
	return "<no exception>";
}

} // namespace

TEST( PropertyParser, VectorAndCase )
{
	PropertyParser p( "Gravity = 0 -9.81 0\n", "set" );
	math::float3 g = p.getFloat3( "gravity" );
	EXPECT_FLOAT_EQ( 0.f, g.x );
	EXPECT_FLOAT_EQ( -9.81f, g.y );
	EXPECT_FLOAT_EQ( 0.f, g.z );
	// Keys are stored in lower case and looked up exactly, so the spelling used in the text finds
	// nothing.
	EXPECT_EQ( nullptr, p.getString( "Gravity" ) );
	EXPECT_STREQ( "0 -9.81 0", p.getString( "gravity" ) );
	EXPECT_TRUE( p.hasKey( "gravity" ) );
}

TEST( PropertyParser, CommentsAndBlankLines )
{
	PropertyParser p( "-- a comment\n\nx = 3\n", "set" );
	EXPECT_EQ( 1, p.size() );
	EXPECT_EQ( 3, p.getInt( "x" ) );
}

TEST( PropertyParser, CommentJoinsNextLine )
{
	PropertyParser p( "a = 1 -- note\nb = 2\n", "set" );
	EXPECT_EQ( 1, p.size() );
	// The comment is removed together with its line end, so the value runs on into the next line
	// and "b" never becomes a key.
	EXPECT_STREQ( "1 b = 2", p.getString( "a" ) );
}

TEST( PropertyParser, EmptyValueTakesNextLine )
{
	PropertyParser p( "a =\nb = 2\n", "set" );
	EXPECT_EQ( 1, p.size() );
	// Space after "=" is skipped across the line end, so an empty value takes the whole next line.
	EXPECT_STREQ( "b = 2", p.getString( "a" ) );
}

TEST( PropertyParser, Booleans )
{
	struct Case { const char* value; bool expected; };
	const Case cases[] = {{"Yes", true}, {"enabled", true}, {"TRUE", true}, {"1", true},
		{"no", false}, {"Disabled", false}, {"false", false}, {"0", false}};
	for ( const Case& c : cases )
	{
		PropertyParser p( String("b = ") + c.value, "set" );
		EXPECT_EQ( c.expected, p.getBoolean( "b" ) ) << c.value;
	}
	PropertyParser p( "b = maybe", "bools" );
	EXPECT_EQ( "Failed to parse boolean b from \"bools\"",
		messageOf( p, [](const PropertyParser& q) { q.getBoolean("b"); } ) );
	EXPECT_EQ( "Failed to parse boolean, no key c in \"bools\"",
		messageOf( p, [](const PropertyParser& q) { q.getBoolean("c"); } ) );
}

TEST( PropertyParser, Numbers )
{
	// The last key ends the text with no value, and both number getters read that as 0.
	PropertyParser p( "f = 2.5\ni = 3.0\nbig = 3e9\nneg = -2147483648\nbad = .x\nk =", "nums" );
	EXPECT_FLOAT_EQ( 2.5f, p.getFloat( "f" ) );
	EXPECT_EQ( 3, p.getInt( "i" ) );
	// Written as a subtraction because 2147483648 does not fit an int before the minus sign
	// applies.
	EXPECT_EQ( -2147483647 - 1, p.getInt( "neg" ) );
	EXPECT_EQ( 0, p.getInt( "k" ) );
	EXPECT_EQ( 0.f, p.getFloat( "k" ) );
	// Integers are read as numbers first: 3.0 is accepted, while 2.5 has a fraction and 3e9
	// exceeds an int, and both give this message.
	EXPECT_EQ( "Failed to parse integer f from \"nums\" (number is not integer)",
		messageOf( p, [](const PropertyParser& q) { q.getInt("f"); } ) );
	EXPECT_EQ( "Failed to parse integer big from \"nums\" (number is not integer)",
		messageOf( p, [](const PropertyParser& q) { q.getInt("big"); } ) );
	EXPECT_EQ( "Failed to parse integer bad from \"nums\"",
		messageOf( p, [](const PropertyParser& q) { q.getInt("bad"); } ) );
	EXPECT_EQ( "Failed to parse number bad from \"nums\"",
		messageOf( p, [](const PropertyParser& q) { q.getFloat("bad"); } ) );
	// A missing key is reported as a number, not an integer, even through getInt.
	EXPECT_EQ( "Failed to parse number, no key zz in \"nums\"",
		messageOf( p, [](const PropertyParser& q) { q.getInt("zz"); } ) );
	EXPECT_EQ( "Failed to parse 2-vector bad from  \"nums\"",
		messageOf( p, [](const PropertyParser& q) { q.getFloat2("bad"); } ) );
	EXPECT_EQ( "Failed to parse 4-vector bad from  \"nums\"",
		messageOf( p, [](const PropertyParser& q) { q.getFloat4("bad"); } ) );
}

TEST( PropertyParser, IntegerRangeEdges )
{
	// The largest int, then one above it, one below the smallest, and a value too large even for a
	// double.
	PropertyParser p( "a = 2147483647\nb = 2147483648\nc = -2147483649\nd = 1e400\n", "range" );
	EXPECT_EQ( 2147483647, p.getInt( "a" ) );
	for ( const char* key : {"b", "c", "d"} )
		EXPECT_THROW( p.getInt( key ), io::IOException ) << key;
}

TEST( PropertyParser, Vectors )
{
	// Missing components become 0, and numbers beyond the vector's size are ignored.
	PropertyParser p( "v = 1 2\nw = 1 2 3 4 5\n", "vec" );
	math::float3 v = p.getFloat3( "v" );
	EXPECT_EQ( 1.f, v.x ); EXPECT_EQ( 2.f, v.y ); EXPECT_EQ( 0.f, v.z );
	math::float2 v2 = p.getFloat2( "w" );
	EXPECT_EQ( 1.f, v2.x ); EXPECT_EQ( 2.f, v2.y );
	math::float4 w = p.getFloat4( "w" );
	EXPECT_EQ( 4.f, w.w );
}

TEST( PropertyParser, MissingEquals )
{
	try
	{
		PropertyParser p( "abc\n", "broken" );
		FAIL();
	}
	catch ( io::IOException& e )
	{
		EXPECT_STREQ( "Missing \"abc=<value>\" on line 2 of property set \"broken\":\nabc\n", e.getMessage().format().c_str() );
	}
}

TEST( PropertyParser, EmptyText )
{
	PropertyParser p( "", "empty" );
	EXPECT_EQ( 0, p.size() );
	// An empty set, whether parsed or default-constructed, must give an empty range so that
	// iteration loops do not run.
	EXPECT_FALSE( p.begin() != p.end() );
	PropertyParser q;
	EXPECT_FALSE( q.begin() != q.end() );
}

TEST( PropertyParser, CarriageReturns )
{
	PropertyParser p( "a = 1\r\nb = two words\r\n", "crlf" );
	// The carriage return must not remain at the end of the value.
	EXPECT_STREQ( "1", p.getString( "a" ) );
	EXPECT_STREQ( "two words", p.getString( "b" ) );
}

TEST( PropertyParser, IterationIsInTextOrder )
{
	PropertyParser p( "b=2\na=1\n", "order" );
	std::vector<std::string> keys;
	for ( PropertyParser::ConstIterator it = p.begin() ; it != p.end() ; ++it )
		keys.push_back( std::string(it.key()) + "=" + it.value() );
	// Iteration keeps the order of the text, b before a, and lookup by key works without the keys
	// being sorted.
	EXPECT_EQ( (std::vector<std::string>{"b=2", "a=1"}), keys );
	EXPECT_EQ( 1, p.getInt( "a" ) );
	EXPECT_EQ( 2, p.getInt( "b" ) );
}

TEST( PropertyParser, GetCopiesValue )
{
	PropertyParser p( "Name = Mixed Case Value\n=empty key\n", "get" );
	lang::Array<char> out;
	out.add( 'z' );
	EXPECT_FALSE( p.get( "missing", out ) );
	// A failed lookup leaves the output array untouched; a successful one replaces its contents
	// with a terminated string.
	EXPECT_EQ( 1, out.size() );
	EXPECT_TRUE( p.get( "name", out ) );
	EXPECT_STREQ( "Mixed Case Value", out.data() );
	// A line that starts with "=" is accepted and stored under the empty key.
	EXPECT_STREQ( "empty key", p.getString( "" ) );
}

TEST( PropertyParser, SemicolonSeparatesPairs )
{
	PropertyParser p( "a = 1; b = 2;\nc = 3\n", "semi" );
	// The semicolon before the line end creates no extra, empty pair.
	EXPECT_EQ( 3, p.size() );
	EXPECT_EQ( 1, p.getInt( "a" ) );
	EXPECT_EQ( 2, p.getInt( "b" ) );
	EXPECT_EQ( 3, p.getInt( "c" ) );
}

TEST( PropertyParser, RepeatedKeyGivesLastValue )
{
	PropertyParser p( "k = 1\nk = 2\nk = 3\n", "dup" );
	// Repeated keys all stay in the set and count towards its size, though lookup gives the last.
	EXPECT_EQ( 3, p.size() );
	EXPECT_EQ( 3, p.getInt( "k" ) );
}

TEST( PropertyParser, ResetReplacesAndNonAsciiKeysStay )
{
	PropertyParser p( "a = 1", "one" );
	p.reset( "\xC3\x84X = 5", "two" );
	EXPECT_EQ( nullptr, p.getString( "a" ) );
	// Lower-casing changes the ASCII X and leaves the two bytes before it alone, so the lookup
	// must use those same bytes.
	EXPECT_EQ( 5, p.getInt( "\xC3\x84x" ) );
	EXPECT_EQ( String("two"), p.name() );
}

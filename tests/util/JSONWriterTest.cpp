/*
 * Runs JSON text through traverseJSON into a writer and a hash, and compares documents with
 * diffJSON. The helpers write and hash make a new visitor for each call, so nothing carries over
 * between documents. The last test checks that sorting a cJSON tree leaves its sibling list fit
 * for further appends.
 */
#include <util/JSONWriter.h>
#include <util/JSONHash.h>
#include <util/traverseJSON.h>
#include <util/diffcJSON.h>
#include <lang/Exception.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

using lang::String;

namespace
{

String write( const char* text )
{
	util::JSONWriter w;
	util::traverseJSON( text, w );
	return w.getText();
}

int hash( const char* text )
{
	util::JSONHash h;
	util::traverseJSON( text, h );
	return h.getHash();
}

} // namespace

TEST( JSONWriter, RoundTrip )
{
	const char* docs[] = {
		"{\"a\":[1,2.5,\"s\"],\"b\":null,\"c\":{}}",
		"{}",
		"{\"x\":[[],[{}],[true,false,null]],\"y\":-0.125,\"z\":1e+20}",
		"{\"u\":\"\\u00e9\\u0001\\t\\\\\\\"\\/\"}",
	};
	for ( const char* doc : docs )
	{
		String once = write( doc );
		EXPECT_EQ( once, write( once.c_str() ) ) << doc;
	}
	EXPECT_EQ( String("{\"a\":[1,2.5,\"s\"],\"b\":null,\"c\":{}}"), write( docs[0] ) );
}

TEST( JSONWriter, Escapes )
{
	EXPECT_EQ( String("{\"k\":\"a\\tb\\/c\\u0001\\n\\\"\\\\\"}"), write( "{\"k\":\"a\\tb/c\\u0001\\n\\\"\\\\\"}" ) );
	EXPECT_EQ( String("{\"\\t\":\"\xC3\xA9\"}"), write( "{\"\\t\":\"\xC3\xA9\"}" ) );
	EXPECT_EQ( String("{\"n\":1,\"h\":0.5,\"e\":1e+20}"), write( "{\"n\":1,\"h\":0.5,\"e\":1e20}" ) );
}

TEST( JSONWriter, ParseErrorMessage )
{
	util::JSONWriter w;
	try
	{
		util::traverseJSON( "{\"a\":x}", w );
		FAIL();
	}
	catch ( lang::Exception& e )
	{
		String msg = e.getMessage().format();
		EXPECT_TRUE( msg.startsWith( "JSON parsing failed here: " ) ) << msg.c_str();
	}
	// Null input is ignored without an exception. The writer is the one used for the failed parse,
	// so the empty text also shows that the failure wrote nothing.
	util::traverseJSON( (const char*)nullptr, w );
	util::traverseJSON( (const cJSON*)nullptr, w );
	EXPECT_EQ( String(""), w.getText() );
}

TEST( JSONHash, OrderIndependentAndNullsAbsent )
{
	EXPECT_EQ( hash("{\"a\":1,\"b\":2}"), hash("{\"b\":2,\"a\":1}") );
	// A null member adds nothing, so it hashes like an absent one.
	EXPECT_EQ( 0, hash("{\"a\":null}") );
	EXPECT_EQ( 0, hash("{}") );
	EXPECT_NE( hash("{\"a\":[1,2]}"), hash("{\"a\":[1,3]}") );
	EXPECT_EQ( hash("{\"o\":{\"x\":\"s\",\"y\":true}}"), hash("{\"o\":{\"y\":true,\"x\":\"s\"}}") );
	// "a" + "1" hashed as text
	unsigned expected = util::JSONHash::hashText( "a1" );
	EXPECT_EQ( int(expected), hash("{\"a\":1}") );
	// array elements carry their position: "a" (container) + "a0x"
	expected = util::JSONHash::hashText( "a" ) + util::JSONHash::hashText( "a0x" );
	// The parts are added as unsigned numbers, which may wrap; a sum does not depend on the order
	// of its terms, hence equal hashes for reordered members.
	EXPECT_EQ( int(expected), hash("{\"a\":[\"x\"]}") );
}

TEST( DiffJSON, Changes )
{
	// Only b, which changed, and d, which is new, appear; the equal a and c are left out.
	EXPECT_EQ( String("{\"b\":3,\"d\":true}"),
		util::diffJSON( "{\"a\":1,\"b\":2,\"c\":[1,2]}", "{\"a\":1,\"b\":3,\"c\":[1,2],\"d\":true}" ) );
	// A removed member is reported as null.
	EXPECT_EQ( String("{\"b\":null,\"c\":null}"), util::diffJSON( "{\"a\":1,\"b\":2,\"c\":[1,2]}", "{\"a\":1}" ) );
	EXPECT_EQ( String("{\"a\":\"one\"}"), util::diffJSON( "{\"a\":1}", "{\"a\":\"one\"}" ) );
	// Objects are compared member by member, so o holds only y, and the different member order
	// does not count as a change.
	EXPECT_EQ( String("{\"o\":{\"y\":5}}"),
		util::diffJSON( "{\"o\":{\"x\":1,\"y\":2},\"p\":{\"k\":1}}", "{\"p\":{\"k\":1},\"o\":{\"y\":5,\"x\":1}}" ) );
	// An array with any difference is given whole: [1,3], not just the 3.
	EXPECT_EQ( String("{\"c\":[1,3]}"), util::diffJSON( "{\"c\":[1,2]}", "{\"c\":[1,3]}" ) );
	EXPECT_EQ( String("{\"s\":\"b\"}"), util::diffJSON( "{\"s\":\"a\"}", "{\"s\":\"b\"}" ) );
	EXPECT_EQ( String("{}"), util::diffJSON( "{\"a\":[{\"x\":1}]}", "{\"a\":[{\"x\":1}]}" ) );
	// Text that does not parse gives an empty difference, not a list of everything in the other
	// document.
	EXPECT_EQ( String("{}"), util::diffJSON( "not json", "{\"a\":1}" ) );
	EXPECT_EQ( String("{}"), util::diffJSON( nullptr, nullptr ) );
}

TEST( DiffJSON, SortKeepsListLinks )
{
	cJSON* o = cJSON_Parse( "{\"c\":1,\"a\":{\"z\":1,\"y\":2},\"b\":2}" );
	util::sortcJSON( o );
	EXPECT_STREQ( "a", o->child->string );
	// cJSON keeps the last sibling in the first child's prev. After sorting to a, b, c that must
	// be c, otherwise the append below would link d in the wrong place.
	EXPECT_STREQ( "c", o->child->prev->string );
	EXPECT_STREQ( "y", o->child->child->string );
	cJSON_AddNumberToObject( o, "d", 4 );	// appends through the first member's prev link
	char* text = cJSON_PrintUnformatted( o );
	EXPECT_STREQ( "{\"a\":{\"y\":2,\"z\":1},\"b\":2,\"c\":1,\"d\":4}", text );
	cJSON_free( text );
	cJSON_Delete( o );
}

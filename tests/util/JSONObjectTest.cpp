/*
 * Checks typed reading of a JSON tree, the defaults given for absent or mismatched members, and
 * who owns the tree. An object made from valid text owns its tree; one made from a cJSON pointer,
 * by getObject or by copying is a view into a tree held elsewhere. The tests therefore keep the
 * owner alive for as long as they read through a view.
 */
#include <util/JSONObject.h>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

using util::JSONObject;

TEST( JSONObject, TypedMembers )
{
	JSONObject o( "{\"i\":2.9,\"s\":\"text\",\"t\":true,\"f\":false,\"n\":null,\"o\":{\"x\":1},\"big\":1e20}" );
	ASSERT_FALSE( o.isNull() );
	EXPECT_TRUE( o.ownsTree() );
	// One number serves both getters: 2.9 is cut to 2 as an int and kept as a float.
	EXPECT_EQ( 2, o.getInt( "i", -1 ) );
	EXPECT_FLOAT_EQ( 2.9f, o.getFloat( "i", -1.f ) );
	EXPECT_EQ( -1, o.getInt( "s", -1 ) );
	EXPECT_EQ( nullptr, o.getString( "i" ) );
	EXPECT_STREQ( "text", o.getString( "s" ) );
	EXPECT_TRUE( o.getBool( "t", false ) );
	EXPECT_FALSE( o.getBool( "f", true ) );
	// A JSON null is neither true nor false, so the default comes back, here true.
	EXPECT_TRUE( o.getBool( "n", true ) );
	EXPECT_EQ( 1, o.getObject( "o" ).getInt( "x", 0 ) );
	// 1e20 is beyond the int range and saturates at the largest int instead of wrapping.
	EXPECT_EQ( 2147483647, o.getInt( "big", 0 ) );
	EXPECT_EQ( 7, o.getArraySize() );
}

TEST( JSONObject, MissingMembersGiveDefaults )
{
	JSONObject o( "{\"a\":1}" );
	// A failed lookup gives a null object, not an error, so lookups can be chained and the default
	// appears at the end.
	JSONObject missing = o.getObject( "zz" );
	EXPECT_TRUE( missing.isNull() );
	EXPECT_FALSE( missing.ownsTree() );
	EXPECT_EQ( 5, missing.getInt( "a", 5 ) );
	EXPECT_EQ( 1.5f, missing.getFloat( "a", 1.5f ) );
	EXPECT_TRUE( missing.getBool( "a", true ) );
	EXPECT_EQ( nullptr, missing.getString( "a" ) );
	EXPECT_TRUE( missing.getObject( "a" ).isNull() );
	EXPECT_TRUE( missing.getObjectAt( 0 ).isNull() );
	EXPECT_EQ( 0, missing.getArraySize() );

	JSONObject empty;
	EXPECT_TRUE( empty.isNull() );
	EXPECT_EQ( 3, empty.getInt( "x", 3 ) );
	EXPECT_TRUE( JSONObject::nullObject.isNull() );
}

TEST( JSONObject, LookupIgnoresCase )
{
	JSONObject o( "{\"GameCount\":3,\"GAME_0\":{\"NAME\":\"x\"}}" );
	EXPECT_EQ( 3, o.getInt( "gamecount", 0 ) );
	EXPECT_STREQ( "x", o.getObject( "game_0" ).getString( "name" ) );
}

TEST( JSONObject, MalformedTextIsNull )
{
	JSONObject o( "{\"a\":" );
	EXPECT_TRUE( o.isNull() );
	EXPECT_FALSE( o.ownsTree() );
	// The cast selects the constructor taking text, as there is also one taking a cJSON tree.
	JSONObject n( (const char*)nullptr );
	EXPECT_TRUE( n.isNull() );
}

TEST( JSONObject, ArrayElements )
{
	JSONObject o( "{\"a\":[1,2.5,\"s\",true,false,{\"k\":4}]}" );
	JSONObject a = o.getObject( "a" );
	EXPECT_EQ( 6, a.getArraySize() );
	EXPECT_EQ( 1, a.getIntAt( 0 ) );
	EXPECT_FLOAT_EQ( 2.5f, a.getFloatAt( 1 ) );
	EXPECT_STREQ( "s", a.getStringAt( 2 ) );
	EXPECT_EQ( nullptr, a.getStringAt( 0 ) );
	EXPECT_EQ( 0, a.getIntAt( 2 ) );
	EXPECT_TRUE( a.getBoolAt( 3 ) );
	EXPECT_FALSE( a.getBoolAt( 4 ) );
	EXPECT_FALSE( a.getBoolAt( 99 ) );
	EXPECT_EQ( 4, a.getObjectAt( 5 ).getInt( "k", 0 ) );
	EXPECT_TRUE( a.getObjectAt( 6 ).isNull() );
	EXPECT_EQ( 0, a.getIntAt( -1 ) );
}

TEST( JSONObject, ReferenceNodesMatchNoKind )
{
	cJSON* target = cJSON_CreateNumber( 5 );
	cJSON* root = cJSON_CreateObject();
	cJSON_AddItemReferenceToObject( root, "r", target );
	JSONObject o( root );
	EXPECT_FALSE( o.ownsTree() );
	// cJSON marks a reference node with an extra flag in its type, so the type no longer equals
	// the plain number type. The member is found, yet getInt returns its default.
	EXPECT_EQ( -1, o.getInt( "r", -1 ) );
	EXPECT_FALSE( o.getObject( "r" ).isNull() );
	cJSON_Delete( root );
	// Deleting root frees only the reference node, so target needs its own delete.
	cJSON_Delete( target );
}

TEST( JSONObject, CopiesAreViews )
{
	JSONObject owner( "{\"a\":1}" );
	JSONObject view( owner );
	EXPECT_FALSE( view.ownsTree() );
	EXPECT_EQ( 1, view.getInt( "a", 0 ) );
	JSONObject other( "{\"b\":2}" );
	other = owner;	// frees its own tree, becomes a view
	EXPECT_FALSE( other.ownsTree() );
	EXPECT_EQ( 1, other.getInt( "a", 0 ) );
	// Self-assignment must neither free the tree nor turn the owner into a view, or nobody would
	// free it.
	owner = owner;
	EXPECT_TRUE( owner.ownsTree() );
}

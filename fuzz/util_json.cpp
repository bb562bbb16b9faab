// JSON text through the object API, the walk with writer and hash, and the difference.
#include <util/JSONObject.h>
#include <util/JSONWriter.h>
#include <util/JSONHash.h>
#include <util/traverseJSON.h>
#include <util/diffcJSON.h>
#include <lang/Exception.h>
#include <cstdint>
#include <string>

// Looks up values in the parsed text, then passes the writer's output to the hash and the diff;
// results are dropped, so only a crash, hang or escaping exception fails.
extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > (1 << 16) )
		return 0;
	// The copy supplies the terminating zero that data lacks; an embedded zero ends the text
	// early.
	std::string text( reinterpret_cast<const char*>(data), size );
	util::JSONObject doc( text.c_str() );
	doc.getInt( "a", 0 );
	doc.getString( "name" );
	doc.getObject( "o" ).getFloat( "x", 0.f );
	for ( int i = 0 ; i < doc.getArraySize() && i < 8 ; ++i )
		doc.getObjectAt( i ).getIntAt( 0 );
	// The lookups above stay outside, so an exception from them is not swallowed.
	try
	{
		util::JSONWriter writer;
		util::traverseJSON( text.c_str(), writer );
		util::JSONHash hash;
		util::traverseJSON( writer.getText().c_str(), hash );
		// Five bytes split into two and three, possibly mid-token.
		size_t half = text.size() / 2;
		util::diffJSON( text.substr(0, half).c_str(), text.substr(half).c_str() );
		util::diffJSON( text.c_str(), writer.getText().c_str() );
	}
	catch ( lang::Exception& )
	{
	}
	return 0;
}

/*
 * Reports a JSON tree to a visitor in document order, depth first. The text version parses, hands
 * the tree to the node version and frees it afterwards; the root itself is reported through start
 * and end, and its children through walk.
 */
#include <util/traverseJSON.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <cjson/cJSON.h>

namespace util
{

namespace
{

void walk( const cJSON* node, JSONVisitor& visitor )
{
	for ( ; node ; node = node->next )
	{
		// Null for array elements, which have no name.
		const char* name = node->string;
		// The mask drops the flags, so reference nodes are visited like ordinary ones.
		switch ( node->type & 0xFF )
		{
		case cJSON_False:	visitor.visit( name, false ); break;
		case cJSON_True:	visitor.visit( name, true ); break;
		case cJSON_NULL:	visitor.visit( name ); break;
		case cJSON_Number:	visitor.visit( name, node->valuedouble ); break;
		// Visitors get an empty string here, not null.
		case cJSON_String:	visitor.visit( name, node->valuestring ? node->valuestring : "" ); break;
		case cJSON_Array:
			visitor.startArray( name );
			walk( node->child, visitor );
			visitor.endArray();
			break;
		case cJSON_Object:
			visitor.startObject( name );
			walk( node->child, visitor );
			visitor.endObject();
			break;
		default:
			break;
		}
	}
}

// Frees the parsed tree even if a visitor throws.
struct TreeGuard
{
	cJSON* tree;
	~TreeGuard() {cJSON_Delete( tree );}
};

} // namespace


void traverseJSON( const cJSON* root, JSONVisitor& visitor )
{
	if ( !root )
		return;
	visitor.start();
	walk( root->child, visitor );
	visitor.end();
}

void traverseJSON( const char* text, JSONVisitor& visitor )
{
	if ( !text )
		return;
	const char* error = 0;
	// On failure cJSON sets error to the place in text where parsing stopped. The final 0 means
	// that text after the root value is accepted.
	TreeGuard guard = {cJSON_ParseWithOpts( text, &error, 0 )};
	if ( !guard.tree )
		lang::throwError( lang::Exception( lang::Format( "JSON parsing failed here: {0}", error ? error : text ) ) );
	traverseJSON( guard.tree, visitor );
}


} // util

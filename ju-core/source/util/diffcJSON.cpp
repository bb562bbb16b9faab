/*
 * Computes the changes that lead from one JSON object to another, as an object holding only the
 * differing members. Both member lists are first sorted by name, then merge walks them in step: a
 * removed member becomes null, an added one is taken over, and a common one goes to compare, which
 * calls merge again for nested objects. Larger values are not copied but referenced, so the second
 * tree must outlive the result.
 */
#include <util/diffcJSON.h>
#include <util/JSONWriter.h>
#include <util/traverseJSON.h>
#include <lang/Array.h>
#include <cjson/cJSON.h>
#include <algorithm>
#include <string.h>

namespace util
{

namespace
{

inline const char* nameOf( const cJSON* node )
{
	return node->string ? node->string : "";
}

// The low byte holds the type; cJSON keeps flags such as the reference flag above it.
inline int kind( const cJSON* node )
{
	return node->type & 0xFF;
}

// Adds item to an output container: under name in an object, appended in an array.
void addTo( cJSON* out, const char* name, cJSON* item )
{
	if ( kind(out) == cJSON_Array )
		cJSON_AddItemToArray( out, item );
	else
		cJSON_AddItemToObject( out, name, item );
}

// The reference is a new node sharing y's content. Adding the node itself would relink it and
// break the list that merge is walking, and its content would be freed twice.
void addReference( cJSON* out, const char* name, cJSON* item )
{
	if ( kind(out) == cJSON_Array )
		cJSON_AddItemReferenceToArray( out, item );
	else
		cJSON_AddItemReferenceToObject( out, name, item );
}

void merge( cJSON* x, cJSON* y, cJSON* out );
void compare( cJSON* x, cJSON* y, cJSON* out );

bool arraysEqual( cJSON* x, cJSON* y )
{
	if ( cJSON_GetArraySize(x) != cJSON_GetArraySize(y) )
		return false;
	// Collects the differences of element pairs only to see whether there are any; the first one
	// ends the loop.
	cJSON* scratch = cJSON_CreateArray();
	bool equal = true;
	for ( cJSON* a = x->child, *b = y->child ; a && b && equal ; a = a->next, b = b->next )
	{
		compare( a, b, scratch );
		equal = scratch->child == 0;
	}
	cJSON_Delete( scratch );
	return equal;
}

void compare( cJSON* x, cJSON* y, cJSON* out )
{
	const char* name = nameOf( x );
	if ( kind(x) != kind(y) )
	{
		addReference( out, name, y );
		return;
	}
	switch ( kind(x) )
	{
	case cJSON_Number:
		// Written as a negated equality so that a NaN counts as a change.
		if ( !(x->valuedouble == y->valuedouble) )
			addTo( out, name, cJSON_CreateNumber(y->valuedouble) );
		break;
	case cJSON_String:
		if ( strcmp( x->valuestring ? x->valuestring : "", y->valuestring ? y->valuestring : "" ) )
			addTo( out, name, cJSON_CreateString(y->valuestring ? y->valuestring : "") );
		break;
	case cJSON_Array:
		if ( !arraysEqual( x, y ) )
			addReference( out, name, y );
		break;
	case cJSON_Object:
		{
			cJSON* sub = cJSON_CreateObject();
			merge( x->child, y->child, sub );
			// An empty sub-object means no difference, so it is dropped and unchanged objects do
			// not show up in the result.
			if ( sub->child )
				addTo( out, name, sub );
			else
				cJSON_Delete( sub );
		}
		break;
	// True, false and null carry no further value, so equal kinds are already equal.
	default:
		break;
	}
}

// Needs both lists in strcmp order. With {a:1, b:2} and {b:3, c:4}, a is smaller and becomes null,
// b matches and gives 3, and c remains alone and is referenced: {a:null, b:3, c:4}.
void merge( cJSON* x, cJSON* y, cJSON* out )
{
	while ( x || y )
	{
		int c = !x ? 1 : !y ? -1 : strcmp( nameOf(x), nameOf(y) );
		if ( c < 0 )
		{
			addTo( out, nameOf(x), cJSON_CreateNull() );
			x = x->next;
		}
		else if ( c > 0 )
		{
			addReference( out, nameOf(y), y );
			y = y->next;
		}
		else
		{
			compare( x, y, out );
			x = x->next;
			y = y->next;
		}
	}
}

// Deletes its tree on leaving the scope, also by an exception; cJSON_Delete accepts the null of a
// failed parse.
struct TreeGuard
{
	cJSON* tree;
	~TreeGuard() {cJSON_Delete( tree );}
};

} // namespace


// Must order names the same way as merge does, or common members would be missed.
bool cJSONless( const cJSON* a, const cJSON* b )
{
	return strcmp( nameOf(a), nameOf(b) ) < 0;
}

void sortcJSON( cJSON* node )
{
	if ( !node || kind(node) != cJSON_Object )
		return;

	lang::Array<cJSON*> members;
	for ( cJSON* c = node->child ; c ; c = c->next )
	{
		// Sorting a child changes only the links below it, so the walk along next is not
		// disturbed.
		if ( kind(c) == cJSON_Object )
			sortcJSON( c );
		members.add( c );
	}
	const int n = members.size();
	if ( n < 2 )
		return;
	std::sort( members.begin(), members.end(), cJSONless );

	// relink; cJSON keeps the last member in the first member's prev link
	for ( int i = 0 ; i < n ; ++i )
	{
		members[i]->next = i + 1 < n ? members[i+1] : 0;
		members[i]->prev = i > 0 ? members[i-1] : members[n-1];
	}
	node->child = members[0];
}

// Expects both trees sorted by sortcJSON. The caller deletes the result, which is an empty object
// when either tree is null.
cJSON* diffcJSON( cJSON* first, cJSON* second )
{
	cJSON* out = cJSON_CreateObject();
	if ( first && second )
		merge( first->child, second->child, out );
	return out;
}

// A null or unparsable text on either side gives "{}".
lang::String diffJSON( const char* first, const char* second )
{
	TreeGuard a = {first ? cJSON_Parse(first) : 0};
	TreeGuard b = {second ? cJSON_Parse(second) : 0};
	sortcJSON( a.tree );
	sortcJSON( b.tree );
	// declared last: the change tree refers to b's nodes and goes first
	TreeGuard diff = {diffcJSON( a.tree, b.tree )};
	JSONWriter writer;
	traverseJSON( diff.tree, writer );
	return writer.getText();
}


} // util

/*
 * Gives typed read access to a cJSON tree. Only an object constructed from text owns its tree;
 * copies and the results of getObject and getObjectAt merely point into it and must not be used
 * after the owner is gone. Lookups go through member or element, which yield null for anything
 * absent, and the getters then check the node's type and fall back to a default or null.
 */
#include <util/JSONObject.h>
#include <cjson/cJSON.h>
#include <float.h>
#include <math.h>

namespace util
{

namespace
{

// Converting a double beyond float's range is undefined, so such values become infinity first:
// 1e39 gives HUGE_VALF. A NaN fails both comparisons and passes through the cast.
float toFloat( double d )
{
	if ( d > FLT_MAX )
		return HUGE_VALF;
	if ( d < -FLT_MAX )
		return -HUGE_VALF;
	return float(d);
}

// exact type: a node carrying the reference flag matches no kind
inline bool isType( const cJSON* node, int type )
{
	return node && node->type == type;
}

} // namespace


JSONObject JSONObject::nullObject;

JSONObject::JSONObject() :
	m_owns( false ),
	m_node( 0 )
{
}

JSONObject::JSONObject( const char* text ) :
	m_owns( false ),
	m_node( 0 )
{
	if ( text )
	{
		m_node = cJSON_Parse( text );
		// Text that does not parse leaves a null node that is not owned, so the object answers
		// like an empty one.
		m_owns = m_node != 0;
	}
}

JSONObject::JSONObject( cJSON* node ) :
	m_owns( false ),
	m_node( node )
{
}

// A copy never takes ownership, even from an owner; otherwise both destructors would delete the
// same tree.
JSONObject::JSONObject( const JSONObject& other ) :
	m_owns( false ),
	m_node( other.m_node )
{
}

JSONObject& JSONObject::operator=( const JSONObject& other )
{
	// Objects on the same node are left alone, so an owner assigned a view of its own root keeps
	// its tree.
	if ( this != &other && m_node != other.m_node )
	{
		if ( m_owns )
			cJSON_Delete( m_node );
		m_owns = false;
		m_node = other.m_node;
	}
	return *this;
}

JSONObject::~JSONObject()
{
	if ( m_owns )
		cJSON_Delete( m_node );
}

cJSON* JSONObject::member( const char* name ) const
{
	if ( !m_node || !name )
		return 0;
	// cJSON compares names here without regard to case and returns the first match.
	return cJSON_GetObjectItem( m_node, name );
}

cJSON* JSONObject::element( int index ) const
{
	if ( !m_node || index < 0 )
		return 0;
	// cJSON walks the linked list to the index, so each access takes time proportional to it.
	return cJSON_GetArrayItem( m_node, index );
}

int JSONObject::getArraySize() const
{
	return m_node ? cJSON_GetArraySize( m_node ) : 0;
}

float JSONObject::getFloat( const char* name, float defaultValue ) const
{
	const cJSON* n = member( name );
	return isType( n, cJSON_Number ) ? toFloat( n->valuedouble ) : defaultValue;
}

int JSONObject::getInt( const char* name, int defaultValue ) const
{
	const cJSON* n = member( name );
	return isType( n, cJSON_Number ) ? n->valueint : defaultValue;
}

bool JSONObject::getBool( const char* name, bool defaultValue ) const
{
	const cJSON* n = member( name );
	if ( isType( n, cJSON_True ) )
		return true;
	if ( isType( n, cJSON_False ) )
		return false;
	return defaultValue;
}

// The returned text belongs to the tree and lives only as long as it does; null means absent or
// not a string.
const char* JSONObject::getString( const char* name ) const
{
	const cJSON* n = member( name );
	return isType( n, cJSON_String ) ? n->valuestring : 0;
}

JSONObject JSONObject::getObject( const char* name ) const
{
	if ( !m_node )
		return nullObject;
	// A missing member gives an object with a null node, so lookups can be chained without checks
	// in between.
	return JSONObject( member(name) );
}

JSONObject JSONObject::getObjectAt( int index ) const
{
	if ( !m_node )
		return nullObject;
	return JSONObject( element(index) );
}

const char* JSONObject::getStringAt( int index ) const
{
	const cJSON* n = element( index );
	return isType( n, cJSON_String ) ? n->valuestring : 0;
}

int JSONObject::getIntAt( int index ) const
{
	const cJSON* n = element( index );
	return isType( n, cJSON_Number ) ? n->valueint : 0;
}

float JSONObject::getFloatAt( int index ) const
{
	const cJSON* n = element( index );
	return isType( n, cJSON_Number ) ? toFloat( n->valuedouble ) : 0.f;
}

bool JSONObject::getBoolAt( int index ) const
{
	// Anything but a true element, including a missing one, reads as false.
	return isType( element(index), cJSON_True );
}


} // util

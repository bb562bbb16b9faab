#ifndef UTIL_JSONOBJECT_H
#define UTIL_JSONOBJECT_H

struct cJSON;

namespace util
{

/**
 * Read-only view of a parsed JSON tree. An object made from text owns its
 * tree; every other object (copies, members, elements) is a view into a tree
 * owned elsewhere and must not outlive it.
 *
 * Member look-up ignores ASCII letter case. Typed getters compare the node's
 * type exactly and return their default for any other kind of node.
 */
class JSONObject
{
public:
	/** An object without a node; never owns. */
	static JSONObject	nullObject;

	/** No node. */
	JSONObject();

	/** Parses text and owns the tree; malformed text gives a null object. */
	explicit JSONObject( const char* text );

	/** Non-owning view of node. */
	explicit JSONObject( cJSON* node );

	/** Non-owning view of other's node. */
	JSONObject( const JSONObject& other );

	/** Becomes a non-owning view of other's node (a tree owned before is freed first). */
	JSONObject&	operator=( const JSONObject& other );

	~JSONObject();

	bool		isNull() const		{return m_node == 0;}

	/** Number of children, 0 without a node. */
	int			getArraySize() const;

	float		getFloat( const char* name, float defaultValue ) const;
	int			getInt( const char* name, int defaultValue ) const;
	bool		getBool( const char* name, bool defaultValue ) const;

	/** Member text (owned by the tree), or null unless the member is a string. */
	const char*	getString( const char* name ) const;

	/** View of the member of any type; a null object when missing. */
	JSONObject	getObject( const char* name ) const;

	JSONObject	getObjectAt( int index ) const;
	const char*	getStringAt( int index ) const;
	int			getIntAt( int index ) const;
	float		getFloatAt( int index ) const;
	bool		getBoolAt( int index ) const;

	/** The node, or null. */
	cJSON*		node() const		{return m_node;}

	/** True when the object deletes its tree. */
	bool		ownsTree() const	{return m_owns;}

private:
	bool	m_owns;
	cJSON*	m_node;

	cJSON*	member( const char* name ) const;
	cJSON*	element( int index ) const;
};


} // util

#endif // UTIL_JSONOBJECT_H

#ifndef HGR_USERPROPERTYSET_H
#define HGR_USERPROPERTYSET_H

#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <lang/String.h>

namespace hgr
{

/**
 * User properties of a scene: object name to property text, a
 * lang::Hashtable with load factor 0.75 and the empty string as the value of
 * a missing name. Each text is a property set in io::PropertyParser syntax,
 * one key = value pair per line.
 */
class UserPropertySet :
	public lang::Hashtable< lang::String, lang::String, lang::Hash<lang::String> >
{
public:
	typedef lang::Hashtable< lang::String, lang::String, lang::Hash<lang::String> > Table;

	/** An empty set. */
	UserPropertySet();

	/** An empty set with room for capacity entries before it grows. */
	explicit UserPropertySet( int capacity );

	/**
	 * Parses every entry's text (io::PropertyParser, named after the object)
	 * and requires each of its keys to equal one of the count allowed keys
	 * byte for byte (the parser lower-cases keys, so give them in lower case).
	 * Entries are checked in the table's iteration order.
	 * @exception lang::Exception "\"{0}\" has unsupported type of property: {1}={2}"
	 *   for the first key that is not allowed ({0} object name, {1} key, {2} value)
	 * @exception io::IOException from parsing a malformed text
	 */
	void	check( const char** allowedKeys, int count ) const;
};

} // hgr

#endif

/*
 * Checks stored property texts against a list of allowed keys. Each table value is parsed into key
 * and value pairs, and the first pair whose key is not listed raises an exception naming the
 * entry.
 */
#include <hgr/UserPropertySet.h>

#include <io/PropertyParser.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <string.h>

namespace hgr
{

UserPropertySet::UserPropertySet()
{
}

UserPropertySet::UserPropertySet( int capacity ) :
	Table( capacity, 0.75f )
{
}

void UserPropertySet::check( const char** allowedKeys, int count ) const
{
	io::PropertyParser parser;
	for (Table::Iterator it = begin(); it; ++it)
	{
		parser.reset( it.value(), it.key() );
		for (io::PropertyParser::ConstIterator p = parser.begin(); p != parser.end(); ++p)
		{
			const lang::String key( p.key() );
			bool allowed = false;
			// Null entries in allowedKeys are skipped; with count 0 the first property found is
			// refused.
			for (int i = 0; i < count && !allowed; ++i)
				allowed = allowedKeys[i] != 0 && !strcmp( allowedKeys[i], key.c_str() );
			if (!allowed)
				lang::throwError( lang::Exception(lang::Format("\"{0}\" has unsupported type of property: {1}={2}",
					it.key(), key, lang::String(p.value()))) );
		}
	}
}

} // hgr

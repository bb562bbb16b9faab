/*
 * Presents a byte array as an input stream through ByteArrayInputStream, and stores a name beside
 * it.
 */
#include <io/ZipEntryInputStream.h>

namespace io
{

ZipEntryInputStream::ZipEntryInputStream( const lang::String& name, const lang::Array<char>& data ) :
	ByteArrayInputStream( data.data(), data.size() ),
	m_name( name )
{
}

lang::String ZipEntryInputStream::toString() const
{
	return lang::String();
}


} // io

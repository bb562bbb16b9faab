#ifndef IO_ZIPENTRYINPUTSTREAM_H
#define IO_ZIPENTRYINPUTSTREAM_H

#include <io/ByteArrayInputStream.h>

namespace io
{

/** The uncompressed bytes of one archive entry. Independent of the archive it came from. */
class ZipEntryInputStream :
	public ByteArrayInputStream
{
public:
	ZipEntryInputStream( const lang::String& name, const lang::Array<char>& data );

	/** The empty string. */
	lang::String	toString() const override;

	/** Name of the entry in its archive. */
	const lang::String&	name() const	{return m_name;}

private:
	lang::String	m_name;
};


} // io

#endif // IO_ZIPENTRYINPUTSTREAM_H

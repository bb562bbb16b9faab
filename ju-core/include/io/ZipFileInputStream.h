#ifndef IO_ZIPFILEINPUTSTREAM_H
#define IO_ZIPFILEINPUTSTREAM_H

#include <lang/Object.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace io
{

class InputStream;
class ZipFile;
class ZipEntryInputStream;

/**
 * A ZIP or 7z archive read through an InputStream: lists the entries and
 * hands out each entry's bytes as a new stream.
 */
class ZipFileInputStream :
	public lang::Object
{
public:
	enum FileFormat
	{
		FORMAT_7Z = 0,
		/** Any value other than 0 selects ZIP. */
		FORMAT_ZIP = 1
	};

	/**
	 * Opens the archive; in must stay alive and unchanged while the archive is used.
	 * @exception lang::Exception "Error opening 7zip file. Error {0}" if the archive cannot be opened.
	 */
	ZipFileInputStream( InputStream& in, FileFormat format );
	~ZipFileInputStream();

	int					getEntryCount() const;

	/** @exception lang::Exception If index is outside 0..count-1. */
	const lang::String&	getEntryName( int index ) const;

	/** First index with exactly this name, or -1. */
	int					getEntryIndex( const lang::String& name ) const;

	/**
	 * New stream over the entry's bytes (reference count 0, owned by the caller).
	 * @exception lang::Exception If index is outside 0..count-1.
	 * @exception IOException If the entry cannot be extracted, fails its check, or is larger than the int range;
	 *            the message names the entry and says why in words ("Failed to extract entry \"{0}\": {1}",
	 *            e.g. "unsupported compression method 12" or "encrypted entries are not supported").
	 */
	ZipEntryInputStream*	getEntryStream( int index );

	/** @exception lang::Exception "Entry \"{0}\" not found!" for a name that is not listed. */
	ZipEntryInputStream*	getEntryStream( const lang::String& name );

private:
	ZipFile*					m_impl;
	lang::Array<lang::String>	m_names;

	void	checkIndex( int index ) const;

	ZipFileInputStream( const ZipFileInputStream& );
	ZipFileInputStream& operator=( const ZipFileInputStream& );
};


} // io

#endif // IO_ZIPFILEINPUTSTREAM_H

#ifndef IO_ZIPFILE_H
#define IO_ZIPFILE_H

#include <lang/Array.h>
#include <lang/String.h>

namespace io
{

class InputStream;

/** Archive reader behind ZipFileInputStream. Results are 0 or a library error code. */
class ZipFile
{
public:
	virtual ~ZipFile() {}

	/** Opens the archive read through in, which must outlive the reader. */
	virtual int		open( InputStream& in ) = 0;

	/** Appends the entry names in archive order. */
	virtual int		readHeader( lang::Array<lang::String>& names ) = 0;

	/** Resizes data to the entry's size and fills it with the entry's bytes. */
	virtual int		extract( int index, lang::Array<char>& data ) = 0;

	/**
	 * Describes in words a nonzero result of the last extract call,
	 * e.g. "unsupported compression method 12".
	 */
	virtual lang::String	errorText( int result ) const = 0;
};


} // io

#endif // IO_ZIPFILE_H

#ifndef IO_ZIPFILEINFOZIP_H
#define IO_ZIPFILEINFOZIP_H

#include <io/ZipFile.h>
#include <exception>

namespace io
{

/**
 * ZIP reader over minizip with file functions that read an InputStream.
 * No exception crosses minizip: a failure of the stream is noted, reported to
 * minizip as an error, and rethrown once the minizip call has returned.
 */
class ZipFileInfoZip :
	public ZipFile
{
public:
	/** Error codes of this reader besides minizip's. */
	enum
	{
		/** An entry whose size does not fit an int. */
		ERROR_TOO_LARGE = -1000,
		/** An entry that delivered fewer bytes than its size. */
		ERROR_SHORT = -1001,
	};

	/** State of the minizip file functions. */
	struct Adapter
	{
		InputStream*		stream;
		int					position;
		int					size;
		/** First failure noted inside a file function; rethrown after minizip returns. */
		std::exception_ptr	failure;
	};

	ZipFileInfoZip();
	~ZipFileInfoZip();

	int		open( InputStream& in ) override;
	int		readHeader( lang::Array<lang::String>& names ) override;
	int		extract( int index, lang::Array<char>& data ) override;

	/** Uncompressed size of entry index (-1 when it cannot be read). */
	long long	entrySize( int index );

private:
	void*		m_zip;
	Adapter		m_adapter;

	int			goToEntry( int index );
	void		rethrow();

	ZipFileInfoZip( const ZipFileInfoZip& );
	ZipFileInfoZip& operator=( const ZipFileInfoZip& );
};


} // io

#endif // IO_ZIPFILEINFOZIP_H

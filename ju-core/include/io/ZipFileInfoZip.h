#ifndef IO_ZIPFILEINFOZIP_H
#define IO_ZIPFILEINFOZIP_H

#include <io/ZipFile.h>
#include <exception>

namespace io
{

/**
 * ZIP reader over minizip's 64-bit interface with file functions that read an
 * InputStream. No exception crosses minizip: a failure of the stream is noted,
 * reported to minizip as an error, and rethrown once the minizip call has
 * returned.
 *
 * Only stored and deflated entries are extracted; other methods and encrypted
 * entries are refused before any of their data is read. ZIP64 archives are
 * read: where minizip leaves an entry's sizes at 0xFFFFFFFF, they are taken
 * from the entry's ZIP64 extra field and the entry is decoded here.
 */
class ZipFileInfoZip :
	public ZipFile
{
public:
	/** Error codes of this reader besides minizip's and zlib's. */
	enum
	{
		/** An entry whose size does not fit an int. */
		ERROR_TOO_LARGE = -1000,
		/** An entry that delivered fewer bytes than its size. */
		ERROR_SHORT = -1001,
		/** An entry compressed with a method other than stored (0) and deflate (8). */
		ERROR_METHOD = -1002,
		/** An encrypted entry. */
		ERROR_ENCRYPTED = -1003,
		/** A ZIP64 extra field that lacks the sizes the entry's header defers to it. */
		ERROR_ZIP64 = -1004,
	};

	/** State of the minizip file functions. */
	struct Adapter
	{
		InputStream*		stream;
		long long			position;
		long long			size;
		/** First failure noted inside a file function; rethrown after minizip returns. */
		std::exception_ptr	failure;
	};

	/** What extract needs to know of an entry, sizes already taken from a ZIP64 field. */
	struct EntryInfo
	{
		long long		compressedSize;
		long long		uncompressedSize;
		unsigned long	crc;
		unsigned long	method;
		unsigned long	flag;
		/** The sizes came from the ZIP64 extra field: minizip cannot decode the entry. */
		bool			zip64;
	};

	ZipFileInfoZip();
	~ZipFileInfoZip();

	int		open( InputStream& in ) override;
	int		readHeader( lang::Array<lang::String>& names ) override;
	int		extract( int index, lang::Array<char>& data ) override;
	lang::String	errorText( int result ) const override;

	/** Uncompressed size of entry index (-1 when it cannot be read). */
	long long	entrySize( int index );

	/** Reads the header of entry index (listed by readHeader). @return 0 or an error code. */
	int			entryInfo( int index, EntryInfo* info );

private:
	// where minizip finds an entry in the directory
	struct FilePos
	{
		unsigned long long	directory;
		unsigned long long	number;

		FilePos() : directory( 0 ), number( 0 ) {}
	};

	void*		m_zip;
	Adapter		m_adapter;
	// directory position of each listed entry: extraction jumps straight to it
	lang::Array<FilePos>	m_positions;
	// method of the entry last refused for its method
	unsigned long	m_refusedMethod;

	int			goToEntry( int index );
	int			readCurrent( int size, lang::Array<char>& data );
	int			readZip64( const EntryInfo& info, lang::Array<char>& data );
	void		rethrow();

	ZipFileInfoZip( const ZipFileInfoZip& );
	ZipFileInfoZip& operator=( const ZipFileInfoZip& );
};


} // io

#endif // IO_ZIPFILEINFOZIP_H

#ifndef IO_ZIPFILE7ZIP_H
#define IO_ZIPFILE7ZIP_H

#include <io/ZipFile.h>
#include <7z.h>
#include <stdint.h>

namespace io
{

/** 7z reader over the LZMA SDK, reading an InputStream through a seek-stream adapter. */
class ZipFile7Zip :
	public ZipFile
{
public:
	enum
	{
		/** An entry whose size does not fit an int. */
		ERROR_TOO_LARGE = -1000,
	};

	/** The SDK's seek-stream record followed by the adapter state. */
	struct SeekStream
	{
		ISeekInStream	s;
		int64_t			position;
		int				size;
		InputStream*	stream;
	};

	ZipFile7Zip();
	~ZipFile7Zip();

	int		open( InputStream& in ) override;
	int		readHeader( lang::Array<lang::String>& names ) override;

	/**
	 * A block whose decoding failed is not kept: no later call cuts an entry
	 * from its unfilled buffer. Its failure is remembered instead (unless it
	 * was a read or memory error, which a later call may not meet again), so
	 * every entry of the block reports it without decoding the block again.
	 * @return 0, an SDK error code, -1 for a directory, or ERROR_TOO_LARGE.
	 */
	int		extract( int index, lang::Array<char>& data ) override;

	/** The SDK's error codes in words, e.g. "unsupported compression method". */
	lang::String	errorText( int result ) const override;

private:
	SeekStream		m_seekStream;
	CLookToRead		m_lookStream;
	CSzArEx			m_db;
	ISzAlloc		m_allocImp;
	ISzAlloc		m_allocTempImp;
	uint16_t*		m_name;
	size_t			m_nameSize;
	uint32_t		m_blockIndex;
	Byte*			m_outBuffer;
	size_t			m_outBufferSize;
	// the block whose decoding failed for good, and how (SZ_OK: none)
	uint32_t		m_failedBlock;
	int				m_failedResult;
	// archive file index of each listed entry
	lang::Array<int>	m_files;
	bool			m_open;

	void	dropBlock();
	bool	blockIsSound( uint32_t folder, int result );

	ZipFile7Zip( const ZipFile7Zip& );
	ZipFile7Zip& operator=( const ZipFile7Zip& );
};

/** Read callback of the seek-stream adapter; a stream exception becomes SZ_ERROR_READ. */
SRes	Read_JuFile( void* p, void* buffer, size_t* size );

/** Seek callback of the seek-stream adapter. */
SRes	Seek_JuFile( void* p, Int64* position, ESzSeek origin );


} // io

#endif // IO_ZIPFILE7ZIP_H

/*
 * Reads 7z archives from an InputStream through the 7-Zip SDK. open wires the SDK's look-ahead
 * reader to the two stream callbacks and parses the archive database, readHeader lists the files,
 * and extract unpacks one by its place in that list. The last decoded block stays in m_outBuffer
 * between calls, so neighbouring entries need no second decoding. The SDK is C code, so failures
 * travel as result codes, which errorText turns into words.
 */
#include <io/ZipFile7Zip.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <7zCrc.h>
#include <mutex>
#include <stdlib.h>
#include <string.h>

namespace io
{

namespace
{

// Allocations for the SDK: blocks beyond the int range (sizes taken from a
// hostile header) are refused, which the SDK reports as SZ_ERROR_MEM.
void* allocBlock( void*, size_t size )
{
	if ( size == 0 || size > 0x7FFFFFFF )
		return 0;
	return malloc( size );
}

void freeBlock( void*, void* address )
{
	free( address );
}

// The SDK's CRC table is global to the process, so it is built once however many archives are
// opened.
std::once_flag s_crcTable;

} // namespace


SRes Read_JuFile( void* p, void* buffer, size_t* size )
{
	// The SDK passes back the address of the s member, so s must stay the first member of
	// SeekStream for this cast to hold.
	ZipFile7Zip::SeekStream* s = static_cast<ZipFile7Zip::SeekStream*>( p );
	try
	{
		size_t want = *size;
		// May deliver less than asked for; the count actually read goes back through size.
		// Exceptions are caught below because they must not unwind through the SDK's C code.
		int n = s->stream->read( buffer, want > 0x7FFFFFFF ? 0x7FFFFFFF : int(want) );
		if ( n < 0 )
			n = 0;
		*size = size_t(n);
		s->position += n;
		return SZ_OK;
	}
	catch ( ... )
	{
		*size = 0;
		return SZ_ERROR_READ;
	}
}

// Moves the stream and reports the new absolute position, as the SDK expects. With size 1000, an
// END seek of -32 reports 968. For SET the value passed in is already the answer.
SRes Seek_JuFile( void* p, Int64* position, ESzSeek origin )
{
	ZipFile7Zip::SeekStream* s = static_cast<ZipFile7Zip::SeekStream*>( p );
	const Int64 pos = *position;
	// InputStream::seek takes an int, so offsets that do not fit are refused rather than cut.
	if ( pos > 0x7FFFFFFF || pos < -0x7FFFFFFF )
		return SZ_ERROR_READ;
	InputStream::SeekMode mode = origin == SZ_SEEK_CUR ? InputStream::SEEKMODE_CUR :
		origin == SZ_SEEK_END ? InputStream::SEEKMODE_END : InputStream::SEEKMODE_SET;
	try
	{
		if ( !s->stream->seek( int(pos), mode ) )
			return SZ_ERROR_READ;
	}
	catch ( ... )
	{
		return SZ_ERROR_READ;
	}
	switch ( mode )
	{
	case InputStream::SEEKMODE_CUR:
		s->position += pos;
		*position = s->position;
		break;
	case InputStream::SEEKMODE_END:
		s->position = s->size + pos;
		*position = s->position;
		break;
	default:
		s->position = pos;
		break;
	}
	return SZ_OK;
}


ZipFile7Zip::ZipFile7Zip() :
	m_name( 0 ),
	m_nameSize( 0 ),
	m_blockIndex( 0xFFFFFFFF ),
	m_outBuffer( 0 ),
	m_outBufferSize( 0 ),
	m_failedBlock( 0xFFFFFFFF ),
	m_failedResult( SZ_OK ),
	m_open( false )
{
	memset( &m_seekStream, 0, sizeof(m_seekStream) );
	memset( &m_lookStream, 0, sizeof(m_lookStream) );
	m_allocImp.Alloc = allocBlock;
	m_allocImp.Free = freeBlock;
	m_allocTempImp.Alloc = allocBlock;
	m_allocTempImp.Free = freeBlock;
	// Gives the destructor a valid empty database to free even if open is never called.
	SzArEx_Init( &m_db );
}

ZipFile7Zip::~ZipFile7Zip()
{
	IAlloc_Free( &m_allocImp, m_outBuffer );
	SzArEx_Free( &m_db, &m_allocImp );
	free( m_name );
}

// Keeps a pointer to in, which must outlive later extract calls. Positions count from 0 and the
// size is what in has available, so in should stand at its start. Returns the SDK's result, SZ_OK
// on success.
int ZipFile7Zip::open( InputStream& in )
{
	m_seekStream.s.Read = Read_JuFile;
	m_seekStream.s.Seek = Seek_JuFile;
	m_seekStream.position = 0;
	m_seekStream.size = in.available();
	m_seekStream.stream = &in;

	LookToRead_CreateVTable( &m_lookStream, 0 );
	m_lookStream.realStream = &m_seekStream.s;
	LookToRead_Init( &m_lookStream );

	// Must come before SzArEx_Open, which checks CRCs while it reads the headers.
	std::call_once( s_crcTable, CrcGenerateTable );
	SzArEx_Init( &m_db );
	SRes res = SzArEx_Open( &m_db, &m_lookStream.s, &m_allocImp, &m_allocTempImp );
	m_open = res == SZ_OK;
	return res;
}

// Directories are skipped, so list places differ from archive indexes. names and m_files grow
// together: for a directory followed by files a and b, m_files holds 1 and 2, and extract(0)
// unpacks a.
int ZipFile7Zip::readHeader( lang::Array<lang::String>& names )
{
	for ( UInt32 i = 0 ; i < m_db.db.NumFiles ; ++i )
	{
		if ( m_db.db.Files[i].IsDir )
			continue;
		if ( !m_db.FileNameOffsets )
		{
			// an archive without a names record: the entries are reachable by index
			names.add( lang::String() );
			m_files.add( int(i) );
			continue;
		}
		size_t len = SzArEx_GetFileNameUtf16( &m_db, i, 0 );
		// The name buffer is reused and only grows. The new block is allocated before the old one
		// is freed, so on failure m_name still owns valid memory.
		if ( len > m_nameSize )
		{
			uint16_t* buffer = static_cast<uint16_t*>( malloc( len * sizeof(uint16_t) ) );
			if ( !buffer )
				return SZ_ERROR_MEM;
			free( m_name );
			m_name = buffer;
			m_nameSize = len;
		}
		if ( len == 0 )
		{
			names.add( lang::String() );
			m_files.add( int(i) );
			continue;
		}
		SzArEx_GetFileNameUtf16( &m_db, i, m_name );
		// The length counts the terminating zero, so len - 1 is its place.
		m_name[len - 1] = 0;
		names.add( lang::String::fromUTF16( reinterpret_cast<const short*>(m_name) ) );
		m_files.add( int(i) );
	}
	return 0;
}

// Returns 0 and fills data, or returns an error code and leaves data as it was. The index is the
// place in readHeader's list, not the archive's own number.
int ZipFile7Zip::extract( int index, lang::Array<char>& data )
{
	if ( !m_open || index < 0 || index >= m_files.size() )
		return -1;
	const UInt32 file = UInt32( m_files[index] );
	const CSzFileItem& item = m_db.db.Files[file];
	if ( item.IsDir )
		return -1;
	if ( item.Size > 0x7FFFFFFF )
		return ERROR_TOO_LARGE;
	// An entry without packed data, such as an empty file, belongs to no block and has the index
	// -1. Otherwise the block's size matters too, because the whole block is decoded to reach even
	// a small entry.
	UInt32 folder = m_db.FileIndexToFolderIndexMap[file];
	if ( folder != UInt32(-1) && SzFolder_GetUnpackSize( &m_db.db.Folders[folder] ) > 0x7FFFFFFF )
		return ERROR_TOO_LARGE;

	// A block already known to be bad is not decoded again for each of its entries. The -1 test
	// comes first because m_failedBlock uses the same value for "none".
	if ( folder != UInt32(-1) && folder == m_failedBlock )
		return m_failedResult;

	size_t offset = 0;
	size_t processed = 0;
	// Decodes the block only if m_blockIndex names a different one, then sets offset and processed
	// to the entry's place in m_outBuffer.
	SRes res = SzArEx_Extract( &m_db, &m_lookStream.s, file, &m_blockIndex, &m_outBuffer, &m_outBufferSize,
		&offset, &processed, &m_allocImp, &m_allocTempImp );
	if ( res != SZ_OK )
	{
		// the SDK keeps the block's number and buffer even when decoding failed:
		// the next entry of the block would be cut from a buffer never filled
		if ( !blockIsSound( folder, res ) )
		{
			dropBlock();
			// Lack of memory or a failed read may pass, so these are not remembered and the next
			// call tries again.
			if ( res != SZ_ERROR_MEM && res != SZ_ERROR_READ )
			{
				m_failedBlock = folder;
				m_failedResult = res;
			}
		}
		return res;
	}
	// Confirms that the entry lies inside the decoded block before memcpy reads from it.
	if ( processed > 0x7FFFFFFF || offset + processed > m_outBufferSize )
		return SZ_ERROR_FAIL;
	data.clear();
	data.resize( int(processed), 0 );
	if ( processed > 0 )
		memcpy( data.data(), m_outBuffer + offset, processed );
	return 0;
}

// After a failed extraction: whether the failure was the entry's own (its CRC,
// or its place in the block) while the block itself was decoded intact.
bool ZipFile7Zip::blockIsSound( uint32_t folder, int result )
{
	// Other results mean that decoding itself broke off, so the buffer cannot be kept.
	if ( result != SZ_ERROR_CRC && result != SZ_ERROR_FAIL )
		return false;
	if ( folder == UInt32(-1) || m_blockIndex != folder || (!m_outBuffer && m_outBufferSize > 0) )
		return false;
	const CSzFolder& f = m_db.db.Folders[folder];
	// Checks the whole block against its own CRC. If the archive stores none, the block counts as
	// intact and only the entry is reported as bad.
	return !f.UnpackCRCDefined || CrcCalc( m_outBuffer, m_outBufferSize ) == f.UnpackCRC;
}

// Resetting the index makes the next extract decode afresh, and clearing the pointer keeps the
// destructor from freeing the buffer twice.
void ZipFile7Zip::dropBlock()
{
	IAlloc_Free( &m_allocImp, m_outBuffer );
	m_outBuffer = 0;
	m_outBufferSize = 0;
	m_blockIndex = 0xFFFFFFFF;
}

// Covers the SDK's codes as well as -1 and ERROR_TOO_LARGE, which extract adds itself. An unlisted
// code is shown as its number.
lang::String ZipFile7Zip::errorText( int result ) const
{
	switch ( result )
	{
	case -1:					return "not a file";
	case ERROR_TOO_LARGE:		return "larger than 2147483647 bytes";
	case SZ_ERROR_DATA:			return "data error";
	case SZ_ERROR_MEM:			return "out of memory";
	case SZ_ERROR_CRC:			return "CRC error";
	case SZ_ERROR_UNSUPPORTED:	return "unsupported compression method";
	case SZ_ERROR_PARAM:		return "invalid parameter";
	case SZ_ERROR_INPUT_EOF:	return "unexpected end of data";
	case SZ_ERROR_OUTPUT_EOF:	return "output buffer overflow";
	case SZ_ERROR_READ:			return "read error";
	case SZ_ERROR_WRITE:		return "write error";
	case SZ_ERROR_PROGRESS:		return "cancelled";
	case SZ_ERROR_FAIL:			return "damaged archive";
	case SZ_ERROR_THREAD:		return "thread error";
	case SZ_ERROR_ARCHIVE:		return "damaged archive";
	case SZ_ERROR_NO_ARCHIVE:	return "not a 7z archive";
	default:					return lang::Format( "error {0}", result ).format();
	}
}


} // io

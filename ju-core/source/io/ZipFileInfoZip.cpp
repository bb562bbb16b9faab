#include <io/ZipFileInfoZip.h>
#include <io/InputStream.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <minizip/unzip.h>
#include <zlib.h>
#include <string.h>

namespace io
{

namespace
{

// Notes the exception in flight unless an earlier failure is already noted.
void noteFailure( ZipFileInfoZip::Adapter* a )
{
	if ( !a->failure )
		a->failure = std::current_exception();
}

voidpf ZCALLBACK fopen_stream_func( voidpf opaque, const void*, int )
{
	return static_cast<ZipFileInfoZip::Adapter*>(opaque)->stream;
}

uLong ZCALLBACK fread_stream_func( voidpf opaque, voidpf, void* buffer, uLong size )
{
	ZipFileInfoZip::Adapter* a = static_cast<ZipFileInfoZip::Adapter*>( opaque );
	try
	{
		int n = a->stream->read( buffer, size > 0x7FFFFFFF ? 0x7FFFFFFF : int(size) );
		if ( n < 0 )
			n = 0;
		a->position += n;
		return uLong(n);
	}
	catch ( ... )
	{
		noteFailure( a );
		return 0;
	}
}

uLong ZCALLBACK fwrite_stream_func( voidpf, voidpf, const void*, uLong )
{
	return uLong(-1);
}

ZPOS64_T ZCALLBACK ftell_stream_func( voidpf opaque, voidpf )
{
	return ZPOS64_T( static_cast<ZipFileInfoZip::Adapter*>(opaque)->position );
}

// The stream's offsets are ints: anything beyond is a seek that fails. minizip
// passes a step back from the current position as a negative offset cast to
// the unsigned type.
long ZCALLBACK fseek_stream_func( voidpf opaque, voidpf, ZPOS64_T offset, int origin )
{
	ZipFileInfoZip::Adapter* a = static_cast<ZipFileInfoZip::Adapter*>( opaque );
	const long long off = (long long)offset;
	try
	{
		switch ( origin )
		{
		case ZLIB_FILEFUNC_SEEK_SET:
			if ( off < 0 || off > 0x7FFFFFFF || !a->stream->seek( int(off), InputStream::SEEKMODE_SET ) )
				return -1;
			a->position = off;
			return 0;
		case ZLIB_FILEFUNC_SEEK_CUR:
			if ( off < -0x7FFFFFFF || off > 0x7FFFFFFF || !a->stream->seek( int(off), InputStream::SEEKMODE_CUR ) )
				return -1;
			a->position += off;
			return 0;
		case ZLIB_FILEFUNC_SEEK_END:
			if ( off < 0 || off > 0x7FFFFFFF || !a->stream->seek( -int(off), InputStream::SEEKMODE_END ) )
				return -1;
			a->position = a->size - off;
			return 0;
		default:
			return -1;
		}
	}
	catch ( ... )
	{
		noteFailure( a );
		return -1;
	}
}

int ZCALLBACK fclose_stream_func( voidpf, voidpf )
{
	return 0;
}

// minizip asks after a read came up short: that is an error of the archive
int ZCALLBACK ferror_stream_func( voidpf opaque, voidpf )
{
	ZipFileInfoZip::Adapter* a = static_cast<ZipFileInfoZip::Adapter*>( opaque );
	if ( !a->failure )
		a->failure = std::make_exception_ptr( lang::Exception( lang::Format("Error") ) );
	return 1;
}

void fill_stream_filefunc( zlib_filefunc64_def* def )
{
	def->zopen64_file = fopen_stream_func;
	def->zread_file = fread_stream_func;
	def->zwrite_file = fwrite_stream_func;
	def->ztell64_file = ftell_stream_func;
	def->zseek64_file = fseek_stream_func;
	def->zclose_file = fclose_stream_func;
	def->zerror_file = ferror_stream_func;
	def->opaque = 0;
}

unsigned readLE16( const unsigned char* p )
{
	return unsigned(p[0]) | unsigned(p[1]) << 8;
}

unsigned long long readLE64( const unsigned char* p )
{
	unsigned long long v = 0;
	for ( int i = 7 ; i >= 0 ; --i )
		v = v << 8 | p[i];
	return v;
}

// The ZIP64 field (header id 1) holds, in this order, the uncompressed and
// the compressed size, each only when the header's own field is 0xFFFFFFFF.
// Returns false when the field is missing or too short for what it must hold.
bool readZip64Sizes( const unsigned char* extra, int size, bool wantUncompressed, bool wantCompressed,
	long long* uncompressed, long long* compressed )
{
	int p = 0;
	while ( p + 4 <= size )
	{
		const unsigned id = readLE16( extra + p );
		const int len = int( readLE16( extra + p + 2 ) );
		p += 4;
		if ( len > size - p )
			return false;
		if ( id == 1 )
		{
			const int need = (wantUncompressed ? 8 : 0) + (wantCompressed ? 8 : 0);
			if ( len < need )
				return false;
			const unsigned char* q = extra + p;
			unsigned long long value;
			if ( wantUncompressed )
			{
				value = readLE64( q );
				q += 8;
				*uncompressed = value > 0x7FFFFFFFFFFFFFFFull ? 0x7FFFFFFFFFFFFFFFll : (long long)value;
			}
			if ( wantCompressed )
			{
				value = readLE64( q );
				*compressed = value > 0x7FFFFFFFFFFFFFFFull ? 0x7FFFFFFFFFFFFFFFll : (long long)value;
			}
			return true;
		}
		p += len;
	}
	return false;
}

// Ends a zlib inflate stream on every way out.
class Inflater
{
public:
	z_stream	z;

	Inflater() : m_ready( false )
	{
		memset( &z, 0, sizeof(z) );
	}

	~Inflater()
	{
		if ( m_ready )
			inflateEnd( &z );
	}

	int init()
	{
		int rc = inflateInit2( &z, -MAX_WBITS );
		m_ready = rc == Z_OK;
		return rc;
	}

private:
	bool	m_ready;

	Inflater( const Inflater& );
	Inflater& operator=( const Inflater& );
};

// Appends up to count bytes of chunk while data holds fewer than size bytes.
void append( lang::Array<char>& data, int* total, int size, const char* chunk, int count )
{
	int take = count < size - *total ? count : size - *total;
	if ( take <= 0 )
		return;
	if ( *total + take > data.size() )
		data.resize( *total + take, 0 );
	memcpy( data.data() + *total, chunk, size_t(take) );
	*total += take;
}

// Room to make for an entry before its bytes arrive: its declared size, but
// never more than its compressed data can hold (deflate expands at most 1032
// times), the compressed data never more than the archive, and never more than
// INITIAL_CAPACITY_LIMIT: a header that merely claims a size allocates little,
// and a larger entry grows its buffer as its bytes arrive.
const int INITIAL_CAPACITY_LIMIT = 16 << 20;

int initialCapacity( int size, unsigned long method, long long compressed, long long archiveSize )
{
	if ( archiveSize >= 0 && compressed > archiveSize )
		compressed = archiveSize;
	long long most = compressed;
	if ( method != 0 )
		most = compressed > INITIAL_CAPACITY_LIMIT / 1032 ? INITIAL_CAPACITY_LIMIT : compressed * 1032 + 1032;
	if ( most > INITIAL_CAPACITY_LIMIT )
		most = INITIAL_CAPACITY_LIMIT;
	return most < size ? int(most) : size;
}

} // namespace


ZipFileInfoZip::ZipFileInfoZip() :
	m_zip( 0 ),
	m_refusedMethod( 0 )
{
	m_adapter.stream = 0;
	m_adapter.position = 0;
	m_adapter.size = 0;
}

ZipFileInfoZip::~ZipFileInfoZip()
{
	if ( m_zip )
		unzClose( m_zip );
}

void ZipFileInfoZip::rethrow()
{
	if ( m_adapter.failure )
	{
		std::exception_ptr failure = m_adapter.failure;
		m_adapter.failure = std::exception_ptr();
		std::rethrow_exception( failure );
	}
}

int ZipFileInfoZip::open( InputStream& in )
{
	m_adapter.stream = &in;
	m_adapter.position = 0;
	m_adapter.size = in.available();
	m_adapter.failure = std::exception_ptr();

	zlib_filefunc64_def def;
	fill_stream_filefunc( &def );
	def.opaque = &m_adapter;
	m_zip = unzOpen2_64( "stream", &def );
	rethrow();
	return m_zip ? 0 : 1;
}

int ZipFileInfoZip::readHeader( lang::Array<lang::String>& names )
{
	unz_global_info64 global;
	int rc = unzGetGlobalInfo64( m_zip, &global );
	rethrow();
	if ( rc != UNZ_OK )
		return rc;

	lang::Array<char> name;
	for ( ZPOS64_T i = 0 ; i < global.number_entry ; ++i )
	{
		if ( i > 0 )
		{
			rc = unzGoToNextFile( m_zip );
			rethrow();
			if ( rc != UNZ_OK )
				return rc;
		}
		unz_file_info64 info;
		rc = unzGetCurrentFileInfo64( m_zip, &info, 0, 0, 0, 0, 0, 0 );
		rethrow();
		if ( rc != UNZ_OK )
			return rc;
		// the whole name, terminated whatever its length
		name.resize( int(info.size_filename) + 1, 0 );
		rc = unzGetCurrentFileInfo64( m_zip, &info, name.data(), uLong(name.size()), 0, 0, 0, 0 );
		rethrow();
		if ( rc != UNZ_OK )
			return rc;
		unz64_file_pos pos;
		rc = unzGetFilePos64( m_zip, &pos );
		if ( rc != UNZ_OK )
			return rc;
		name[int(info.size_filename)] = 0;
		names.add( lang::String( name.data(), int(info.size_filename) ) );
		FilePos at;
		at.directory = pos.pos_in_zip_directory;
		at.number = pos.num_of_file;
		m_positions.add( at );
	}
	return 0;
}

int ZipFileInfoZip::goToEntry( int index )
{
	if ( index < 0 || index >= m_positions.size() )
		return UNZ_PARAMERROR;
	unz64_file_pos pos;
	pos.pos_in_zip_directory = m_positions[index].directory;
	pos.num_of_file = m_positions[index].number;
	int rc = unzGoToFilePos64( m_zip, &pos );
	rethrow();
	return rc;
}

int ZipFileInfoZip::entryInfo( int index, EntryInfo* out )
{
	int rc = goToEntry( index );
	if ( rc != UNZ_OK )
		return rc < 0 ? rc : UNZ_PARAMERROR;
	unz_file_info64 info;
	rc = unzGetCurrentFileInfo64( m_zip, &info, 0, 0, 0, 0, 0, 0 );
	rethrow();
	if ( rc != UNZ_OK )
		return rc;
	out->compressedSize = (long long)info.compressed_size;
	out->uncompressedSize = (long long)info.uncompressed_size;
	out->crc = info.crc;
	out->method = info.compression_method;
	out->flag = info.flag;
	out->zip64 = false;

	// minizip leaves the sizes a ZIP64 entry defers to its extra field at 0xFFFFFFFF
	const bool wantUncompressed = info.uncompressed_size == 0xFFFFFFFFu;
	const bool wantCompressed = info.compressed_size == 0xFFFFFFFFu;
	if ( wantUncompressed || wantCompressed )
	{
		lang::Array<char> extra;
		extra.resize( int(info.size_file_extra), 0 );
		rc = unzGetCurrentFileInfo64( m_zip, &info, 0, 0, extra.data(), uLong(extra.size()), 0, 0 );
		rethrow();
		if ( rc != UNZ_OK )
			return rc;
		if ( !readZip64Sizes( reinterpret_cast<const unsigned char*>(extra.data()), extra.size(),
			wantUncompressed, wantCompressed, &out->uncompressedSize, &out->compressedSize ) )
			return ERROR_ZIP64;
		out->zip64 = true;
	}
	return UNZ_OK;
}

long long ZipFileInfoZip::entrySize( int index )
{
	EntryInfo info;
	return entryInfo( index, &info ) == UNZ_OK ? info.uncompressedSize : -1;
}

int ZipFileInfoZip::extract( int index, lang::Array<char>& data )
{
	EntryInfo info;
	int rc = entryInfo( index, &info );
	if ( rc != UNZ_OK )
		return rc;

	// refused before a byte of the entry is read: minizip would hand out
	// the still compressed or encrypted bytes, or fail with a code
	if ( info.flag & 1 )
		return ERROR_ENCRYPTED;
	if ( info.method != 0 && info.method != Z_DEFLATED )
	{
		m_refusedMethod = info.method;
		return ERROR_METHOD;
	}
	if ( info.uncompressedSize > 0x7FFFFFFF )
		return ERROR_TOO_LARGE;
	const int size = int(info.uncompressedSize);

	data.clear();
	data.resize( initialCapacity( size, info.method, info.compressedSize, m_adapter.size ), 0 );
	rc = unzOpenCurrentFile( m_zip );
	rethrow();
	if ( rc < 0 )
		return rc;
	if ( info.zip64 )
		return readZip64( info, data );
	return readCurrent( size, data );
}

int ZipFileInfoZip::readCurrent( int size, lang::Array<char>& data )
{
	int total = 0;
	int n = 0;
	{
		lang::ByteTempBuffer chunk( 4096 );
		for (;;)
		{
			n = unzReadCurrentFile( m_zip, chunk.buffer(), 4096 );
			if ( m_adapter.failure )
			{
				unzCloseCurrentFile( m_zip );
				rethrow();
			}
			if ( n <= 0 )
				break;
			append( data, &total, size, chunk.buffer(), n );
		}
	}
	int closed = unzCloseCurrentFile( m_zip );
	rethrow();
	data.resize( total, 0 );
	if ( n < 0 )
		return n;
	if ( total < size )
		return ERROR_SHORT;
	if ( closed != UNZ_OK )
		return closed;
	return 0;
}

// minizip would read such an entry with the sizes it left at 0xFFFFFFFF (past
// the entry's end, without a CRC check): its data is decoded here, from where
// minizip found it behind the local header.
int ZipFileInfoZip::readZip64( const EntryInfo& info, lang::Array<char>& data )
{
	const ZPOS64_T start = unzGetCurrentFileZStreamPos64( m_zip );
	int rc = unzCloseCurrentFile( m_zip );
	rethrow();
	if ( rc != UNZ_OK )
		return rc;
	const int size = int(info.uncompressedSize);
	if ( start > 0x7FFFFFFF )
		return UNZ_BADZIPFILE;
	InputStream* in = m_adapter.stream;
	if ( !in->seek( int(start), InputStream::SEEKMODE_SET ) )
		return UNZ_ERRNO;
	m_adapter.position = (long long)start;

	Inflater inflater;
	if ( info.method != 0 && inflater.init() != Z_OK )
		return Z_MEM_ERROR;

	lang::ByteTempBuffer input( 4096 );
	lang::ByteTempBuffer output( 4096 );
	long long left = info.compressedSize;
	int total = 0;
	uLong crc = crc32( 0, 0, 0 );
	bool ended = false;
	while ( left > 0 && !ended )
	{
		const int want = left < 4096 ? int(left) : 4096;
		int n = in->read( input.buffer(), want );
		if ( n <= 0 )
			break;
		m_adapter.position += n;
		left -= n;
		if ( info.method == 0 )
		{
			const int before = total;
			append( data, &total, size, input.buffer(), n );
			crc = crc32( crc, reinterpret_cast<const Bytef*>(data.data() + before), uInt(total - before) );
			continue;
		}
		inflater.z.next_in = reinterpret_cast<Bytef*>( input.buffer() );
		inflater.z.avail_in = uInt(n);
		while ( inflater.z.avail_in > 0 && !ended )
		{
			inflater.z.next_out = reinterpret_cast<Bytef*>( output.buffer() );
			inflater.z.avail_out = 4096;
			int z = inflate( &inflater.z, Z_NO_FLUSH );
			if ( z == Z_NEED_DICT )
				z = Z_DATA_ERROR;
			if ( z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR )
				return z;
			const int produced = 4096 - int(inflater.z.avail_out);
			const int before = total;
			append( data, &total, size, output.buffer(), produced );
			crc = crc32( crc, reinterpret_cast<const Bytef*>(data.data() + before), uInt(total - before) );
			ended = z == Z_STREAM_END;
			if ( produced == 0 && z == Z_BUF_ERROR )
				break;
		}
	}
	data.resize( total, 0 );
	if ( total < size )
		return ERROR_SHORT;
	if ( crc != info.crc )
		return UNZ_CRCERROR;
	return 0;
}

lang::String ZipFileInfoZip::errorText( int result ) const
{
	switch ( result )
	{
	case ERROR_TOO_LARGE:		return "larger than 2147483647 bytes";
	case ERROR_SHORT:			return "the data ends before the entry's size";
	case ERROR_METHOD:			return lang::Format( "unsupported compression method {0d}", int(m_refusedMethod) ).format();
	case ERROR_ENCRYPTED:		return "encrypted entries are not supported";
	case ERROR_ZIP64:			return "damaged ZIP64 extra field";
	case UNZ_CRCERROR:			return "CRC error";
	case UNZ_ERRNO:				return "read error";
	case UNZ_BADZIPFILE:		return "damaged archive";
	case UNZ_INTERNALERROR:		return "internal error";
	case UNZ_PARAMERROR:		return "invalid parameter";
	case UNZ_END_OF_LIST_OF_FILE:	return "no such entry";
	case Z_DATA_ERROR:			return "data error";
	case Z_MEM_ERROR:			return "out of memory";
	case Z_STREAM_ERROR:		return "internal error";
	case Z_BUF_ERROR:			return "data error";
	default:					return lang::Format( "error {0}", result ).format();
	}
}


} // io

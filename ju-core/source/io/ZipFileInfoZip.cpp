#include <io/ZipFileInfoZip.h>
#include <io/InputStream.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <minizip/unzip.h>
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

voidpf ZCALLBACK fopen_stream_func( voidpf opaque, const char*, int )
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

long ZCALLBACK ftell_stream_func( voidpf opaque, voidpf )
{
	return static_cast<ZipFileInfoZip::Adapter*>(opaque)->position;
}

long ZCALLBACK fseek_stream_func( voidpf opaque, voidpf, uLong offset, int origin )
{
	ZipFileInfoZip::Adapter* a = static_cast<ZipFileInfoZip::Adapter*>( opaque );
	if ( offset > 0x7FFFFFFF )
		return -1;
	const int off = int(offset);
	try
	{
		switch ( origin )
		{
		case ZLIB_FILEFUNC_SEEK_SET:
			if ( !a->stream->seek( off, InputStream::SEEKMODE_SET ) )
				return -1;
			a->position = off;
			return 0;
		case ZLIB_FILEFUNC_SEEK_CUR:
			if ( !a->stream->seek( off, InputStream::SEEKMODE_CUR ) )
				return -1;
			a->position += off;
			return 0;
		case ZLIB_FILEFUNC_SEEK_END:
			if ( !a->stream->seek( -off, InputStream::SEEKMODE_END ) )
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

void fill_stream_filefunc( zlib_filefunc_def* def )
{
	def->zopen_file = fopen_stream_func;
	def->zread_file = fread_stream_func;
	def->zwrite_file = fwrite_stream_func;
	def->ztell_file = ftell_stream_func;
	def->zseek_file = fseek_stream_func;
	def->zclose_file = fclose_stream_func;
	def->zerror_file = ferror_stream_func;
	def->opaque = 0;
}

} // namespace


ZipFileInfoZip::ZipFileInfoZip() :
	m_zip( 0 )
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

	zlib_filefunc_def def;
	fill_stream_filefunc( &def );
	def.opaque = &m_adapter;
	m_zip = unzOpen2( "stream", &def );
	rethrow();
	return m_zip ? 0 : 1;
}

int ZipFileInfoZip::readHeader( lang::Array<lang::String>& names )
{
	unz_global_info global;
	int rc = unzGetGlobalInfo( m_zip, &global );
	rethrow();
	if ( rc != UNZ_OK )
		return rc;

	lang::Array<char> name;
	for ( uLong i = 0 ; i < global.number_entry ; ++i )
	{
		if ( i > 0 )
		{
			rc = unzGoToNextFile( m_zip );
			rethrow();
			if ( rc != UNZ_OK )
				return rc;
		}
		unz_file_info info;
		rc = unzGetCurrentFileInfo( m_zip, &info, 0, 0, 0, 0, 0, 0 );
		rethrow();
		if ( rc != UNZ_OK )
			return rc;
		// the whole name, terminated whatever its length
		name.resize( int(info.size_filename) + 1, 0 );
		rc = unzGetCurrentFileInfo( m_zip, &info, name.data(), uLong(name.size()), 0, 0, 0, 0 );
		rethrow();
		if ( rc != UNZ_OK )
			return rc;
		name[int(info.size_filename)] = 0;
		names.add( lang::String( name.data(), int(info.size_filename) ) );
	}
	return 0;
}

int ZipFileInfoZip::goToEntry( int index )
{
	int rc = unzGoToFirstFile( m_zip );
	rethrow();
	for ( int i = 0 ; i < index && rc == UNZ_OK ; ++i )
	{
		rc = unzGoToNextFile( m_zip );
		rethrow();
	}
	return rc;
}

long long ZipFileInfoZip::entrySize( int index )
{
	if ( goToEntry( index ) != UNZ_OK )
		return -1;
	unz_file_info info;
	int rc = unzGetCurrentFileInfo( m_zip, &info, 0, 0, 0, 0, 0, 0 );
	rethrow();
	return rc == UNZ_OK ? (long long)info.uncompressed_size : -1;
}

int ZipFileInfoZip::extract( int index, lang::Array<char>& data )
{
	int rc = goToEntry( index );
	if ( rc < 0 )
		return rc;
	if ( rc != UNZ_OK )
		return UNZ_PARAMERROR;

	unz_file_info info;
	rc = unzGetCurrentFileInfo( m_zip, &info, 0, 0, 0, 0, 0, 0 );
	rethrow();
	if ( rc < 0 )
		return rc;
	if ( info.uncompressed_size > 0x7FFFFFFF )
		return ERROR_TOO_LARGE;
	const int size = int(info.uncompressed_size);

	rc = unzOpenCurrentFile( m_zip );
	rethrow();
	if ( rc < 0 )
		return rc;

	data.clear();
	data.resize( size, 0 );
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
			int take = n < size - total ? n : size - total;
			if ( take > 0 )
				memcpy( data.data() + total, chunk.buffer(), size_t(take) );
			total += take;
		}
	}
	int closed = unzCloseCurrentFile( m_zip );
	rethrow();
	if ( n < 0 )
		return n;
	if ( total < size )
		return ERROR_SHORT;
	if ( closed != UNZ_OK )
		return closed;
	return 0;
}


} // io

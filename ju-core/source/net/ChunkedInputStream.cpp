#include <net/ChunkedInputStream.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace net
{

namespace
{

int hexValue( char c )
{
	if ( c >= '0' && c <= '9' )
		return c - '0';
	if ( c >= 'a' && c <= 'f' )
		return c - 'a' + 10;
	if ( c >= 'A' && c <= 'F' )
		return c - 'A' + 10;
	return -1;
}

} // namespace


ChunkedInputStream::ChunkedInputStream( io::InputStream& source, const lang::String& from, int maxBodySize ) :
	m_source( source ),
	m_from( from ),
	m_maxBodySize( maxBodySize ),
	m_state( STATE_SIZE ),
	m_left( 0 ),
	m_total( 0 )
{
}

void ChunkedInputStream::fail( const lang::Format& message )
{
	// a later read reports the same failure rather than a quiet end
	m_state = STATE_FAILED;
	m_failure = message;
	lang::throwError( io::IOException( message ) );
}

// One line into m_line without its line end. Returns false when the source
// ended before the line end and endAllowed is set.
bool ChunkedInputStream::readLine( bool endAllowed )
{
	m_line.clear();
	for (;;)
	{
		char c;
		if ( m_source.read( &c, 1 ) < 1 )
		{
			if ( endAllowed )
				return false;
			fail( lang::Format("Connection closed inside a chunked body from {0}", m_from) );
		}
		if ( c == '\n' )
			break;
		if ( m_line.size() >= MAX_LINE_SIZE )
			fail( lang::Format("Line in the chunked body from {0} is longer than {1d} bytes", m_from, int(MAX_LINE_SIZE)) );
		m_line.add( c );
	}
	if ( m_line.size() > 0 && m_line[m_line.size() - 1] == '\r' )
		m_line.resize( m_line.size() - 1 );
	return true;
}

void ChunkedInputStream::readSize()
{
	readLine( false );
	const char* s = m_line.data();
	const int n = m_line.size();
	int i = 0;
	long long size = 0;
	for ( ; i < n && hexValue( s[i] ) >= 0 ; ++i )
	{
		size = size * 16 + hexValue( s[i] );
		if ( size > m_maxBodySize )
			break;
	}
	if ( size + m_total > m_maxBodySize )
		fail( lang::Format("Chunked body from {0} is larger than {1d} bytes", m_from, m_maxBodySize) );
	// at least one digit, then nothing or blanks up to the extensions
	bool valid = i > 0;
	for ( ; valid && i < n && s[i] != ';' ; ++i )
		valid = s[i] == ' ' || s[i] == '\t';
	if ( !valid )
		fail( lang::Format("Malformed chunk size in the HTTP response from {0}", m_from) );

	m_left = int(size);
	m_total += m_left;
	if ( m_left == 0 )
	{
		skipTrailers();
		m_state = STATE_END;
	}
	else
	{
		m_state = STATE_DATA;
	}
}

void ChunkedInputStream::readDataEnd()
{
	char c;
	if ( m_source.read( &c, 1 ) < 1 )
		fail( lang::Format("Connection closed inside a chunked body from {0}", m_from) );
	if ( c == '\r' && m_source.read( &c, 1 ) < 1 )
		fail( lang::Format("Connection closed inside a chunked body from {0}", m_from) );
	if ( c != '\n' )
		fail( lang::Format("Malformed chunk end in the HTTP response from {0}", m_from) );
	m_state = STATE_SIZE;
}

// Trailer lines up to the empty line. The body is complete at this point,
// so a connection that closes anywhere in the trailers is accepted.
void ChunkedInputStream::skipTrailers()
{
	int size = 0;
	while ( readLine( true ) && m_line.size() > 0 )
	{
		size += m_line.size() + 2;
		if ( size > MAX_TRAILER_SIZE )
			fail( lang::Format("Trailers of the chunked body from {0} are longer than {1d} bytes", m_from, int(MAX_TRAILER_SIZE)) );
	}
}

int ChunkedInputStream::read( void* buffer, int size )
{
	if ( m_state == STATE_FAILED )
		lang::throwError( io::IOException( m_failure ) );
	char* out = static_cast<char*>( buffer );
	int done = 0;
	while ( done < size && m_state != STATE_END )
	{
		if ( m_state == STATE_SIZE )
		{
			readSize();
			continue;
		}
		const int want = size - done < m_left ? size - done : m_left;
		const int n = m_source.read( out + done, want );
		if ( n > 0 )
		{
			done += n;
			m_left -= n;
		}
		if ( n < want )
			fail( lang::Format("Connection closed inside a chunked body from {0}", m_from) );
		if ( m_left == 0 )
			readDataEnd();
	}
	return done;
}

bool ChunkedInputStream::seek( int, SeekMode )
{
	return false;
}

int ChunkedInputStream::available() const
{
	return -1;
}

lang::String ChunkedInputStream::toString() const
{
	return lang::String();
}


} // net

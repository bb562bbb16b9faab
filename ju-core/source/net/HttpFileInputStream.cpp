#include <net/HttpFileInputStream.h>
#include <net/ChunkedInputStream.h>
#include <io/IOException.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace net
{

namespace
{

// Bytes that would end or split a request line: controls, blanks and DEL.
bool isUnsafeUrlByte( unsigned char c )
{
	return c <= 0x20 || c == 0x7F;
}

bool isUnsafeHeaderByte( unsigned char c )
{
	return (c < 0x20 && c != '\t') || c == 0x7F;
}

// The connection as a stream, for the chunked decoder.
class ConnectionInputStream :
	public io::InputStream
{
public:
	explicit ConnectionInputStream( InetStream* connection ) : m_connection( connection ) {}

	int read( void* buffer, int size ) override
	{
		return size > 0 ? m_connection->recv( static_cast<char*>(buffer), size ) : 0;
	}

	bool seek( int, SeekMode ) override				{return false;}
	int available() const override					{return -1;}
	lang::String toString() const override			{return lang::String();}

private:
	lang::Ptr<InetStream>	m_connection;
};

char lower( char c )
{
	return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// True when the text from begin to end equals word (lower case) in any letter case.
bool equalsWord( const char* begin, const char* end, const char* word )
{
	for ( ; begin < end && *word ; ++begin, ++word )
	{
		if ( lower( *begin ) != *word )
			return false;
	}
	return begin == end && !*word;
}

bool isBlank( char c )
{
	return c == ' ' || c == '\t';
}

// For a header line "Transfer-Encoding: ...": 1 when its last coding is
// chunked, else 0; -1 for any other line.
int chunkedLine( const char* line, const char* end )
{
	const char* colon = line;
	while ( colon < end && *colon != ':' )
		++colon;
	if ( colon == end || !equalsWord( line, colon, "transfer-encoding" ) )
		return -1;
	const char* coding = colon + 1;
	for ( const char* p = coding ; p < end ; ++p )
	{
		if ( *p == ',' )
			coding = p + 1;
	}
	while ( coding < end && isBlank( *coding ) )
		++coding;
	while ( end > coding && isBlank( end[-1] ) )
		--end;
	return equalsWord( coding, end, "chunked" ) ? 1 : 0;
}

int authorityStart( const lang::String& url )
{
	int i = url.indexOf( lang::String("://") );
	return i >= 0 ? i + 3 : 0;
}

} // namespace


lang::String HttpFileInputStream::parseHost( const lang::String& url )
{
	const int start = authorityStart( url );
	const char* s = url.c_str();
	int end = start;
	while ( end < url.length() && s[end] != ':' && s[end] != '/' )
		++end;
	return url.substring( start, end );
}

lang::String HttpFileInputStream::parsePath( const lang::String& url )
{
	const int start = authorityStart( url );
	int slash = url.indexOf( '/', start );
	if ( slash < 0 )
		lang::throwError( lang::Exception( lang::Format("Missing filename in url {0}", url) ) );
	return url.substring( slash );
}

HttpFileInputStream::HttpFileInputStream( const lang::String& url, const lang::String& userAgent, int timeLimit ) :
	m_contentLength( 0 ),
	m_status( 0 ),
	m_received( 0 )
{
	// refuse bytes that could inject header lines into the request
	for ( int i = 0 ; i < url.length() ; ++i )
	{
		if ( isUnsafeUrlByte( (unsigned char)url[i] ) )
			lang::throwError( lang::Exception( lang::Format("Invalid character in url {0}", url) ) );
	}
	for ( int i = 0 ; i < userAgent.length() ; ++i )
	{
		if ( isUnsafeHeaderByte( (unsigned char)userAgent[i] ) )
			lang::throwError( lang::Exception( lang::Format("Invalid character in user agent {0}", userAgent) ) );
	}

	m_host = parseHost( url );
	m_connection = new InetStream( m_host, 80, timeLimit );
	lang::String path = parsePath( url );

	lang::String request( "GET " );
	request += path;
	request += " HTTP/1.1\r\n";
	request += "Host: ";
	request += m_host;
	request += "\r\n";
	request += "Accept: */*\r\n";
	if ( !userAgent.empty() )
	{
		request += "User-Agent: ";
		request += userAgent;
		request += "\r\n";
	}
	request += "Connection: close\r\n\r\n";

	m_connection->send( request.c_str(), request.length() );
	readHeader();
}

HttpFileInputStream::~HttpFileInputStream()
{
}

void HttpFileInputStream::readHeader()
{
	lang::Array<char> head;
	for (;;)
	{
		int n = head.size();
		if ( n >= 4 && !memcmp( head.data() + n - 4, "\r\n\r\n", 4 ) )
			break;
		if ( n >= MAX_HEAD_SIZE )
			lang::throwError( io::IOException( lang::Format("Response head from {0} is longer than {1} bytes", m_host, int(MAX_HEAD_SIZE)) ) );
		char c;
		if ( m_connection->recv( &c, 1 ) < 1 )
			break;
		head.add( c );
	}
	// a server that closes without a byte sent no response at all, which is
	// no empty one (a head cut short still gives what it holds)
	if ( head.size() == 0 )
		lang::throwError( io::IOException( lang::Format("Connection to {0} closed before any response", m_host) ) );
	bool chunked = false;
	parseHead( head.data(), head.size(), &m_status, &m_contentLength, &chunked );
	if ( chunked )
	{
		m_raw = new ConnectionInputStream( m_connection );
		m_chunked = new ChunkedInputStream( *m_raw, m_host, MAX_DECLARED_LENGTH );
	}
}

void HttpFileInputStream::parseHead( const char* head, int size, int* status, int* contentLength, bool* chunked )
{
	// status: the field after the first space of the first line
	int i = 0;
	while ( i < size && head[i] != ' ' && head[i] != '\r' && head[i] != '\n' )
		++i;
	int code = 0;
	if ( i < size && head[i] == ' ' )
	{
		++i;
		int digits = 0;
		bool valid = true;
		while ( i < size && head[i] != ' ' && head[i] != '\r' && head[i] != '\n' )
		{
			char c = head[i++];
			if ( c < '0' || c > '9' || ++digits > 3 )
			{
				valid = false;
				break;
			}
			code = code * 10 + (c - '0');
		}
		if ( !valid )
			lang::throwError( io::IOException( lang::Format("Malformed status code in HTTP response") ) );
	}
	*status = code;

	// content length: the number behind the first "Content-Length: "
	static const char key[] = "Content-Length: ";
	const int keyLen = int(sizeof(key) - 1);
	*contentLength = -1;
	for ( int p = 0 ; p + keyLen <= size ; ++p )
	{
		if ( !memcmp( head + p, key, keyLen ) )
		{
			char digits[32];
			int n = 0;
			int q = p + keyLen;
			while ( q < size && n < int(sizeof(digits)) - 1 && head[q] != '\r' && head[q] != '\n' )
				digits[n++] = head[q++];
			digits[n] = 0;
			char* end = 0;
			errno = 0;
			long long value = strtoll( digits, &end, 10 );
			// a negative, unparsable or absurd length counts as unknown
			if ( end != digits && errno == 0 && value >= 0 && value <= MAX_DECLARED_LENGTH )
				*contentLength = int(value);
			break;
		}
	}

	// a chunked transfer coding frames the body whatever the length says;
	// the codings of several lines add up, so the last line's last one counts
	bool isChunked = false;
	for ( int p = 0 ; p < size ; )
	{
		int end = p;
		while ( end < size && head[end] != '\n' )
			++end;
		int lineEnd = end > p && head[end - 1] == '\r' ? end - 1 : end;
		// the status line is no header line
		const int line = p > 0 ? chunkedLine( head + p, head + lineEnd ) : -1;
		if ( line >= 0 )
			isChunked = line == 1;
		p = end + 1;
	}
	if ( isChunked )
		*contentLength = -1;
	if ( chunked )
		*chunked = isChunked;
}

int HttpFileInputStream::read( void* buffer, int size )
{
	if ( size <= 0 )
		return 0;
	if ( m_chunked )
		return m_chunked->read( buffer, size );
	if ( m_contentLength < 0 )
		return m_connection->recv( static_cast<char*>(buffer), size );

	// the body is Content-Length bytes: nothing behind them is delivered,
	// and a connection that ends before them is no quiet end of the data
	const int left = m_contentLength - m_received;
	const int want = size < left ? size : left;
	if ( want <= 0 )
		return 0;
	const int n = m_connection->recv( static_cast<char*>(buffer), want );
	m_received += n > 0 ? n : 0;
	if ( n < want )
		lang::throwError( io::IOException( lang::Format("Connection closed after {0d} of {1d} bytes from {2}",
			m_received, m_contentLength, m_host) ) );
	return n;
}

bool HttpFileInputStream::seek( int, SeekMode )
{
	return false;
}

int HttpFileInputStream::available() const
{
	return m_contentLength;
}

lang::String HttpFileInputStream::toString() const
{
	return lang::String();
}


} // net

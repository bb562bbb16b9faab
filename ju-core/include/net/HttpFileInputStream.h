#ifndef NET_HTTPFILEINPUTSTREAM_H
#define NET_HTTPFILEINPUTSTREAM_H

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <net/InetStream.h>

namespace net
{

/**
 * One HTTP/1.1 GET request to port 80 of the URL's host; the response body
 * is read through the stream. No redirects.
 *
 * The body ends where the head says: after Content-Length bytes (a connection
 * that closes before they all arrived is an io::IOException), at the last chunk
 * of a reply with "Transfer-Encoding: chunked" (decoded by ChunkedInputStream),
 * or else when the server closes the connection.
 *
 * The reply is untrusted: its head is limited to MAX_HEAD_SIZE bytes, the
 * status code must be digits, and a Content-Length that is negative or larger
 * than MAX_DECLARED_LENGTH counts as unknown (available() is then -1): a reader
 * that sizes its buffer by available() never allocates what a hostile reply
 * merely claims. A chunked body larger than MAX_DECLARED_LENGTH is refused.
 * The request asks the server to close the connection, so a body of unknown
 * length is read until the close.
 */
class HttpFileInputStream :
	public io::InputStream
{
public:
	enum { MAX_HEAD_SIZE = 64 * 1024 };
	enum { MAX_DECLARED_LENGTH = 64 * 1024 * 1024 };

	/**
	 * Connects, sends the request and reads the response head.
	 * @param userAgent User-Agent header value; none is sent when empty.
	 * @param timeLimit When above 0, milliseconds within which the whole
	 *            exchange (host name lookup, connection, request, head and
	 *            every read of the body) must be over, counted from the
	 *            connection's start: neither a name server that does not
	 *            answer nor a server that keeps sending a byte now and then
	 *            can make it last longer. A receive that would wait beyond
	 *            it fails.
	 * @exception lang::Exception If the URL is malformed, the host cannot be
	 *            reached or the exchange fails or runs out of time.
	 * @exception io::IOException If the response head is too long or malformed,
	 *            or the server closed the connection without sending a byte.
	 */
	HttpFileInputStream( const lang::String& url, const lang::String& userAgent, int timeLimit = 0 );
	~HttpFileInputStream();

	/**
	 * Blocks until size bytes of the body have arrived or the body ended. @return Bytes delivered, 0 at the end.
	 * @exception io::IOException If the connection closed before the end of the body, or a chunked body is malformed.
	 * @exception lang::Exception If a receive fails, times out or would end after the time limit.
	 */
	int				read( void* buffer, int size ) override;

	/** Always false. */
	bool			seek( int offset, SeekMode mode ) override;

	/** Content length from the head, or -1 (also for a chunked body). */
	int				available() const override;

	/** The empty string. */
	lang::String	toString() const override;

	/** Status code of the response. */
	int				status() const		{return m_status;}

	/** Host part of url (between "://" and the first ':' or '/'). */
	static lang::String	parseHost( const lang::String& url );

	/** Path part of url from the first '/' after the host. @exception lang::Exception If there is none. */
	static lang::String	parsePath( const lang::String& url );

	/**
	 * Parses a response head (without its terminating zero). A head with a
	 * Transfer-Encoding line whose last coding is "chunked" (names and codings
	 * in any letter case) sets *chunked, when given, and a content length of -1.
	 * @exception io::IOException If the status code is not 1 to 3 digits.
	 */
	static void		parseHead( const char* head, int size, int* status, int* contentLength, bool* chunked = 0 );

private:
	lang::Ptr<InetStream>	m_connection;
	int						m_contentLength;
	int						m_status;
	lang::String			m_host;
	// body bytes delivered so far
	int						m_received;
	// the connection as a stream and the decoder over it, for a chunked body
	lang::Ptr<io::InputStream>	m_raw;
	lang::Ptr<io::InputStream>	m_chunked;

	void	readHeader();
};


} // net

#endif // NET_HTTPFILEINPUTSTREAM_H

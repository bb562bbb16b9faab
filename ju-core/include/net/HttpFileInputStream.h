#ifndef NET_HTTPFILEINPUTSTREAM_H
#define NET_HTTPFILEINPUTSTREAM_H

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <net/InetStream.h>

namespace net
{

/**
 * One HTTP/1.1 GET request to port 80 of the URL's host; the response body
 * is read through the stream. No redirects, no chunked decoding.
 *
 * The reply is untrusted: its head is limited to MAX_HEAD_SIZE bytes, the
 * status code must be digits, and a Content-Length that is negative or larger
 * than MAX_DECLARED_LENGTH counts as unknown (available() is then -1): a reader
 * that sizes its buffer by available() never allocates what a hostile reply
 * merely claims. The request asks the server to close the connection, so a body
 * of unknown length is read until the close.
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
	 * @exception lang::Exception If the URL is malformed, the host cannot be
	 *            reached or the exchange fails.
	 * @exception io::IOException If the response head is too long or malformed.
	 */
	HttpFileInputStream( const lang::String& url, const lang::String& userAgent );
	~HttpFileInputStream();

	/** Blocks until size bytes have arrived or the server closed. @return Bytes delivered. */
	int				read( void* buffer, int size ) override;

	/** Always false. */
	bool			seek( int offset, SeekMode mode ) override;

	/** Content length from the head, or -1. */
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
	 * Parses a response head (without its terminating zero).
	 * @exception io::IOException If the status code is not 1 to 3 digits.
	 */
	static void		parseHead( const char* head, int size, int* status, int* contentLength );

private:
	lang::Ptr<InetStream>	m_connection;
	int						m_contentLength;
	int						m_status;
	lang::String			m_host;

	void	readHeader();
};


} // net

#endif // NET_HTTPFILEINPUTSTREAM_H

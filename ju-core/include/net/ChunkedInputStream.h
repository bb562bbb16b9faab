#ifndef NET_CHUNKEDINPUTSTREAM_H
#define NET_CHUNKEDINPUTSTREAM_H

#include <io/InputStream.h>
#include <lang/Array.h>
#include <lang/Format.h>

namespace net
{

/**
 * Body of an HTTP reply in chunked transfer coding, decoded from the raw bytes
 * that follow the head. Each chunk is its size in hex digits (chunk extensions
 * behind ';' are ignored) on a line of its own, the data and a line end; a chunk
 * of size 0 ends the body and the trailer lines behind it are skipped (the body
 * is complete there: a connection that closes inside them is no error). Lines
 * may end in CR LF or LF alone.
 *
 * The reply is untrusted: a malformed size or line end, a line longer than
 * MAX_LINE_SIZE, trailers longer than MAX_TRAILER_SIZE, a body larger than the
 * given limit and a connection that ends inside the body are io::IOExceptions;
 * once one was thrown, every later read throws it again.
 * Nothing is read from the source beyond what the caller asked for, except the
 * line end behind a chunk.
 */
class ChunkedInputStream :
	public io::InputStream
{
public:
	enum { MAX_LINE_SIZE = 4096 };
	enum { MAX_TRAILER_SIZE = 64 * 1024 };

	/**
	 * @param source The raw bytes behind the head; must outlive this stream.
	 * @param from Sender named in error messages (the host).
	 * @param maxBodySize Limit of the sum of the chunk sizes.
	 */
	ChunkedInputStream( io::InputStream& source, const lang::String& from, int maxBodySize );

	/**
	 * Blocks until size bytes are decoded or the body ended. @return Bytes delivered, 0 at the end.
	 * @exception io::IOException If the body is malformed, too large or cut short.
	 */
	int				read( void* buffer, int size ) override;

	/** Always false. */
	bool			seek( int offset, SeekMode mode ) override;

	/** -1: the length is not known before the last chunk. */
	int				available() const override;

	/** The empty string. */
	lang::String	toString() const override;

private:
	enum State
	{
		STATE_SIZE,
		STATE_DATA,
		STATE_END,
		STATE_FAILED,
	};

	io::InputStream&	m_source;
	lang::String		m_from;
	int					m_maxBodySize;
	State				m_state;
	int					m_left;
	int					m_total;
	lang::Array<char>	m_line;
	lang::Format		m_failure;

	bool	readLine( bool endAllowed );
	void	readSize();
	void	readDataEnd();
	void	skipTrailers();
	[[noreturn]] void	fail( const lang::Format& message );

	ChunkedInputStream( const ChunkedInputStream& );
	ChunkedInputStream& operator=( const ChunkedInputStream& );
};


} // net

#endif // NET_CHUNKEDINPUTSTREAM_H

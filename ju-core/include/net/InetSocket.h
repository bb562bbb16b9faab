#ifndef NET_INETSOCKET_H
#define NET_INETSOCKET_H

#include <lang/Object.h>
#include <lang/String.h>

namespace net
{

/**
 * Blocking TCP socket. Sending never raises SIGPIPE: a peer that has
 * closed the connection makes send fail with an exception instead.
 */
class InetSocket :
	public lang::Object
{
public:
	/** Opens an IPv4 stream socket; not connected. */
	InetSocket();

	/** Closes the socket. */
	~InetSocket();

	/**
	 * Resolves host and connects to the first address that answers;
	 * then sets 10 s send and receive time-outs.
	 * @exception lang::Exception If the host cannot be resolved or reached.
	 */
	void	connect( const lang::String& host, unsigned short port );

	/** Sets the receive and send time-outs in milliseconds. */
	void	setTimeout( int ms );

	/**
	 * One system send. @return Bytes taken by the system.
	 * @exception lang::Exception If not connected or the send fails.
	 */
	int		send( const char* data, int size );

	/**
	 * One system receive. @return Bytes received, 0 when the peer has closed.
	 * @exception lang::Exception If not connected, the receive fails or times out.
	 */
	int		recv( char* buffer, int size );

	bool	connected() const	{return m_connected;}

private:
	int		m_socket;
	bool	m_connected;

	InetSocket( const InetSocket& );
	InetSocket& operator=( const InetSocket& );
};


} // net

#endif // NET_INETSOCKET_H

#ifndef NET_INETSTREAM_H
#define NET_INETSTREAM_H

#include <net/InetSocket.h>

namespace net
{

/** Connection that sends and receives whole buffers. */
class InetStream :
	public lang::Object
{
public:
	/**
	 * Connects to host:port. With a timeLimit above 0 (milliseconds), the
	 * connection and everything sent and received over it must be over
	 * within that time of this call (InetSocket::setTimeLimit).
	 * @exception lang::Exception If the connection cannot be made.
	 */
	InetStream( const lang::String& host, unsigned short port, int timeLimit = 0 );

	/** Sends all size bytes unless a send returns 0 or less. @return Result of the last socket call. */
	int		send( const char* data, int size );

	/** Receives until size bytes have arrived or the peer closed. @return Bytes received. */
	int		recv( char* buffer, int size );

private:
	InetSocket	m_socket;
};


} // net

#endif // NET_INETSTREAM_H

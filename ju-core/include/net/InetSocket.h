#ifndef NET_INETSOCKET_H
#define NET_INETSOCKET_H

#include <lang/Object.h>
#include <lang/String.h>

#include <stdint.h>

namespace net
{

/**
 * Blocking TCP socket. Sending never raises SIGPIPE: a peer that has
 * closed the connection makes send fail with an exception instead.
 *
 * Connecting takes at most CONNECT_TIME_LIMIT milliseconds; each send and
 * receive then waits at most 10 s. A time limit (setTimeLimit) bounds
 * everything from connecting on together, so that a peer that answers a
 * byte now and then cannot hold the socket's user for longer. Resolving the
 * host name is left to the system resolver and its own time-outs.
 */
class InetSocket :
	public lang::Object
{
public:
	/** Milliseconds that connecting to the resolved addresses may take in all. */
	static constexpr int	CONNECT_TIME_LIMIT = 10000;

	/** Opens an IPv4 stream socket; not connected. */
	InetSocket();

	/** Closes the socket. */
	~InetSocket();

	/**
	 * Resolves host and connects to the first address that answers, trying
	 * them in the resolver's order within CONNECT_TIME_LIMIT (and the time
	 * limit, when set); then sets 10 s send and receive time-outs.
	 * @exception lang::Exception If the host cannot be resolved or reached in time.
	 */
	void	connect( const lang::String& host, unsigned short port );

	/** Sets the receive and send time-outs in milliseconds. */
	void	setTimeout( int ms );

	/**
	 * From now on, connecting, sending and receiving must all be over within
	 * ms milliseconds: a connection not made by then fails as unreachable,
	 * a send or receive that would wait beyond it fails with the system's
	 * time-out error (ETIMEDOUT). 0 or less: no limit (the default).
	 */
	void	setTimeLimit( int ms );

	/**
	 * One system send. @return Bytes taken by the system.
	 * @exception lang::Exception If not connected or the send fails or times out.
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
	// The send and receive time-out in milliseconds (setTimeout); 0: none.
	int		m_timeout;
	// End of the time limit on the monotonic clock, in milliseconds; 0: none.
	int64_t	m_deadline;

	/**
	 * With a time limit: waits until the socket is ready for events, at most
	 * the send and receive time-out and never beyond the limit. @return 0
	 * when ready, else the error to report: EAGAIN when the time-out ran
	 * out (as a system receive would), ETIMEDOUT when the limit did.
	 */
	int		waitReady( short events ) const;

	InetSocket( const InetSocket& );
	InetSocket& operator=( const InetSocket& );
};


} // net

#endif // NET_INETSOCKET_H

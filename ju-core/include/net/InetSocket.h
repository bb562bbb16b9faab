#ifndef NET_INETSOCKET_H
#define NET_INETSOCKET_H

#include <lang/Object.h>
#include <lang/String.h>

#include <stdint.h>

struct addrinfo;

namespace net
{

/**
 * Blocking TCP socket. Sending never raises SIGPIPE: a peer that has
 * closed the connection makes send fail with an exception instead.
 *
 * Connecting takes at most connectTimeLimit() milliseconds; each send and
 * receive then waits at most 10 s. A time limit (setTimeLimit) bounds
 * everything from resolving the host name on together, so that neither a
 * name server that does not answer nor a peer that answers a byte now and
 * then can hold the socket's user for longer. Without a time limit the
 * host name is left to the system resolver and its own time-outs.
 *
 * The descriptor is closed on exec: a program started later does not get it.
 */
class InetSocket :
	public lang::Object
{
public:
	/** Milliseconds that connecting to the resolved addresses may take in all, unless set otherwise. */
	static constexpr int	CONNECT_TIME_LIMIT = 10000;

	/**
	 * A host name resolver with the interface of getaddrinfo; the list it
	 * returns is freed with freeaddrinfo.
	 */
	typedef int (*Resolver)( const char* host, const char* service, const struct addrinfo* hints,
		struct addrinfo** result );

	/**
	 * Sets the milliseconds that connecting may take from now on, for every
	 * socket of the process (tests shorten it); 0 or less: CONNECT_TIME_LIMIT again.
	 */
	static void		setConnectTimeLimit( int ms );

	/** The milliseconds that connecting to the resolved addresses may take in all. */
	static int		connectTimeLimit();

	/**
	 * Resolves host names with resolver from now on, for every socket of the
	 * process (tests give one that never answers); null: the system's
	 * getaddrinfo again. Numeric addresses are never given to it.
	 */
	static void		setResolver( Resolver resolver );

	/** Opens an IPv4 stream socket; not connected. */
	InetSocket();

	/** Closes the socket. */
	~InetSocket();

	/**
	 * Resolves host and connects to the first address that answers, trying
	 * them in the resolver's order within connectTimeLimit() (and the time
	 * limit, when set); then sets 10 s send and receive time-outs. A numeric
	 * address is taken as it is, without a lookup. Under a time limit the
	 * lookup runs on a thread of its own, which the socket stops waiting
	 * for when the limit runs out (the thread ends when the resolver gives
	 * up, and its answer is dropped).
	 * @exception lang::Exception If the host cannot be resolved or reached in time.
	 */
	void	connect( const lang::String& host, unsigned short port );

	/** Sets the receive and send time-outs in milliseconds. */
	void	setTimeout( int ms );

	/**
	 * From now on, resolving, connecting, sending and receiving must all be
	 * over within ms milliseconds: a host name not resolved by then fails as
	 * unknown, a connection not made by then fails as unreachable,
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

	/** The addresses of host (numeric, or looked up within the time limit); null when there are none. */
	struct addrinfo*	resolve( const lang::String& host, const char* service ) const;

	InetSocket( const InetSocket& );
	InetSocket& operator=( const InetSocket& );
};


} // net

#endif // NET_INETSOCKET_H

#include <net/InetSocket.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace net
{

namespace
{

std::atomic<int>					s_connectTimeLimit( InetSocket::CONNECT_TIME_LIMIT );
std::atomic<InetSocket::Resolver>	s_resolver( nullptr );

// Milliseconds on the monotonic clock (unaffected by changes of the wall clock).
int64_t monotonicMillis()
{
	struct timespec t;
	::clock_gettime( CLOCK_MONOTONIC, &t );
	return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Connects fd to addr without waiting beyond deadline (monotonic milliseconds). True when connected.
bool connectUntil( int fd, const struct sockaddr* addr, socklen_t length, int64_t deadline )
{
	const int flags = ::fcntl( fd, F_GETFL, 0 );
	if ( flags < 0 || ::fcntl( fd, F_SETFL, flags | O_NONBLOCK ) < 0 )
		return false;
	bool connected = ::connect( fd, addr, length ) == 0;
	// an interrupted connect goes on by itself, as one in progress does
	bool pending = !connected && (errno == EINPROGRESS || errno == EINTR);
	while ( pending )
	{
		const int64_t left = deadline - monotonicMillis();
		if ( left <= 0 )
			break;
		struct pollfd p;
		p.fd = fd;
		p.events = POLLOUT;
		p.revents = 0;
		const int rc = ::poll( &p, 1, int(left) );
		if ( rc < 0 && errno == EINTR )
			continue;
		if ( rc > 0 )
		{
			int error = 0;
			socklen_t size = sizeof(error);
			connected = ::getsockopt( fd, SOL_SOCKET, SO_ERROR, &error, &size ) == 0 && error == 0;
		}
		pending = false;
	}
	::fcntl( fd, F_SETFL, flags );
	return connected;
}

// One host name lookup, shared by the thread that runs it and the socket
// that waits for it. The socket may stop waiting (abandoned): the thread
// then drops the answer when it comes.
struct Lookup
{
	std::string				host;
	std::string				service;
	struct addrinfo			hints;
	InetSocket::Resolver	resolver;
	// guards the members below
	std::mutex				mutex;
	std::condition_variable	answered;
	bool					finished = false;
	bool					abandoned = false;
	struct addrinfo*		list = nullptr;

	void run()
	{
		struct addrinfo* found = 0;
		const int rc = resolver( host.c_str(), service.c_str(), &hints, &found );
		if ( rc != 0 )
			found = 0;
		std::lock_guard<std::mutex> lock( mutex );
		if ( abandoned )
		{
			if ( found )
				::freeaddrinfo( found );
			return;
		}
		list = found;
		finished = true;
		answered.notify_all();
	}
};

// Looks host up on a thread of its own and waits for the answer until
// deadline (monotonic milliseconds). The addresses, or null when the
// resolver found none or did not answer in time.
struct addrinfo* lookUpUntil( InetSocket::Resolver resolver, const char* host, const char* service,
	const struct addrinfo& hints, int64_t deadline )
{
	if ( deadline - monotonicMillis() <= 0 )
		return 0;
	std::shared_ptr<Lookup> lookup;
	try
	{
		lookup = std::make_shared<Lookup>();
		lookup->host = host;
		lookup->service = service;
		lookup->hints = hints;
		lookup->resolver = resolver;
		std::thread( [lookup] { lookup->run(); } ).detach();
	}
	catch ( ... )
	{
		// no memory or no thread: no answer
		return 0;
	}
	std::unique_lock<std::mutex> lock( lookup->mutex );
	while ( !lookup->finished )
	{
		const int64_t left = deadline - monotonicMillis();
		if ( left <= 0 )
		{
			lookup->abandoned = true;
			return 0;
		}
		lookup->answered.wait_for( lock, std::chrono::milliseconds(left) );
	}
	return lookup->list;
}

} // namespace

void InetSocket::setConnectTimeLimit( int ms )
{
	s_connectTimeLimit.store( ms > 0 ? ms : CONNECT_TIME_LIMIT );
}

int InetSocket::connectTimeLimit()
{
	return s_connectTimeLimit.load();
}

void InetSocket::setResolver( Resolver resolver )
{
	s_resolver.store( resolver );
}

InetSocket::InetSocket() :
	m_socket( ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) ),
	m_connected( false ),
	m_timeout( 0 ),
	m_deadline( 0 )
{
}

InetSocket::~InetSocket()
{
	if ( m_socket >= 0 )
		::close( m_socket );
}

void InetSocket::connect( const lang::String& host, unsigned short port )
{
	char service[16];
	snprintf( service, sizeof(service), "%d", int(port) );

	struct addrinfo* list = resolve( host, service );
	if ( !list )
		lang::throwError( lang::Exception( lang::Format("Failed to resolve address for {0}", host) ) );

	if ( m_socket >= 0 )
		::close( m_socket );
	m_socket = ::socket( list->ai_family, list->ai_socktype | SOCK_CLOEXEC, list->ai_protocol );
	if ( m_socket < 0 )
	{
		::freeaddrinfo( list );
		lang::throwError( lang::Exception( lang::Format("Failed to create sockey to {0}", host) ) );
	}

	// The addresses share one connection time limit, cut short by the socket's own.
	int64_t deadline = monotonicMillis() + connectTimeLimit();
	if ( m_deadline != 0 && m_deadline < deadline )
		deadline = m_deadline;
	for ( struct addrinfo* a = list ; a ; a = a->ai_next )
	{
		// a socket whose attempt failed (or still hangs) is not used again
		if ( a != list )
		{
			::close( m_socket );
			m_socket = ::socket( a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol );
			if ( m_socket < 0 )
				break;
		}
		if ( connectUntil( m_socket, a->ai_addr, a->ai_addrlen, deadline ) )
		{
			::freeaddrinfo( list );
			setTimeout( 10000 );
			m_connected = true;
			return;
		}
		if ( monotonicMillis() >= deadline )
			break;
	}
	::freeaddrinfo( list );
	lang::throwError( lang::Exception( lang::Format("Could not connect to host {0}", host) ) );
}

struct addrinfo* InetSocket::resolve( const lang::String& host, const char* service ) const
{
	struct addrinfo hints;
	memset( &hints, 0, sizeof(hints) );
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;

	// A numeric address needs no lookup.
	struct addrinfo* list = 0;
	hints.ai_flags = AI_NUMERICHOST;
	if ( ::getaddrinfo( host.c_str(), service, &hints, &list ) == 0 && list )
		return list;
	hints.ai_flags = 0;

	// Under a time limit a name server that does not answer must not hold
	// the socket's user beyond it: the resolver's own time-outs add up to
	// minutes with several servers.
	Resolver resolver = s_resolver.load();
	if ( !resolver )
		resolver = &::getaddrinfo;
	if ( m_deadline != 0 )
		return lookUpUntil( resolver, host.c_str(), service, hints, m_deadline );
	list = 0;
	if ( resolver( host.c_str(), service, &hints, &list ) != 0 )
		return 0;
	return list;
}

void InetSocket::setTimeout( int ms )
{
	struct timeval tv;
	tv.tv_sec = ms / 1000;
	tv.tv_usec = (ms % 1000) * 1000;
	::setsockopt( m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv) );
	::setsockopt( m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv) );
	m_timeout = ms > 0 ? ms : 0;
}

void InetSocket::setTimeLimit( int ms )
{
	m_deadline = ms > 0 ? monotonicMillis() + ms : 0;
}

int InetSocket::waitReady( short events ) const
{
	for (;;)
	{
		const int64_t left = m_deadline - monotonicMillis();
		if ( left <= 0 )
			return ETIMEDOUT;
		const bool limitFirst = m_timeout <= 0 || left <= m_timeout;
		struct pollfd p;
		p.fd = m_socket;
		p.events = events;
		p.revents = 0;
		const int rc = ::poll( &p, 1, limitFirst ? int(left) : m_timeout );
		if ( rc > 0 )
			return 0;
		if ( rc == 0 )
			return limitFirst ? ETIMEDOUT : EAGAIN;
		if ( errno != EINTR )
			return errno;
	}
}

int InetSocket::send( const char* data, int size )
{
	if ( !m_connected )
		lang::throwError( lang::Exception( lang::Format("Trying to send to unconnected socket") ) );
	// Under a time limit the socket is polled first and the call itself does not wait.
	const bool limited = m_deadline != 0;
	ssize_t rc;
	do
	{
		const int error = limited ? waitReady( POLLOUT ) : 0;
		if ( error != 0 )
			lang::throwError( lang::Exception( lang::Format("Send failed, error: {0}", error) ) );
		// MSG_NOSIGNAL: a closed peer is an error, not a SIGPIPE
		rc = ::send( m_socket, data, size_t(size > 0 ? size : 0), MSG_NOSIGNAL | (limited ? MSG_DONTWAIT : 0) );
	} while ( rc < 0 && (errno == EINTR || (limited && (errno == EAGAIN || errno == EWOULDBLOCK))) );
	if ( rc < 0 )
		lang::throwError( lang::Exception( lang::Format("Send failed, error: {0}", errno) ) );
	return int(rc);
}

int InetSocket::recv( char* buffer, int size )
{
	if ( !m_connected )
		lang::throwError( lang::Exception( lang::Format("Trying to recv from unconnected socket") ) );
	const bool limited = m_deadline != 0;
	ssize_t rc;
	do
	{
		const int error = limited ? waitReady( POLLIN ) : 0;
		if ( error != 0 )
			lang::throwError( lang::Exception( lang::Format("Receive failed, error: {0}", error) ) );
		rc = ::recv( m_socket, buffer, size_t(size > 0 ? size : 0), limited ? MSG_DONTWAIT : 0 );
	} while ( rc < 0 && (errno == EINTR || (limited && (errno == EAGAIN || errno == EWOULDBLOCK))) );
	if ( rc < 0 )
		lang::throwError( lang::Exception( lang::Format("Receive failed, error: {0}", errno) ) );
	return int(rc);
}


} // net

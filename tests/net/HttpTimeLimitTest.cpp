// Time limits of the HTTP client: connecting gives up after
// InetSocket::connectTimeLimit(), and a time limit bounds the whole exchange
// (host name lookup, connection, head and body) however slowly the name
// server or the server answers.
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>
#include "support/net/FakeResolver.h"
#include "support/net/LoopbackServer.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

using net::HttpFileInputStream;
using nettest::FakeResolver;
using nettest::LoopbackServer;

namespace
{

using Clock = std::chrono::steady_clock;

double secondsSince( Clock::time_point start )
{
	return std::chrono::duration<double>( Clock::now() - start ).count();
}

/** The message of the lang::Exception that f throws, or "no exception". */
std::string messageOf( const std::function<void()>& f )
{
	try
	{
		f();
	}
	catch ( const lang::Exception& e )
	{
		return e.getMessage().format().c_str();
	}
	return "no exception";
}

/** The connection time limit of every socket while it lives. */
class ConnectTimeLimit
{
public:
	explicit ConnectTimeLimit( int ms )	{net::InetSocket::setConnectTimeLimit( ms );}
	~ConnectTimeLimit()					{net::InetSocket::setConnectTimeLimit( 0 );}
};

/** What the child process of a mount namespace test reports through its pipe. */
std::string readReport( int fd, pid_t child, int seconds )
{
	std::string report;
	const Clock::time_point start = Clock::now();
	for (;;)
	{
		const int left = seconds * 1000 - int(secondsSince( start ) * 1000);
		if ( left <= 0 )
			break;
		struct pollfd p = {fd, POLLIN, 0};
		const int rc = ::poll( &p, 1, left );
		if ( rc < 0 && errno == EINTR )
			continue;
		if ( rc <= 0 )
			break;
		char buffer[256];
		const ssize_t n = ::read( fd, buffer, sizeof(buffer) );
		if ( n <= 0 )
			break;
		report.append( buffer, size_t(n) );
	}
	// a child still running by then is ended
	int status = 0;
	if ( ::waitpid( child, &status, WNOHANG ) == 0 )
	{
		::kill( child, SIGKILL );
		::waitpid( child, &status, 0 );
		report += " (ended after " + std::to_string( seconds ) + " s)";
	}
	return report;
}

/** In the child: ends it with the report written to fd. */
[[noreturn]] void report( int fd, const std::string& text )
{
	const ssize_t written = ::write( fd, text.data(), text.size() );
	::_exit( written == ssize_t(text.size()) ? 0 : 1 );
}

} // namespace

TEST( HttpTimeLimit, AnUnansweredConnectionGivesUpAtTheConnectionTimeLimit )
{
	// Left to the system, the connection attempt would be retried for about two minutes.
	EXPECT_EQ( net::InetSocket::CONNECT_TIME_LIMIT, net::InetSocket::connectTimeLimit() );
	ConnectTimeLimit limit( 1000 );
	EXPECT_EQ( 1000, net::InetSocket::connectTimeLimit() );
	LoopbackServer server( "127.0.0.81", LoopbackServer::Unanswered() );
	REQUIRE_LOOPBACK_SERVER( server );
	const Clock::time_point start = Clock::now();
	EXPECT_EQ( "Could not connect to host 127.0.0.81", messageOf([] { HttpFileInputStream in( "http://127.0.0.81/list", "" ); }) );
	const double seconds = secondsSince( start );
	EXPECT_GE( seconds, 0.5 );
	// well below the default limit, with a wide margin for a loaded machine
	EXPECT_LT( seconds, net::InetSocket::CONNECT_TIME_LIMIT / 1000.0 - 2 );
}

TEST( HttpTimeLimit, AHostNameIsLookedUpWithinTheTimeLimit )
{
	// "silent.example.test" is asked of a name server that never answers.
	FakeResolver resolver( std::map<std::string, std::string>{{"games.example.test", "127.0.0.91"}} );
	LoopbackServer named( "127.0.0.91", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}" );
	LoopbackServer numeric( "127.0.0.92", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]" );
	REQUIRE_LOOPBACK_SERVER( named );
	REQUIRE_LOOPBACK_SERVER( numeric );

	const Clock::time_point start = Clock::now();
	EXPECT_EQ( "Failed to resolve address for silent.example.test", messageOf([]
	{
		HttpFileInputStream in( "http://silent.example.test/list", "", 1000 );
	}) );
	// 1 s, with a wide margin for a loaded machine
	EXPECT_LT( secondsSince(start), 20.0 );

	// a name that resolves in time is used (under a time limit); a numeric address is not looked up
	for ( int timeLimit : {5000, 0} )
	{
		LoopbackServer& server = timeLimit ? named : numeric;
		const char* url = timeLimit ? "http://games.example.test/list" : "http://127.0.0.92/list";
		HttpFileInputStream in( url, "", timeLimit );
		char body[8];
		EXPECT_EQ( 2, in.read( body, 8 ) ) << url;
		EXPECT_NE( std::string::npos, server.request().find( timeLimit ? "Host: games.example.test\r\n" : "Host: 127.0.0.92\r\n" ) );
	}
	EXPECT_EQ( resolver.asked(), (std::vector<std::string>{"silent.example.test", "games.example.test"}) );
}

TEST( HttpTimeLimit, TheSystemResolverIsStoppedWaitingForAtTheTimeLimit )
{
	// The system's resolver asks a name server that takes the questions and
	// never answers, on a loopback port: in a child process with a mount
	// namespace of its own, whose /etc/resolv.conf names that server. Left to
	// the resolver's time-outs, the lookup would take a minute.
	const int dns = ::socket( AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0 );
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_port = htons( 53 );
	::inet_pton( AF_INET, "127.0.0.93", &addr.sin_addr );
	if ( dns < 0 || ::bind( dns, reinterpret_cast<sockaddr*>(&addr), sizeof(addr) ) != 0 )
	{
		if ( dns >= 0 )
			::close( dns );
		GTEST_SKIP() << "cannot listen on port 53 (not root?)";
	}
	char conf[] = "/tmp/ju-resolv-XXXXXX";
	const int confFd = ::mkstemp( conf );
	ASSERT_GE( confFd, 0 );
	const std::string text = "nameserver 127.0.0.93\noptions timeout:30 attempts:2\n";
	ASSERT_EQ( ssize_t(text.size()), ::write( confFd, text.data(), text.size() ) );
	::close( confFd );

	int pipeFds[2];
	ASSERT_EQ( 0, ::pipe2( pipeFds, O_CLOEXEC ) );
	const pid_t child = ::fork();
	if ( child == 0 )
	{
		::close( pipeFds[0] );
		if ( ::unshare( CLONE_NEWNS ) != 0 )
			report( pipeFds[1], std::string("skip: no mount namespace of its own: ") + strerror( errno ) );
		if ( ::mount( nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr ) != 0 ||
			::mount( conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr ) != 0 )
			report( pipeFds[1], std::string("skip: cannot mount over /etc/resolv.conf: ") + strerror( errno ) );
		const Clock::time_point start = Clock::now();
		const std::string message = messageOf([] { HttpFileInputStream in( "http://games.example.test/list", "", 1000 ); });
		char seconds[32];
		snprintf( seconds, sizeof(seconds), " after %.1f s", secondsSince( start ) );
		report( pipeFds[1], message + seconds );
	}
	::close( pipeFds[1] );
	const std::string result = child > 0 ? readReport( pipeFds[0], child, 30 ) : "fork failed";
	::close( pipeFds[0] );
	::close( dns );
	::unlink( conf );
	if ( result.compare( 0, 5, "skip:" ) == 0 )
		GTEST_SKIP() << result.substr( 6 );
	const std::string expected = "Failed to resolve address for games.example.test after ";
	ASSERT_EQ( expected, result.substr( 0, expected.size() ) ) << result;
	// 1 s, with a wide margin for a loaded machine
	EXPECT_LT( atof( result.c_str() + expected.size() ), 20.0 ) << result;
}

TEST( HttpTimeLimit, TheTimeLimitCoversConnectionHeadAndBody )
{
	// 300 bytes of body: trickled at 10 bytes a second, the reply would take half a minute.
	const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n";
	const std::string reply = head + std::string( 300, 'x' );
	LoopbackServer unanswered( "127.0.0.82", LoopbackServer::Unanswered() );
	LoopbackServer slowHead( "127.0.0.83", reply, LoopbackServer::Trickle{100, 0} );
	LoopbackServer slowBody( "127.0.0.84", reply, LoopbackServer::Trickle{100, head.size()} );
	REQUIRE_LOOPBACK_SERVER( unanswered );
	REQUIRE_LOOPBACK_SERVER( slowHead );
	REQUIRE_LOOPBACK_SERVER( slowBody );
	struct Case
	{
		const char*			url;
		LoopbackServer*		server;
		const char*			message;
	} cases[] =
	{
		{"http://127.0.0.82/list", &unanswered, "Could not connect to host 127.0.0.82"},
		{"http://127.0.0.83/list", &slowHead, "Receive failed, error: 110"},	// ETIMEDOUT
		{"http://127.0.0.84/list", &slowBody, "Receive failed, error: 110"},
	};
	for ( const Case& c : cases )
	{
		const Clock::time_point start = Clock::now();
		EXPECT_EQ( c.message, messageOf([&c]
		{
			HttpFileInputStream in( c.url, "", 1500 );
			char buffer[400];
			while ( in.read( buffer, int(sizeof(buffer)) ) > 0 )
			{
			}
		}) ) << c.url;
		// 1.5 s, with a wide margin for a loaded machine
		EXPECT_LT( secondsSince(start), 20.0 ) << c.url;
		c.server->release();
		if ( c.server != &unanswered )
		{
			EXPECT_LT( c.server->sent(), reply.size() ) << c.url;
		}
	}
}

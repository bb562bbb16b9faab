// Time limits of the HTTP client: connecting gives up after
// InetSocket::CONNECT_TIME_LIMIT, and a time limit bounds the whole exchange
// (connection, head and body) however slowly the server answers.
#include <net/HttpFileInputStream.h>
#include <net/InetSocket.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>
#include "support/net/LoopbackServer.h"
#include <chrono>
#include <functional>
#include <string>

using net::HttpFileInputStream;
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

} // namespace

TEST( HttpTimeLimit, AnUnansweredConnectionGivesUpAtTheConnectionTimeLimit )
{
	// Left to the system, the connection attempt would be retried for about two minutes.
	LoopbackServer server( "127.0.0.81", LoopbackServer::Unanswered() );
	REQUIRE_LOOPBACK_SERVER( server );
	const Clock::time_point start = Clock::now();
	EXPECT_EQ( "Could not connect to host 127.0.0.81", messageOf([] { HttpFileInputStream in( "http://127.0.0.81/list", "" ); }) );
	const double seconds = secondsSince( start );
	EXPECT_GE( seconds, net::InetSocket::CONNECT_TIME_LIMIT / 1000.0 - 0.5 );
	EXPECT_LT( seconds, 60.0 );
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

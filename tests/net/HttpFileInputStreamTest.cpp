/*
 * Runs HttpFileInputStream against small local servers that send a fixed reply, and checks the
 * request sent, the parsed head and the body delivered. The constructor connects, sends the
 * request and reads the head, so connection and head errors come from there, while a body that is
 * cut short or malformed fails on reading. Static helpers such as parseHead and parseHost are also
 * tested without a connection. A few tests go below this class to the sockets, for sending to a
 * closed peer, unconnected use and the receive time-out.
 */
#include <net/HttpFileInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>
#include "support/net/LoopbackServer.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <thread>

using net::HttpFileInputStream;
using lang::String;
using nettest::LoopbackServer;

namespace
{

// The buffer's constructor reads the stream to its end, so an error in the body leaves this
// function as an exception.
std::string body( HttpFileInputStream& in )
{
	io::ByteArrayInputStream buffered( in );
	return std::string( buffered.data(), size_t(buffered.size()) );
}

} // namespace

TEST( HttpFileInputStream, RequestBytesAndBody )
{
	// Linux treats the whole 127 block as loopback, so every server in these tests can have an
	// address of its own.
	LoopbackServer server( "127.0.0.21", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello" );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.21:8080/games/list.json?x=1", "TestAgent/1.0" );
	EXPECT_EQ( 200, in.status() );
	EXPECT_EQ( 5, in.available() );
	EXPECT_EQ( "hello", body(in) );
	// Still 5 after the body was read: available() reports the declared length, not what is left.
	EXPECT_EQ( 5, in.available() );
	EXPECT_EQ( String(""), in.toString() );
	EXPECT_FALSE( in.seek( 0, io::InputStream::SEEKMODE_SET ) );
	// The request is compared byte for byte, so the order of the header lines is fixed too. The
	// port in the URL does not appear in the Host line.
	EXPECT_EQ( "GET /games/list.json?x=1 HTTP/1.1\r\nHost: 127.0.0.21\r\nAccept: */*\r\n"
		"User-Agent: TestAgent/1.0\r\nConnection: close\r\n\r\n", server.request() );
}

TEST( HttpFileInputStream, NoUserAgentAndNoScheme )
{
	LoopbackServer server( "127.0.0.22", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found" );
	REQUIRE_LOOPBACK_SERVER( server );
	// An empty agent leaves out the User-Agent line, and a URL may come without a scheme. A 404 is
	// no exception: status and body are there as usual.
	HttpFileInputStream in( "127.0.0.22/missing.txt", "" );
	EXPECT_EQ( 404, in.status() );
	EXPECT_EQ( "not found", body(in) );
	EXPECT_EQ( "GET /missing.txt HTTP/1.1\r\nHost: 127.0.0.22\r\nAccept: */*\r\nConnection: close\r\n\r\n", server.request() );
}

TEST( HttpFileInputStream, BodyWithoutLengthIsReadUntilClose )
{
	std::string payload( 2500, 'x' );
	// The length name in lower case is not taken as a declared length, so the body is all 2500
	// bytes up to the close and not just 3.
	LoopbackServer server( "127.0.0.23", "HTTP/1.1 200 OK\r\ncontent-length: 3\r\n\r\n" + payload );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.23/a", "" );
	EXPECT_EQ( -1, in.available() );
	EXPECT_EQ( payload, body(in) );
}

TEST( HttpFileInputStream, EarlyCloseGivesEmptyBody )
{
	LoopbackServer server( "127.0.0.24", "HTTP/1.1 503 Busy\r\nContent-Length: 0" );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.24/a", "" );
	EXPECT_EQ( 503, in.status() );
	// The reply ends without a line break after its length, yet the length is used. Being 0, it
	// leaves no bytes missing, so the read below gives 0 and does not throw.
	EXPECT_EQ( 0, in.available() );
	char buf[4];
	EXPECT_EQ( 0, in.read( buf, 4 ) );
}

TEST( HttpFileInputStream, WhereTheResponseEnds )
{
	// What a reader gets when the connection ends at each point of a
	// response: "status available body", or the exception's message. Only a
	// server that sends nothing at all fails at the head; a head cut short
	// gives what it holds.
	struct Case
	{
		const char*	address;
		const char*	reply;		// null: nothing listens
		// An empty body leaves the space before it in place, hence the texts that end in a space.
		const char*	expected;
	} cases[] =
	{
		// closed without a byte (after reading the request)
		{"127.0.0.61", "", "Connection to 127.0.0.61 closed before any response"},
		// a head cut short: one byte, a status line, a declared length of 0
		{"127.0.0.62", "H", "0 -1 "},
		{"127.0.0.63", "HTTP/1.1 200 OK\r\n", "200 -1 "},
		{"127.0.0.64", "HTTP/1.1 503 Busy\r\nContent-Length: 0", "503 0 "},
		// a body cut short
		{"127.0.0.65", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "Connection closed after 3 of 10 bytes from 127.0.0.65"},
		// a complete empty body, declared or ended by the close
		{"127.0.0.66", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "200 0 "},
		{"127.0.0.67", "HTTP/1.1 204 No Content\r\n\r\n", "204 -1 "},
		// a refused connection
		{"127.0.0.68", nullptr, "Could not connect to host 127.0.0.68"},
	};
	for ( const Case& c : cases )
	{
		// Lives for one round of the loop and, declared before the stream, outlasts it. It stays
		// null for the case in which nothing may listen.
		std::unique_ptr<LoopbackServer> server;
		if ( c.reply )
		{
			server.reset( new LoopbackServer( c.address, c.reply ) );
			REQUIRE_LOOPBACK_SERVER( *server );
		}
		std::string got;
		// The constructor and the reading of the body share one try block, so the message shows
		// the failure wherever it arises.
		try
		{
			HttpFileInputStream in( (std::string("http://") + c.address + "/a").c_str(), "" );
			const std::string content = body( in );
			got = std::to_string( in.status() ) + " " + std::to_string( in.available() ) + " " + content;
		}
		catch ( lang::Exception& e )
		{
			got = e.getMessage().format().c_str();
		}
		EXPECT_EQ( c.expected, got ) << c.address;
		if ( server )
		{
			// The whole request must have gone out even where the reply was empty or cut short.
			EXPECT_EQ( "GET /a HTTP/1.1\r\nHost: " + std::string(c.address) + "\r\nAccept: */*\r\nConnection: close\r\n\r\n",
				server->request() ) << c.address;
		}
	}
}

TEST( HttpFileInputStream, AbsurdContentLengthIsUnknown )
{
	// A negative number, one beyond 64 bits, one above the largest int, no number, and two that
	// fit an int but exceed the limit of 67108864, the last by just 1. All count as no length at
	// all.
	const char* heads[] = {"Content-Length: -5", "Content-Length: 99999999999999999999", "Content-Length: 2147483648",
		"Content-Length: abc", "Content-Length: 2000000000", "Content-Length: 67108865"};
	for ( const char* head : heads )
	{
		// Both start at 0, so the -1 below shows that parseHead stored it.
		int status = 0, length = 0;
		std::string text = std::string("HTTP/1.1 200 OK\r\n") + head + "\r\n\r\n";
		HttpFileInputStream::parseHead( text.data(), int(text.size()), &status, &length );
		EXPECT_EQ( 200, status );
		EXPECT_EQ( -1, length ) << head;
	}
	int status = 0, length = 0;
	// Exactly the limit is accepted; 45 is the length of the text.
	HttpFileInputStream::parseHead( "HTTP/1.1 200 OK\r\nContent-Length: 67108864\r\n\r\n", 45, &status, &length );
	EXPECT_EQ( 67108864, length );
	LoopbackServer server( "127.0.0.25", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nabc" );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.25/a", "" );
	EXPECT_EQ( -1, in.available() );
	// With the length unknown, the close ends the body normally; with the declared length in
	// force, these 3 bytes would be a body cut short.
	EXPECT_EQ( "abc", body(in) );
}

TEST( HttpFileInputStream, StatusMustBeDigits )
{
	int status = 0, length = 0;
	// A letter among the digits, too many digits, and a sign.
	const char* bad[] = {"HTTP/1.1 2x0 OK\r\n\r\n", "HTTP/1.1 20000 OK\r\n\r\n", "HTTP/1.1 -1 OK\r\n\r\n"};
	for ( const char* head : bad )
		EXPECT_THROW( HttpFileInputStream::parseHead( head, int(strlen(head)), &status, &length ), io::IOException ) << head;
	// A status line without any code is no error and gives 0, unlike a code that is not a number.
	HttpFileInputStream::parseHead( "HTTP/1.1\r\n\r\n", 12, &status, &length );
	EXPECT_EQ( 0, status );
	EXPECT_EQ( -1, length );
	// The text after the code may be missing.
	HttpFileInputStream::parseHead( "HTTP/1.0 301\r\nContent-Length: 12\r\n\r\n", 36, &status, &length );
	EXPECT_EQ( 301, status );
	EXPECT_EQ( 12, length );
}

TEST( HttpFileInputStream, OversizedHeadIsRefused )
{
	std::string reply = "HTTP/1.1 200 OK\r\n";
	// No blank line ever ends this head, so only the size limit of 65536 bytes can stop the
	// reading.
	while ( reply.size() < 70000 )
		reply += "X-Filler: 0123456789012345678901234567890123456789\r\n";
	LoopbackServer server( "127.0.0.26", reply );
	REQUIRE_LOOPBACK_SERVER( server );
	try
	{
		HttpFileInputStream in( "http://127.0.0.26/a", "" );
		// FAIL records the failure and returns from the test; it does not throw by default, so the
		// handler below does not see it.
		FAIL();
	}
	catch ( io::IOException& e )
	{
		EXPECT_EQ( String("Response head from 127.0.0.26 is longer than 65536 bytes"), e.getMessage().format() );
	}
}

TEST( HttpFileInputStream, RefusedConnection )
{
	try
	{
		// Nothing listens at this address.
		HttpFileInputStream in( "http://127.0.0.27/a", "" );
		FAIL();
	}
	catch ( lang::Exception& e )
	{
		EXPECT_EQ( String("Could not connect to host 127.0.0.27"), e.getMessage().format() );
	}
}

TEST( HttpFileInputStream, MissingPathIsReportedAfterConnecting )
{
	LoopbackServer server( "127.0.0.28", "" );
	REQUIRE_LOOPBACK_SERVER( server );
	try
	{
		HttpFileInputStream in( "http://127.0.0.28", "" );
		FAIL();
	}
	catch ( lang::Exception& e )
	{
		EXPECT_EQ( String("Missing filename in url http://127.0.0.28"), e.getMessage().format() );
	}
	// The server was reached but got no byte: the path is checked after connecting and before
	// sending.
	EXPECT_EQ( "", server.request() );
	// an unreachable host is reported before the missing path
	EXPECT_THROW( HttpFileInputStream( "http://127.0.0.29", "" ), lang::Exception );
}

TEST( HttpFileInputStream, HeaderInjectionIsRefused )
{
	// A line break in the URL or agent would end its line in the request, and what follows would
	// be sent as a header of its own. A space would split the request line.
	const char* urls[] = {"http://127.0.0.30/a\r\nX-Evil: 1", "http://127.0.0.30/a b", "http://127.0.0.30\n/a",
		"http://127.0.0.30/a\x7f"};
	for ( const char* url : urls )
		EXPECT_THROW( HttpFileInputStream( url, "" ), lang::Exception ) << url;
	EXPECT_THROW( HttpFileInputStream( "http://127.0.0.30/a", "agent\r\nX-Evil: 1" ), lang::Exception );
}

TEST( HttpFileInputStream, UrlParts )
{
	// The host comes without scheme and port, the path with its leading slash.
	EXPECT_EQ( String("example.org"), HttpFileInputStream::parseHost( "http://example.org:81/x/y.json" ) );
	EXPECT_EQ( String("/x/y.json"), HttpFileInputStream::parsePath( "http://example.org:81/x/y.json" ) );
	EXPECT_EQ( String("host"), HttpFileInputStream::parseHost( "host/file" ) );
	EXPECT_EQ( String("/file"), HttpFileInputStream::parsePath( "host/file" ) );
	EXPECT_EQ( String("host"), HttpFileInputStream::parseHost( "host" ) );
	// The slashes of the scheme do not count as the start of a path.
	EXPECT_THROW( HttpFileInputStream::parsePath( "http://host" ), lang::Exception );
}

TEST( InetSocket, SendToClosedPeerRaisesNoSignal )
{
	// with SIGPIPE at its default action a signal would end the process
	struct sigaction old, dfl = {};
	dfl.sa_handler = SIG_DFL;
	// The earlier action is kept in old and put back at the end, since the setting holds for the
	// whole process.
	sigaction( SIGPIPE, &dfl, &old );

	LoopbackServer server( "127.0.0.31", "HTTP/1.1 200 OK\r\n\r\n" );
	REQUIRE_LOOPBACK_SERVER( server );
	net::InetStream* stream = new net::InetStream( "127.0.0.31", 80 );
	lang::Ptr<net::InetStream> hold( stream );
	stream->send( "GET / HTTP/1.1\r\n\r\n", 18 );
	server.request();
	std::string big( 1 << 20, 'x' );
	bool failed = false;
	try
	{
		// The first sends can still succeed, because the system takes data into its buffers before
		// it learns that the peer is gone. Repeated sends of 1 MiB make sure the error comes up.
		for ( int i = 0 ; i < 20 ; ++i )
			stream->send( big.data(), int(big.size()) );
	}
	catch ( lang::Exception& )
	{
		failed = true;
	}
	EXPECT_TRUE( failed );
	sigaction( SIGPIPE, &old, 0 );
}

TEST( InetSocket, UnconnectedSocket )
{
	// Without a connection both directions must report an error as an exception.
	net::InetSocket s;
	char c;
	EXPECT_THROW( s.send( "x", 1 ), lang::Exception );
	EXPECT_THROW( s.recv( &c, 1 ), lang::Exception );
}

TEST( HttpFileInputStream, SilentServerTimesOut )
{
	// the one time-out case: the socket's 10 s receive time-out
	LoopbackServer server( "127.0.0.32", "HTTP/1.1 200 OK\r\n", true );
	REQUIRE_LOOPBACK_SERVER( server );
	try
	{
		// The reply stops after the status line without a blank line, so the constructor waits for
		// the rest of the head and the time-out ends it. This makes the test take about ten
		// seconds.
		HttpFileInputStream in( "http://127.0.0.32/slow", "" );
		FAIL();
	}
	catch ( lang::Exception& e )
	{
		// On Linux error 11 is EAGAIN, which recv reports when the receive time-out runs out.
		EXPECT_EQ( String("Receive failed, error: 11"), e.getMessage().format() );
	}
}

TEST( HttpFileInputStream, BodyCutShortIsAnError )
{
	// 30000 of 102400 declared bytes, then the server closes
	std::string part = std::string( 30000, 'b' );
	LoopbackServer server( "127.0.0.33", "HTTP/1.1 200 OK\r\nContent-Length: 102400\r\n\r\n" + part );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.33/big", "" );
	EXPECT_EQ( 102400, in.available() );
	try
	{
		// Reading to the end has to fail here; a buffer with 30000 bytes would pass for a complete
		// file.
		io::ByteArrayInputStream buffered( in );
		FAIL() << "read " << buffered.size() << " bytes";
	}
	catch ( io::IOException& e )
	{
		EXPECT_EQ( String("Connection closed after 30000 of 102400 bytes from 127.0.0.33"), e.getMessage().format() );
	}
	// and so it stays
	char buf[16];
	// A later read throws again and does not return 0, which a caller would take for a regular
	// end.
	EXPECT_THROW( in.read( buf, sizeof(buf) ), io::IOException );
}

TEST( HttpFileInputStream, BodyEndsAtContentLength )
{
	// bytes behind the declared length are not the body; reads in small pieces end there
	LoopbackServer server( "127.0.0.34", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789trailing junk" );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.34/a", "" );
	char buf[8];
	std::string got;
	// Ten is no multiple of three: after nine bytes a full read of 3 would take in two bytes of
	// the junk, so the last one must be cut to 1.
	for ( int n ; (n = in.read( buf, 3 )) > 0 ; )
		got.append( buf, size_t(n) );
	EXPECT_EQ( "0123456789", got );
	EXPECT_EQ( 0, in.read( buf, 8 ) );
	EXPECT_EQ( 10, in.available() );

	// a head cut off before its blank line that still declared a length
	LoopbackServer cut( "127.0.0.35", "HTTP/1.1 200 OK\r\nContent-Length: 5" );
	REQUIRE_LOOPBACK_SERVER( cut );
	HttpFileInputStream in2( "http://127.0.0.35/a", "" );
	EXPECT_EQ( 5, in2.available() );
	// None of the 5 declared bytes arrived, so the first read fails, unlike a head cut short with
	// a declared length of 0.
	EXPECT_THROW( in2.read( buf, 5 ), io::IOException );
}

TEST( HttpFileInputStream, ChunkedBodiesAreDecoded )
{
	// Two different letters, so that lost or swapped chunks change the text. The sizes 9c40 and
	// 7530 in the last case are 40000 and 30000.
	const std::string big = std::string( 40000, 'x' ) + std::string( 30000, 'y' );
	// Only the chunk framing is removed: with gzip listed before chunked, the bytes inside come
	// out as they were sent.
	struct Case { const char* head; std::string chunks; std::string body; } cases[] = {
		{"Transfer-Encoding: chunked", "5\r\nhello\r\n1A;name=value;x\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
			"helloabcdefghijklmnopqrstuvwxyz"},
		// names and codings in any case; a length beside it is ignored; trailers skipped
		{"transfer-encoding: Chunked\r\nContent-Length: 3", "a\r\n0123456789\r\n0\r\nX-Checksum: 1\r\nX-Other: 2\r\n\r\n",
			"0123456789"},
		{"Transfer-Encoding: gzip, chunked", "3 ; ext\r\nabc\r\n0\r\n\r\n", "abc"},
		// bare line feeds, and a connection that closes right after the last chunk
		{"Transfer-Encoding:chunked", "4\nwiki\n0\n", "wiki"},
		{"Transfer-Encoding: chunked", "0\r\n\r\n", ""},
		{"Transfer-Encoding: chunked", "9c40\r\n" + big.substr( 0, 40000 ) + "\r\n7530\r\n" + big.substr( 40000 ) + "\r\n0\r\n\r\n", big},
	};
	// 127.0.0.41 belongs to the game host's installed-games tests, 127.0.0.42 to the
	// demo game's games list (its autoplay data and the gameplay tests)
	int address = 44;
	for ( const Case& c : cases )
	{
		// The six cases take 44 to 49. The next address used in these tests is 61, so there is
		// only limited room for more cases.
		std::string host = "127.0.0." + std::to_string( address++ );
		LoopbackServer server( host.c_str(), std::string("HTTP/1.1 200 OK\r\n") + c.head + "\r\n\r\n" + c.chunks );
		REQUIRE_LOOPBACK_SERVER( server );
		HttpFileInputStream in( ("http://" + host + "/c").c_str(), "" );
		EXPECT_EQ( 200, in.status() );
		// Holds for the case with a Content-Length of 3 too: a chunked body has no known length in
		// advance.
		EXPECT_EQ( -1, in.available() ) << c.head;
		EXPECT_EQ( c.body, body(in) ) << c.head;
		char buf[4];
		EXPECT_EQ( 0, in.read( buf, 4 ) );
	}
}

TEST( HttpFileInputStream, MalformedChunkedBodyIsAnError )
{
	LoopbackServer server( "127.0.0.36", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nzz\r\n" );
	REQUIRE_LOOPBACK_SERVER( server );
	HttpFileInputStream in( "http://127.0.0.36/c", "" );
	try
	{
		// The head and the first chunk are correct, so the constructor succeeds and the bad size
		// zz shows only while reading.
		io::ByteArrayInputStream buffered( in );
		FAIL();
	}
	catch ( io::IOException& e )
	{
		EXPECT_EQ( String("Malformed chunk size in the HTTP response from 127.0.0.36"), e.getMessage().format() );
	}

	// Hex 100 announces 256 bytes, but only 11 follow before the close.
	LoopbackServer cut( "127.0.0.43", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\nonly a part" );
	REQUIRE_LOOPBACK_SERVER( cut );
	HttpFileInputStream in2( "http://127.0.0.43/c", "" );
	char buf[64];
	// The very first read throws and does not hand out the 11 bytes that came.
	EXPECT_THROW( in2.read( buf, 64 ), io::IOException );
}

TEST( HttpFileInputStream, ChunkedHeadDetection )
{
	// Chunked counts only as the last coding, and several such headers act as one list in their
	// order, so the final one decides. The name must start a header line: in the status line,
	// inside a value or behind a prefix it means nothing.
	struct Case { const char* head; bool chunked; } cases[] = {
		{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true},
		{"HTTP/1.1 200 OK\r\nTRANSFER-ENCODING:  CHUNKED  \r\n\r\n", true},
		{"HTTP/1.1 200 OK\r\nTransfer-Encoding: deflate,chunked\r\nContent-Length: 12\r\n\r\n", true},
		{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\nContent-Length: 12\r\n\r\n", false},
		{"HTTP/1.1 200 OK\r\nX-Transfer-Encoding: chunked\r\nContent-Length: 12\r\n\r\n", false},
		{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunkedx\r\n\r\n", false},
		{"HTTP/1.1 200 Transfer-Encoding: chunked\r\n\r\n", false},
		{"HTTP/1.1 200 OK\r\nX-Note: Transfer-Encoding: chunked\r\n\r\n", false},
		{"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n", true},
		{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\nContent-Length: 12\r\n\r\n", false},
	};
	for ( const Case& c : cases )
	{
		int status = 0, length = 0;
		// Starts with the opposite of the expected value, so a parseHead that leaves it unset
		// fails.
		bool chunked = !c.chunked;
		HttpFileInputStream::parseHead( c.head, int(strlen(c.head)), &status, &length, &chunked );
		EXPECT_EQ( 200, status ) << c.head;
		EXPECT_EQ( c.chunked, chunked ) << c.head;
		if ( c.chunked )
		{
			// Also where the head declares 12, as in the deflate case.
			EXPECT_EQ( -1, length ) << c.head;
		}
		else if ( strstr( c.head, "Content-Length: 12" ) )
		{
			// If the body is not chunked, the declared length stays in force.
			EXPECT_EQ( 12, length ) << c.head;
		}
	}
}

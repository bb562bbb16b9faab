// The game played end to end: the autoplay bundle's program runs as a child
// process on the test X display, plays level 1 by itself and quits after the
// result. Its save folder is emptied first; afterwards the settings and high
// scores must be encrypted with the variable key and tell what was played, a
// screenshot taken while the result showed must show the level, and the games
// check of autoplay.lua must have reached a loopback server (when the test may
// listen on its address).
#include "gameplay/GameplayRun.h"

#include <img/Image.h>
#include <io/FileFormat.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** The colour of the level's sky (the meadow theme's sky colour). */
const unsigned SKY = 0x92CCEEu;
/** The ttl of the loopback server's games list. */
const int TTL = 4321;

/**
 * The HTTP server of the games list on 127.0.0.42:80: answers every request
 * with the list and keeps the requests' texts. Listens only when it can.
 */
class GamesServer
{
public:
	GamesServer()
	{
		m_socket = ::socket( AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0 );
		if (m_socket < 0)
			return;
		const int on = 1;
		::setsockopt( m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on) );
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_port = htons( 80 );
		address.sin_addr.s_addr = htonl( 0x7F00002Au );
		if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
			::listen(m_socket, 4) != 0)
		{
			::close( m_socket );
			m_socket = -1;
			return;
		}
		m_thread = std::thread( [this] {serve();} );
	}

	~GamesServer()
	{
		m_stop = true;
		if (m_thread.joinable())
			m_thread.join();
		if (m_socket >= 0)
			::close( m_socket );
	}

	bool listening() const	{return m_socket >= 0;}

	std::string requests() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_requests;
	}

	static std::string body()
	{
		return "{\"ttl\": " + std::to_string(TTL) + ", \"gameCount\": 1, \"game_0\": {\"name\": \"Loopback Lander\"}}";
	}

private:
	int					m_socket = -1;
	std::atomic<bool>	m_stop{false};
	std::thread			m_thread;
	mutable std::mutex	m_mutex;
	std::string			m_requests;

	void serve()
	{
		while (!m_stop)
		{
			pollfd p = {m_socket, POLLIN, 0};
			if (::poll(&p, 1, 100) <= 0)
				continue;
			const int client = ::accept4( m_socket, nullptr, nullptr, SOCK_CLOEXEC );
			if (client < 0)
				continue;
			std::string request;
			const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
			while (request.find("\r\n\r\n") == std::string::npos && Clock::now() < until && !m_stop)
			{
				pollfd c = {client, POLLIN, 0};
				if (::poll(&c, 1, 100) <= 0)
					continue;
				char buffer[1024];
				const ssize_t n = ::recv( client, buffer, sizeof(buffer), 0 );
				if (n <= 0)
					break;
				request.append( buffer, static_cast<size_t>(n) );
			}
			{
				std::lock_guard<std::mutex> lock( m_mutex );
				m_requests += request;
			}
			const std::string text = body();
			const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
				std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
			::send( client, reply.data(), reply.size(), MSG_NOSIGNAL );
			::close( client );
		}
	}
};

TEST_F(Gameplay, AutoplayPlaysLevelOneSavesTheResultAndExits)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const fs::path& saveFolder = m_saveFolder;

	char pattern[] = "/tmp/ju-gameplay-XXXXXX";
	ASSERT_NE( nullptr, ::mkdtemp(pattern) );
	const fs::path work( pattern );
	const fs::path shot = work / "result.png";

	GamesServer server;
	bool shotTaken = false;
	const Ending ending = play( [&] (Child&)
	{
		std::this_thread::sleep_for( std::chrono::milliseconds(500) );
		testprocess::ChildProcess::Start start;
		start.program = JU_SCREENSHOT;
		start.arguments = {shot.string()};
		testprocess::ChildProcess screenshot( start );
		shotTaken = screenshot.failure().empty() && screenshot.wait() == 0;
		EXPECT_TRUE( shotTaken );
	} );
	const int status = ending.status;
	const std::string& output = ending.output;
	ASSERT_FALSE( ending.timedOut ) << "the game did not end in time; its output:\n" << output;
	ASSERT_TRUE( WIFEXITED(status) ) << "status " << status << "; output:\n" << output;
	EXPECT_EQ( 0, WEXITSTATUS(status) ) << output;
	EXPECT_EQ( std::string::npos, output.find("EXCEPTION:") ) << output;

	// The save files: encrypted whole blocks, not plain text.
	const std::string settingsFile = readFile( saveFolder / "settings.lua" );
	const std::string highscoresFile = readFile( saveFolder / "highscores.lua" );
	for (const std::string* file : {&settingsFile, &highscoresFile})
	{
		ASSERT_NE( "<missing>", *file );
		EXPECT_GT( file->size(), 0u );
		EXPECT_EQ( 0u, file->size() % 16 );
		EXPECT_EQ( std::string::npos, file->find("birdsLaunched") );
		EXPECT_EQ( std::string::npos, file->find("level1") );
	}
	const std::string settingsText = decrypted( settingsFile );
	const std::string highscoresText = decrypted( highscoresFile );
	ASSERT_NE( "<no decrypt>", settingsText );
	ASSERT_NE( "<no decrypt>", highscoresText );
	SaveText settings( settingsText ), highscores( highscoresText );
	ASSERT_TRUE( settings.table().isNumber("birdsLaunched") ) << settingsText;
	ASSERT_TRUE( settings.table().isNumber("blocksBroken") ) << settingsText;
	ASSERT_TRUE( settings.table().isNumber("lastScore") ) << settingsText;
	ASSERT_TRUE( highscores.table().isNumber("level1") ) << highscoresText;
	EXPECT_GE( settings.table().getNumber("birdsLaunched"), 1.f );
	EXPECT_GE( settings.table().getNumber("blocksBroken"), 1.f );
	EXPECT_GT( settings.table().getNumber("lastScore"), 0.f );
	EXPECT_EQ( settings.table().getNumber("lastScore"), highscores.table().getNumber("level1") );

	// The screenshot of the result: a picture of the level, not one colour.
	ASSERT_TRUE( shotTaken );
	{
		lang::Ptr<img::Image> picture = new img::Image( shot.string().c_str(), io::FILEFORMAT_UNKNOWN );
		std::set<unsigned> colours;
		const unsigned* pixels = picture->pixels();
		const int count = picture->width() * picture->height();
		for (int i = 0; i < count; ++i)
			colours.insert( pixels[i] & 0xFFFFFFu );
		EXPECT_GT( colours.size(), 16u );
		EXPECT_EQ( 1u, colours.count(SKY) ) << "no pixel of the sky's colour";
	}

	// The games check of autoplay.lua reached the loopback server.
	if (!server.listening())
		std::printf( "note: no loopback server on 127.0.0.42:80 (cannot listen there); the games check is not checked\n" );
	else
	{
		const std::string requests = server.requests();
		EXPECT_EQ( 0u, requests.rfind("GET /games.json HTTP/1.1\r\n", 0) ) << requests;
		ASSERT_TRUE( settings.table().isNumber("installedAppsTtl") ) << settingsText;
		EXPECT_EQ( float(TTL), settings.table().getNumber("installedAppsTtl") );
	}

	std::error_code ignored;
	fs::remove_all( work, ignored );
}

} // namespace

// Ending the game from outside with SIGTERM, as `timeout` and a desktop that
// logs out do. Sent to the game alone while the result shows, it ends the
// game as ESC does (the game's own quit request, which autoplay.lua makes
// a few seconds later): exit status 0, the save files written at shutdown,
// and the same output. Sent to the game and its X server at once, the X
// library ends the process when the display goes; the sound output is still
// playing then and must close its device in order, so that OpenAL neither
// aborts nor complains.
#include "gameplay/GameplayRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** An X server of the test's own (Xvfb on the first free display). */
class XServer
{
public:
	XServer()
	{
		int pipeFds[2];
		if (::pipe2(pipeFds, O_CLOEXEC) != 0)
			return;
		const std::string fd = std::to_string( pipeFds[1] );
		m_pid = ::fork();
		if (m_pid == 0)
		{
			::fcntl( pipeFds[1], F_SETFD, 0 ); // Xvfb writes its display number there
			::execlp( "Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
				"-screen", "0", "1280x1024x24", static_cast<char*>(nullptr) );
			::_exit( 127 );
		}
		::close( pipeFds[1] );
		std::string number;
		const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
		while (m_pid > 0 && Clock::now() < until && number.find('\n') == std::string::npos)
		{
			pollfd p = {pipeFds[0], POLLIN, 0};
			if (::poll(&p, 1, 100) <= 0)
				continue;
			char buffer[16];
			const ssize_t n = ::read( pipeFds[0], buffer, sizeof(buffer) );
			if (n <= 0)
				break;
			number.append( buffer, static_cast<size_t>(n) );
		}
		::close( pipeFds[0] );
		if (number.find('\n') != std::string::npos)
			m_display = ":" + number.substr( 0, number.find('\n') );
	}

	~XServer()
	{
		if (m_pid > 0)
		{
			::kill( m_pid, SIGTERM );
			int status;
			::waitpid( m_pid, &status, 0 );
		}
	}

	/** The display's name (":N"); empty when the server did not start. */
	const std::string&	display() const	{return m_display;}

	void signal( int number )
	{
		if (m_pid > 0)
			::kill( m_pid, number );
	}

private:
	pid_t		m_pid = -1;
	std::string	m_display;
};

/** The settings file as its Lua-table text. */
std::string settingsText( const fs::path& saveFolder )
{
	return decrypted( readFile(saveFolder / "settings.lua") );
}

TEST_F(Gameplay, SigtermEndsTheGameAsEscDoes)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const fs::path& saveFolder = m_saveFolder;

	const Ending byQuit = play( nullptr );
	ASSERT_FALSE( byQuit.timedOut ) << byQuit.output;
	ASSERT_TRUE( WIFEXITED(byQuit.status) ) << "status " << byQuit.status << "; output:\n" << byQuit.output;
	ASSERT_EQ( 0, WEXITSTATUS(byQuit.status) ) << byQuit.output;
	const std::string quitSettings = settingsText( saveFolder );
	// The play time is added to the settings at shutdown.
	ASSERT_TRUE( SaveText(quitSettings).table().isNumber("playSeconds") ) << quitSettings;

	const Ending byTerm = play( [] (Child& game) {game.signal( SIGTERM );} );
	ASSERT_FALSE( byTerm.timedOut ) << byTerm.output;
	ASSERT_TRUE( byTerm.sawResult );
	ASSERT_TRUE( WIFEXITED(byTerm.status) ) << "status " << byTerm.status << "; output:\n" << byTerm.output;
	EXPECT_EQ( 0, WEXITSTATUS(byTerm.status) ) << byTerm.output;
	EXPECT_EQ( byQuit.output, byTerm.output );
	EXPECT_NE( "<missing>", readFile(saveFolder / "highscores.lua") );
	const std::string termSettings = settingsText( saveFolder );
	SaveText settings( termSettings );
	EXPECT_TRUE( settings.table().isNumber("playSeconds") ) << termSettings;
	EXPECT_TRUE( settings.table().isNumber("lastScore") ) << termSettings;
}

TEST_F(Gameplay, SigtermToTheGameAndItsDisplay)
{
	XServer x;
	if (x.display().empty())
		GTEST_SKIP() << "no Xvfb";

	const Ending ending = play(
		[&x] (Child& game)
		{
			game.signal( SIGTERM );
			x.signal( SIGTERM );
		},
		{"DISPLAY=" + x.display()} );
	ASSERT_FALSE( ending.timedOut ) << ending.output;
	ASSERT_TRUE( ending.sawResult );
	// The X library's exit status (or 0 when the game finished first); no abort.
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("AL lib") ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("Assertion") ) << ending.output;
}

} // namespace

// Ending the game from outside with SIGTERM, as `timeout` and a desktop that
// logs out do. Sent to the game while the result shows, it ends the game as
// ESC does (the game's own quit request, which autoplay.lua makes a few
// seconds later): exit status 0, the settings saved at shutdown (with the
// play time), the sound device closed in order, and the same output as the
// game's own quit. So also when its X server goes at the same moment (as
// `timeout` stops xvfb-run), and when the server goes without a signal to
// the game: the X library would end the process at once (its message, exit
// status 1, nothing saved), and OpenAL would complain or abort when its
// device is left playing.
#include "gameplay/GameplayRun.h"
#include "support/process/XServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gameplaytest;
using testprocess::XServer;

/** The settings file as its Lua-table text. */
std::string settingsText( const fs::path& saveFolder )
{
	return decrypted( readFile(saveFolder / "settings.lua") );
}

/**
 * The game's own quit (what ESC asks for) on the display (empty: the test's),
 * the ending the others are held to: exit status 0 and the play time added
 * to the settings at shutdown.
 */
Ending quitReference( const fs::path& saveFolder, const std::string& display )
{
	const Ending byQuit = play( nullptr, display.empty() ? std::vector<std::string>() :
		std::vector<std::string>{"DISPLAY=" + display} );
	EXPECT_FALSE( byQuit.timedOut ) << byQuit.output;
	EXPECT_TRUE( WIFEXITED(byQuit.status) && WEXITSTATUS(byQuit.status) == 0 ) <<
		"status " << byQuit.status << "; output:\n" << byQuit.output;
	const std::string settings = settingsText( saveFolder );
	EXPECT_TRUE( SaveText(settings).table().isNumber("playSeconds") ) << settings;
	return byQuit;
}

/** Checks that the game, stopped at its result, ended as its own quit did. */
void expectEndedAsByQuit( const Ending& ending, const Ending& byQuit, const fs::path& saveFolder )
{
	ASSERT_FALSE( ending.timedOut ) << ending.output;
	ASSERT_TRUE( ending.sawResult );
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
	EXPECT_EQ( 0, WEXITSTATUS(ending.status) ) << ending.output;
	EXPECT_EQ( byQuit.output, ending.output );
	EXPECT_NE( "<missing>", readFile(saveFolder / "highscores.lua") );
	const std::string termSettings = settingsText( saveFolder );
	SaveText settings( termSettings );
	EXPECT_TRUE( settings.table().isNumber("playSeconds") ) << termSettings;
	EXPECT_TRUE( settings.table().isNumber("lastScore") ) << termSettings;
}

TEST_F(Gameplay, SigtermEndsTheGameAsEscDoes)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const Ending byQuit = quitReference( m_saveFolder, "" );
	ASSERT_FALSE( HasFailure() );

	const Ending byTerm = play( [] (Child& game) {game.signal( SIGTERM );} );
	expectEndedAsByQuit( byTerm, byQuit, m_saveFolder );
}

/**
 * The game on an X server of its own: stopped at its result by stop, it
 * ends as its own quit did on another server.
 */
void expectEndedAsByQuitOnItsOwnServer( const fs::path& saveFolder,
	const std::function<void(Child& game, XServer& server)>& stop )
{
	Ending byQuit;
	{
		XServer x;
		if (x.display().empty())
			GTEST_SKIP() << "no Xvfb";
		byQuit = quitReference( saveFolder, x.display() );
		ASSERT_FALSE( ::testing::Test::HasFailure() );
	}
	XServer x;
	ASSERT_FALSE( x.display().empty() );
	const Ending ending = play( [&] (Child& game) {stop( game, x );}, {"DISPLAY=" + x.display()} );
	expectEndedAsByQuit( ending, byQuit, saveFolder );
}

TEST_F(Gameplay, SigtermToTheGameAndItsDisplay)
{
	expectEndedAsByQuitOnItsOwnServer( m_saveFolder, [] (Child& game, XServer& server)
	{
		game.signal( SIGTERM );
		server.signal( SIGTERM );
	} );
}

TEST_F(Gameplay, ItsDisplayGoingEndsTheGameAsEscDoes)
{
	expectEndedAsByQuitOnItsOwnServer( m_saveFolder, [] (Child&, XServer& server) {server.signal( SIGTERM );} );
}

} // namespace

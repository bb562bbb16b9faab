// Ending the game from outside with SIGTERM, as `timeout`, a service manager
// and a desktop that logs out do. Sent to the game while the result shows, it
// ends the game as ESC does (the game's own quit request, which autoplay.lua
// makes a few seconds later): exit status 0, the settings saved at shutdown
// (with the play time), the sound device closed in order, and the same output
// as the game's own quit. So also when its X server goes at the same moment
// (as `timeout` stops xvfb-run), and when the server goes without a signal to
// the game: the X library would end the process at once (its message, exit
// status 1, nothing saved), and OpenAL would complain or abort when its
// device is left playing. At any moment of its start, from the start of its
// libraries on, it ends at once and quietly, with the status that SIGTERM
// gives later; while it ends, the ending goes on as it was.
#include "gameplay/GameplayRun.h"
#include "support/process/XServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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

/** Where a run of the game is when it gets SIGTERM: at the given delay after it reached that moment. */
enum class Moment
{
	/**
	 * Its libraries start: a library preloaded into it sends the signal from
	 * its constructor (no delay; the test sends nothing).
	 */
	LIBRARIES_START,
	/** The program catches SIGTERM: its first code, before its libraries' constructors. */
	STARTS,
	/** Its window shows: it launched. */
	RUNS,
	/** It was asked to close its window, which ends it. */
	ENDS,
	/** Its window is gone: the end of its end. */
	WINDOW_GONE,
};

struct SignalTime
{
	Moment	moment;
	int		delayMs;
};

/** What a run of the game that got SIGTERM showed. */
struct SignalledRun
{
	bool		reached = false;
	bool		ended = false;
	std::chrono::milliseconds	endedAfter{0};
	bool		alertShown = false;
	int			status = -1;
	std::string	output;
};

/**
 * How long the game may take to end after SIGTERM. The launch looks for the
 * request between its steps, but a step under way ends first: the window's
 * creation (the OpenGL driver loads) or the game's load, about a third of a
 * second each in the Release build, a second or more each in the
 * sanitizers' build on two cores that other work keeps busy (the longest
 * measured there: 0.7 s from the signal to the end, and over a second while
 * a build ran on the same cores); then the end itself. Five seconds keep
 * such a run from failing, and still tell a game that the request ended
 * from one that went on running.
 */
const std::chrono::seconds PROMPTLY( 5 );
/** How long it may take to reach a moment (it starts within seconds; the sanitizers slow it). */
const std::chrono::seconds REACH_LIMIT( 60 );

/** The game's window title. */
const char* const GAME_WINDOW = "Pelzor";
const char* const LAUNCH_ALERT = "Error while initializing";

/** Whether the run has reached the moment (polled). */
bool reached( Moment moment, Child& game, const std::string& display )
{
	switch (moment)
	{
	case Moment::LIBRARIES_START:
		return true;
	case Moment::STARTS:
		return catchesSignal( game.pid(), JU_GAME_PROGRAM, SIGTERM );
	case Moment::RUNS:
	case Moment::ENDS:
		return windowTitled( display, GAME_WINDOW, true );
	case Moment::WINDOW_GONE:
		return !windowTitled( display, GAME_WINDOW );
	}
	return false;
}

/** Runs the game on an X server of its own and sends it SIGTERM at the time. */
SignalledRun signalAt( const SignalTime& time )
{
	using Clock = std::chrono::steady_clock;
	SignalledRun result;
	// The preloaded library comes first, before the sanitizer's run time.
	const bool preloaded = time.moment == Moment::LIBRARIES_START;
	OwnServerRun run( JU_GAME_PROGRAM, preloaded ? std::vector<std::string>{"LD_PRELOAD=" JU_TERMINATION_AT_LOAD,
		"ASAN_OPTIONS=verify_asan_link_order=0"} : std::vector<std::string>() );
	if (!run.started())
		return result;
	Child& game = *run.game;
	const std::string display = run.server.display();
	const Clock::time_point until = Clock::now() + REACH_LIMIT;
	// The moment is observed, not guessed from a delay: the program catches
	// SIGTERM before its libraries start, so the poll must be quick.
	const Moment first = time.moment == Moment::STARTS || preloaded ? time.moment : Moment::RUNS;
	while (!reached(first, game, display) && !game.exited() && Clock::now() < until)
		std::this_thread::sleep_for( std::chrono::microseconds(first == Moment::STARTS ? 200 : 20000) );
	if (time.moment == Moment::ENDS || time.moment == Moment::WINDOW_GONE)
	{
		closeWindowsTitled( display, GAME_WINDOW );
		while (time.moment == Moment::WINDOW_GONE && !reached(time.moment, game, display) && !game.exited() &&
			Clock::now() < until)
			std::this_thread::sleep_for( std::chrono::milliseconds(2) );
	}
	result.reached = preloaded || (!game.exited() && Clock::now() < until);
	if (!result.reached)
	{
		endsBy( game, Clock::now() + REACH_LIMIT );
		result.output = game.output();
		return result;
	}
	std::this_thread::sleep_for( std::chrono::milliseconds(time.delayMs) );
	if (!preloaded)
		game.signal( SIGTERM );
	const Clock::time_point sent = Clock::now();
	// Sent at a moment the test does not see: the rest of its start may take as long as a start.
	const std::chrono::steady_clock::duration limit = preloaded ? REACH_LIMIT : PROMPTLY;
	while (!game.exited() && Clock::now() - sent <= limit)
	{
		result.alertShown = result.alertShown || windowTitled( display, LAUNCH_ALERT );
		std::this_thread::sleep_for( std::chrono::milliseconds(10) );
	}
	result.endedAfter = std::chrono::duration_cast<std::chrono::milliseconds>( Clock::now() - sent );
	result.ended = game.exited();
	result.alertShown = result.alertShown || windowTitled( display, LAUNCH_ALERT );
	if (result.ended)
		result.status = game.status();
	result.output = game.output();
	return result;
}

TEST_F(Gameplay, SigtermAtAnyMomentOfTheStartOrTheEndEndsTheGameQuietly)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The game's own program (it shows alerts, which would wait), with its own
	// save folder in the private data folder.
	const fs::path folder = fs::path( platform::SdlPlatform::userDataFolder().c_str() ) / JU_GAME_IDENTIFIER;
	const bool existed = fs::exists( folder );

	// SIGTERM once the game runs: the status that a SIGTERM gives, and what
	// the game writes meanwhile.
	const SignalledRun later = signalAt( {Moment::RUNS, 500} );
	ASSERT_TRUE( later.reached ) << "the game did not show its window; output:\n" << later.output;
	ASSERT_TRUE( later.ended ) << "SIGTERM did not end the running game; output:\n" << later.output;
	ASSERT_TRUE( WIFEXITED(later.status) ) << later.status;
	EXPECT_EQ( 0, WEXITSTATUS(later.status) );
	EXPECT_EQ( std::string::npos, later.output.find("rror") ) << later.output;

	// Along the start, from its libraries' start and the program's first
	// step until the game runs (about half a second, a second on the
	// sanitizers' build), and along the end that closing its window starts.
	const SignalTime times[] =
	{
		{Moment::LIBRARIES_START, 0},
		{Moment::STARTS, 0}, {Moment::STARTS, 5}, {Moment::STARTS, 20}, {Moment::STARTS, 50},
		{Moment::STARTS, 100}, {Moment::STARTS, 150}, {Moment::STARTS, 200}, {Moment::STARTS, 300},
		{Moment::STARTS, 400}, {Moment::STARTS, 600}, {Moment::STARTS, 800}, {Moment::STARTS, 1000},
		{Moment::RUNS, 0},
		{Moment::ENDS, 0}, {Moment::ENDS, 20}, {Moment::ENDS, 100}, {Moment::ENDS, 300},
		{Moment::WINDOW_GONE, 0},
	};
	for (const SignalTime& time : times)
	{
		SCOPED_TRACE( "moment " + std::to_string(int(time.moment)) + " + " + std::to_string(time.delayMs) + " ms" );
		const SignalledRun run = signalAt( time );
		if (!run.reached && time.moment == Moment::WINDOW_GONE)
			continue; // ended before the test saw its window go: nothing to signal
		ASSERT_TRUE( run.reached ) << "it ended before the moment; output:\n" << run.output;
		EXPECT_TRUE( run.ended ) << "still running " << run.endedAfter.count() << " ms after SIGTERM; output:\n" <<
			run.output;
		EXPECT_FALSE( run.alertShown ) << "an alert showed; output:\n" << run.output;
		EXPECT_EQ( later.status, run.status ) << "output:\n" << run.output;
		// Nothing that a SIGTERM once it runs does not write too (a start cut
		// short writes less).
		std::istringstream lines( run.output );
		for (std::string line; std::getline(lines, line);)
			EXPECT_NE( std::string::npos, later.output.find(line + "\n") ) << "it wrote \"" << line << "\"";
	}
	if (!existed)
		fs::remove_all( folder );
}

} // namespace

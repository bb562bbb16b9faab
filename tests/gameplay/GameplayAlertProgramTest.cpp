// The game's error alert with a box program that is not its own: the game's
// program alone in a folder of its own (no data folder beside it, so that its
// launch fails with "Error while initializing"), and a stand-in for the box's
// program (a shell script, `ju-alert-box`) beside it. A box that never
// answers (it hangs, reads its request and sleeps, or ignores SIGTERM too)
// does not keep a termination signal from ending the game, with the error's
// status, and its process does not outlive the game; a box that ends without
// an answer leaves the game's one line about the error and its status.
#include "gameplay/GameplayRun.h"
#include "support/process/ProgramCopy.h"
#include "support/process/SystemCallFilter.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;
using testprocess::ProcessHandle;
using testprocess::ProgramCopy;

/** How long the game may take to start and fail its launch (the sanitizers' build, on busy cores). */
const std::chrono::seconds PROMPT( 60 );
/**
 * How long the game may take to end after the signal: the box's program
 * gets half a second to heed SIGTERM, and the game then ends as at any
 * signal (a second or two for the sanitizers' build on busy cores). A game
 * that waits for a box that never answers never ends.
 */
const std::chrono::seconds ENDS_WITHIN( 20 );

/** The game's line about its launch's failure: its data folder is not there. */
const char LAUNCH_ERROR[] = "Error while initializing: Failed to open ";

/** The box's program, beside the game's. */
const char BOX[] = "ju-alert-box";

/**
 * The game's program alone in a folder of its own, with the box's program
 * given (a shell script of the lines; empty: the game's own box's program).
 */
void useBox( const testprocess::ProgramCopy& alone, const std::string& lines )
{
	if (lines.empty())
		alone.copy( fs::path(JU_GAME_PROGRAM).parent_path() / BOX, BOX );
	else
		alone.script( BOX, lines );
}

/** The game's own box once it shows, its process stopped (SIGSTOP) as a debugger or a job control would; 0 where it does not show. */
pid_t realBoxStopped( Child& game, const std::string& display )
{
	const Clock::time_point until = Clock::now() + PROMPT;
	while (!windowTitled(display, "Error while initializing", true) && !game.exited() && Clock::now() < until)
		std::this_thread::sleep_for( std::chrono::milliseconds(50) );
	const std::vector<pid_t> below = descendants( game.pid() );
	if (below.empty() || !windowTitled(display, "Error while initializing", true))
		return 0;
	// The first below the game is its box's; SDL's child of it shows the window.
	::kill( below[0], SIGSTOP );
	return below[0];
}

TEST_F(Gameplay, ATerminationSignalEndsTheGameWhateverItsBoxsProgramDoes)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	struct Case
	{
		const char*				what;
		/** The stand-in; empty: the game's own box, stopped. */
		const char*				box;
		std::function<bool()>	inChild;
	};
	const Case cases[] =
	{
		{"a box that hangs", testprocess::STAND_IN_HANGS, nullptr},
		{"a box that reads its request, then sleeps", testprocess::STAND_IN_READS_THEN_SLEEPS, nullptr},
		{"a box that ignores SIGTERM", testprocess::STAND_IN_IGNORES_TERM, nullptr},
		{"a box that hangs, on a system without pidfds", testprocess::STAND_IN_HANGS,
			[] {return testprocess::failSystemCall( SYS_pidfd_open, ENOSYS );}},
		// Kept as it was.
		{"the game's own box, stopped", "", nullptr},
	};
	const ProgramCopy alone( JU_GAME_PROGRAM, "/tmp/ju-alert-stand-in-XXXXXX" );
	ASSERT_FALSE( alone.program().empty() );
	// A case that fails goes no further; the next one runs all the same.
	const auto signalWhileTheBoxWaits = [&alone] (const Case& c)
	{
		useBox( alone, c.box );
		OwnServerRun run( alone.program().string(), {}, c.inChild );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const pid_t box = *c.box ? alone.waiting( BOX, [&game] {return game.exited();}, Clock::now() + PROMPT ) :
			realBoxStopped( game, run.server.display() );
		ASSERT_GT( box, 0 ) << "no box waits; status " << game.status() << ", output:\n" << game.output();
		// The game's child, not reaped while the game waits for it: the id is the box's.
		ProcessHandle boxProcess( box );
		ASSERT_TRUE( boxProcess.valid() );
		game.signal( SIGTERM );
		const Clock::time_point signalled = Clock::now();
		ASSERT_TRUE( endsBy(game, signalled + ENDS_WITHIN) ) << "the signal did not end it; output:\n" <<
			game.output();
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
		EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
		EXPECT_TRUE( boxProcess.ended() ) << "the box outlived the game";
		EXPECT_EQ( 1u, occurrences(game.output(), LAUNCH_ERROR) ) << game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), "Error while initializing") ) << game.output();
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.what );
		signalWhileTheBoxWaits( c );
	}
}

TEST_F(Gameplay, ABoxThatEndsWithoutAnAnswerLeavesTheGamesLineAndItsStatus)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The loader's status (a library missing), the shell's (not
	// executable), the highest, not shown, none, the close button's, the
	// only button's, and a crash: the game ends by itself each time, with
	// its one line about the error and the error's status.
	const std::string statuses[] = {"127", "126", "255", "1", "0", "100", "101"};
	std::vector<std::string> boxes;
	for (const std::string& status : statuses)
		boxes.push_back( "exit " + status );
	boxes.push_back( "ulimit -c 0; kill -SEGV $$" );
	const ProgramCopy alone( JU_GAME_PROGRAM, "/tmp/ju-alert-stand-in-XXXXXX" );
	ASSERT_FALSE( alone.program().empty() );
	for (const std::string& box : boxes)
	{
		SCOPED_TRACE( box );
		useBox( alone, box );
		OwnServerRun run( alone.program().string() );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "it waits; output:\n" << game.output();
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
		EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
		EXPECT_EQ( 1u, occurrences(game.output(), LAUNCH_ERROR) ) << game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), "Error while initializing") ) << game.output();
	}
}

} // namespace

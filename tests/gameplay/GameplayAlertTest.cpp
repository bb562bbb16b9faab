// The game's error alerts where nobody answers them. The autoplay program,
// which nobody plays, ends at once on an error with the alert on standard
// error; the game itself shows its alert, and a termination signal (a
// logout, `timeout`, an interrupt, a terminal that went) ends it while the
// alert shows, with the error's status: also on a system that cannot name a
// process by a descriptor (pidfd), and where the game has few descriptors
// or processes left (it then shows no alert that a signal could not close,
// and ends with the alert on standard error; with no thread left to make it
// says which thread could not start, and why). The alert never outlives the
// game.
// The error of these runs: a second copy refused while another one holds
// the save folder.
#include "gameplay/GameplayRun.h"
#include "support/process/OrdinaryUser.h"
#include "support/process/SystemCallFilter.h"
#include "support/process/XServer.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** How long a refused copy may take to start and end (it ends at its launch). */
const std::chrono::seconds PROMPT( 60 );

/** The line that the refused copy writes, once. */
std::string refusal( const fs::path& folder )
{
	return "Error while initializing: The game is already running: another copy uses the save folder " +
		folder.string() + ". Only one copy can run at a time.\n";
}

size_t occurrences( const std::string& text, const std::string& part )
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		++count;
	return count;
}

TEST_F(Gameplay, TheAutoplayProgramRefusedBesideAnotherCopyEndsAtOnceSayingWhy)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	FolderLockHeld other( m_saveFolder );
	ASSERT_TRUE( other.held() );
	OwnServerRun run( JU_GAME_AUTOPLAY_PROGRAM );
	ASSERT_TRUE( run.started() );
	Child& game = *run.game;
	ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "it waits for an answer nobody gives; output:\n" <<
		game.output();
	ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
	EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
	EXPECT_EQ( 1u, occurrences(game.output(), refusal(m_saveFolder)) ) << game.output();
}

/**
 * The game (not the autoplay program) refused beside another copy, on an X
 * server of its own, with inChild as its step before the program (see
 * Child) and the variables set over the test's environment: once its
 * alert shows, or once it ended without one, then runs with the game, the
 * server's display and whether the alert showed. The
 * game's own save folder in the private data folder is held, not touched,
 * and removed afterwards when the run made it.
 */
void refusedGame( const std::function<bool()>& inChild,
	const std::function<void(Child& game, const std::string& display, bool shows)>& then,
	const std::vector<std::string>& variables = {} )
{
	const fs::path folder = fs::path( platform::SdlPlatform::userDataFolder().c_str() ) / JU_GAME_IDENTIFIER;
	const bool existed = fs::exists( folder );
	fs::create_directories( folder );
	{
		FolderLockHeld other( folder );
		ASSERT_TRUE( other.held() );
		OwnServerRun run( JU_GAME_PROGRAM, variables, inChild );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const std::string display = run.server.display();
		const Clock::time_point until = Clock::now() + PROMPT;
		bool shows = false;
		while (!shows && !game.exited() && Clock::now() < until)
		{
			shows = windowTitled( display, "Error while initializing" );
			if (!shows)
				std::this_thread::sleep_for( std::chrono::milliseconds(100) );
		}
		ASSERT_TRUE( shows || game.exited() ) << "neither an alert nor an end; output:\n" << game.output();
		if (shows)
		{
			EXPECT_EQ( 1u, occurrences(game.output(), refusal(folder)) ) << game.output();
		}
		then( game, display, shows );
	}
	if (!existed)
		fs::remove_all( folder );
}

/** refusedGame whose alert shows: whileShown runs then. */
void whileTheRefusalShows( const std::function<void(Child& game, const std::string& display)>& whileShown,
	const std::function<bool()>& inChild = nullptr, const std::vector<std::string>& variables = {} )
{
	refusedGame( inChild, [&] (Child& game, const std::string& display, bool shows)
	{
		ASSERT_TRUE( shows ) << "the alert did not show (its font is Debian's xfonts-base); output:\n" <<
			game.output();
		whileShown( game, display );
	}, variables );
}

/** Sends the game the signal and checks that it ends, with the error's status, and that its alert goes with it. */
void expectEndedWithItsAlertBy( Child& game, const std::string& display, int signal )
{
	game.signal( signal );
	ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "the signal did not end it; output:\n" << game.output();
	ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
	EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
	EXPECT_FALSE( windowTitled(display, "Error while initializing") ) << "the alert outlived the game";
}

/**
 * Where what closes the alert may not be had: the game either shows its
 * alert, which a termination signal ends with the game, or ends with the
 * error at once, the alert on standard error (once: the log's line).
 */
void expectAnAlertThatEndsOrNone( Child& game, const std::string& display, bool shows )
{
	if (shows)
	{
		expectEndedWithItsAlertBy( game, display, SIGTERM );
		return;
	}
	ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status() << "; output:\n" << game.output();
	EXPECT_EQ( 1, WEXITSTATUS(game.status()) ) << game.output();
	const fs::path folder = fs::path( platform::SdlPlatform::userDataFolder().c_str() ) / JU_GAME_IDENTIFIER;
	EXPECT_EQ( 1u, occurrences(game.output(), refusal(folder)) ) << game.output();
}

TEST_F(Gameplay, ATerminationSignalEndsTheGameAndItsAlertWhileTheAlertShows)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// A logout or `timeout` (SIGTERM), an interrupt from the terminal (SIGINT),
	// a terminal or session that went (SIGHUP): each closes the alert, whose
	// process ends, and the game ends with the error's status.
	for (int signal : {SIGTERM, SIGINT, SIGHUP})
	{
		SCOPED_TRACE( strsignal(signal) );
		whileTheRefusalShows( [signal] (Child& game, const std::string& display)
		{
			expectEndedWithItsAlertBy( game, display, signal );
		} );
	}
}

TEST_F(Gameplay, ATerminationSignalEndsTheAlertAlsoWithoutPidfds)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// A kernel before 5.3, or a sandbox whose filter refuses the call: a
	// process cannot be named by a descriptor there.
	whileTheRefusalShows( [] (Child& game, const std::string& display)
	{
		expectEndedWithItsAlertBy( game, display, SIGTERM );
	}, [] {return testprocess::failSystemCall( SYS_pidfd_open, ENOSYS );} );
}

TEST_F(Gameplay, AGameShortOfDescriptorsShowsNoAlertThatASignalCannotClose)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// What the game holds while its alert shows, with the descriptors it is
	// given; then limits at which that just fits (what the alert needs on
	// the way, a pipe of SDL's too, may not) and one more. At each the game
	// either shows its alert, which a termination signal ends with the
	// game, or ends with the error at once, the alert on standard error.
	int highest = -1;
	whileTheRefusalShows( [&highest] (Child& game, const std::string& display)
	{
		highest = highestDescriptor( game.pid() );
		expectEndedWithItsAlertBy( game, display, SIGTERM );
	}, &onlyStandardDescriptors );
	ASSERT_GE( highest, 2 );
	for (int limit : {highest + 1, highest + 2})
	{
		SCOPED_TRACE( "descriptors below " + std::to_string(limit) );
		refusedGame( [limit]
		{
			const struct rlimit descriptors = {rlim_t(limit), rlim_t(limit)};
			return onlyStandardDescriptors() && ::setrlimit( RLIMIT_NOFILE, &descriptors ) == 0;
		}, &expectAnAlertThatEndsOrNone );
	}
}

/** The variables of the runs short of processes: the software renderer makes no threads of its own. */
const std::vector<std::string> NO_RENDERER_THREADS = {"LP_NUM_THREADS=0"};

/**
 * A step before the game (see Child): it runs as a user of its own, to
 * whom the private data folder and the program's save folder there (the
 * game's, or the one of identifier) are handed, with at most tasks
 * processes and threads of that user (RLIMIT_NPROC; 0: no limit). False
 * when there is no such user (the tests do not run as root).
 */
std::function<bool()> asAUserOfItsOwn( rlim_t tasks, const char* identifier = JU_GAME_IDENTIFIER )
{
	const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
	const std::string home = platform::SdlPlatform::userDataFolder().c_str();
	const std::string folder = (fs::path( home ) / identifier).string();
	return [user, home, folder, tasks]
	{
		const struct rlimit limit = {tasks, tasks};
		return user.found && ::chown( home.c_str(), user.uid, user.gid ) == 0 &&
			::chown( folder.c_str(), user.uid, user.gid ) == 0 &&
			(tasks == 0 || ::setrlimit( RLIMIT_NPROC, &limit ) == 0) && user.become();
	};
}

/** The tasks (threads) of process pid (/proc/<pid>/task); -1 when they cannot be read. */
int taskCount( pid_t pid )
{
	std::error_code error;
	const fs::directory_iterator tasks( fs::path("/proc") / std::to_string(pid) / "task", error );
	return error ? -1 : int( std::distance(tasks, fs::directory_iterator()) );
}

TEST_F(Gameplay, AGameShortOfProcessesShowsNoAlertThatASignalCannotClose)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	if (!testprocess::OrdinaryUser::ofItsOwn().found)
		GTEST_SKIP() << "no user of its own to limit (the tests do not run as root)";
	// The game's own tasks while its alert shows, run as a user of its own
	// (each run has one: the limit counts every task of the user); then
	// limits at which the alert's process cannot be made, and at which it
	// can but SDL's own child of it cannot. At each the game either shows
	// its alert, which a termination signal ends with the game, or ends
	// with the error at once, the alert on standard error.
	int tasks = -1;
	whileTheRefusalShows( [&tasks] (Child& game, const std::string& display)
	{
		tasks = taskCount( game.pid() );
		expectEndedWithItsAlertBy( game, display, SIGTERM );
	}, asAUserOfItsOwn(0), NO_RENDERER_THREADS );
	ASSERT_GE( tasks, 1 );
	for (int limit : {tasks, tasks + 1})
	{
		SCOPED_TRACE( "tasks at most " + std::to_string(limit) );
		refusedGame( asAUserOfItsOwn(rlim_t(limit)), &expectAnAlertThatEndsOrNone, NO_RENDERER_THREADS );
	}
}

TEST_F(Gameplay, AGameThatCannotMakeAThreadSaysSo)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	if (!testprocess::OrdinaryUser::ofItsOwn().found)
		GTEST_SKIP() << "no user of its own to limit (the tests do not run as root)";
	refusedGame( asAUserOfItsOwn(1), [] (Child& game, const std::string&, bool shows)
	{
		ASSERT_FALSE( shows );
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status() << "; output:\n" << game.output();
		EXPECT_EQ( 1, WEXITSTATUS(game.status()) ) << game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), std::string("Error while initializing: Could not start the "
			"display link's thread: ") + std::strerror(EAGAIN) + "\n") ) << game.output();
	}, NO_RENDERER_THREADS );
}

TEST_F(Gameplay, EachThreadThatCannotStartIsNamedWithTheSystemsReason)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	if (!testprocess::OrdinaryUser::ofItsOwn().found)
		GTEST_SKIP() << "no user of its own to limit (the tests do not run as root)";
	// The autoplay program as a user of its own with at most so many tasks,
	// the software renderer making no threads: the threads of its start are
	// refused in turn. The display link's refusal ends the launch; OpenAL's
	// (the context mixes on a thread of its own) leaves the game playing
	// without sound, on a device that is there; the sound output's refill
	// thread's ends the game as its sound starts. Each line names the thread
	// and the system's reason, once.
	struct Case
	{
		rlim_t		tasks;
		const char*	line;
		bool		playsOn;
	};
	const Case cases[] =
	{
		{1, "Error while initializing: Could not start the display link's thread: ", false},
		{2, "playing without sound: OpenAL could not start a thread: ", true},
		{3, "Error!: Could not start the sound output's refill thread: ", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( "tasks at most " + std::to_string(c.tasks) );
		const std::string line = c.line + std::string( std::strerror(EAGAIN) ) + "\n";
		OwnServerRun run( JU_GAME_AUTOPLAY_PROGRAM, NO_RENDERER_THREADS,
			asAUserOfItsOwn(c.tasks, JU_GAME_AUTOPLAY_IDENTIFIER) );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const Clock::time_point until = Clock::now() + PROMPT;
		while (game.output().find(line) == std::string::npos && !game.exited() && Clock::now() < until)
			std::this_thread::sleep_for( std::chrono::milliseconds(20) );
		if (c.playsOn)
		{
			EXPECT_FALSE( game.exited() ) << "status " << game.status() << "; output:\n" << game.output();
			game.signal( SIGTERM );
		}
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << game.output();
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status() << "; output:\n" << game.output();
		EXPECT_EQ( c.playsOn ? 0 : 1, WEXITSTATUS(game.status()) ) << game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), line) ) << game.output();
		EXPECT_EQ( 0u, occurrences(game.output(), "no sound device") ) << game.output();
		EXPECT_EQ( 0u, occurrences(game.output(), "Creating thread failed") ) << game.output();
	}
}

TEST_F(Gameplay, TheAlertGoesWithTheGameHoweverTheGameEnds)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// Killed, the game cannot close its alert itself: the alert's process
	// ends with it all the same.
	whileTheRefusalShows( [] (Child& game, const std::string& display)
	{
		game.signal( SIGKILL );
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) );
		const Clock::time_point until = Clock::now() + PROMPT;
		bool shows = true;
		while (shows && Clock::now() < until)
		{
			shows = windowTitled( display, "Error while initializing" );
			if (shows)
				std::this_thread::sleep_for( std::chrono::milliseconds(50) );
		}
		EXPECT_FALSE( shows ) << "the alert outlived the game";
	} );
}

} // namespace

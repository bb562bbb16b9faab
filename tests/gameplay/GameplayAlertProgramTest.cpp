// The game's error alert with a box program that is not its own: the game's
// program alone in a folder of its own (no data folder beside it, so that its
// launch fails with "Error while initializing"), and a stand-in for the box's
// program (a shell script, `ju-alert-box`) beside it. A box that never
// answers (it hangs, reads its request and sleeps, or ignores SIGTERM too)
// does not keep a termination signal from ending the game, with the error's
// status, and its process does not outlive the game; a box that ends without
// an answer leaves the game's one line about the error and its status.
#include "gameplay/GameplayRun.h"
#include "support/process/SystemCallFilter.h"

#include <poll.h>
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

/** The game's program alone in a folder of its own, beside a box program that the test chooses; gone with the object. */
class AloneWithABox
{
public:
	AloneWithABox()
	{
		char pattern[] = "/tmp/ju-alert-stand-in-XXXXXX";
		if (!::mkdtemp(pattern))
			return;
		m_folder = pattern;
		std::error_code error;
		fs::copy_file( JU_GAME_PROGRAM, program(), error );
		if (error)
			m_folder.clear();
	}
	~AloneWithABox()
	{
		std::error_code ignored;
		if (!m_folder.empty())
			fs::remove_all( m_folder, ignored );
	}

	bool made() const			{return !m_folder.empty();}
	fs::path program() const	{return m_folder / fs::path( JU_GAME_PROGRAM ).filename();}
	/** Where a stand-in writes its process id once it waits. */
	fs::path pidFile() const	{return m_folder / "ju-alert-box.pid";}

	/** The box's program from now on: a shell script of the lines (empty: the game's own). */
	void use( const std::string& lines )
	{
		const fs::path box = m_folder / "ju-alert-box";
		std::error_code ignored;
		fs::remove( box, ignored );
		fs::remove( pidFile(), ignored );
		if (lines.empty())
			fs::copy_file( fs::path(JU_GAME_PROGRAM).parent_path() / "ju-alert-box", box );
		else
			std::ofstream( box ) << "#!/bin/sh\n" << lines << "\n";
		fs::permissions( box, fs::perms::owner_all );
	}

private:
	fs::path	m_folder;
};

/** A process named by a descriptor (pidfd): whatever takes its id later is not it. */
class ProcessHandle
{
public:
	explicit ProcessHandle( pid_t pid ) : m_fd( pid > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1 ) {}
	~ProcessHandle()
	{
		// One that outlived the game goes with the test.
		if (m_fd >= 0 && !ended())
			signal( SIGKILL );
		if (m_fd >= 0)
			::close( m_fd );
	}
	bool valid() const	{return m_fd >= 0;}
	bool ended() const
	{
		pollfd gone = {m_fd, POLLIN, 0};
		return ::poll( &gone, 1, 0 ) == 1;
	}
	void signal( int number )	{::syscall( SYS_pidfd_send_signal, m_fd, number, nullptr, 0 );}

private:
	int	m_fd;

	ProcessHandle( const ProcessHandle& ) = delete;
	ProcessHandle& operator=( const ProcessHandle& ) = delete;
};

/** A stand-in's process id, once it wrote it; 0 where the game ended first or it took longer than PROMPT. */
pid_t standInWaiting( Child& game, const fs::path& pidFile )
{
	const Clock::time_point until = Clock::now() + PROMPT;
	pid_t pid = 0;
	while (!(std::ifstream( pidFile ) >> pid) && !game.exited() && Clock::now() < until)
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	return pid;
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
		/** The stand-in, which writes its own process id to "$0.pid" once it waits; empty: the game's own box, stopped. */
		const char*				box;
		std::function<bool()>	inChild;
	};
	const Case cases[] =
	{
		{"a box that hangs", "echo $$ > \"$0.pid\"; exec sleep 600", nullptr},
		{"a box that reads its request, then sleeps",
			"dd bs=65536 count=1 status=none <&3 >/dev/null; echo $$ > \"$0.pid\"; exec sleep 600", nullptr},
		{"a box that ignores SIGTERM", "trap '' TERM; echo $$ > \"$0.pid\"; exec sleep 600", nullptr},
		{"a box that hangs, on a system without pidfds", "echo $$ > \"$0.pid\"; exec sleep 600",
			[] {return testprocess::failSystemCall( SYS_pidfd_open, ENOSYS );}},
		// Kept as it was.
		{"the game's own box, stopped", "", nullptr},
	};
	AloneWithABox alone;
	ASSERT_TRUE( alone.made() );
	// A case that fails goes no further; the next one runs all the same.
	const auto signalWhileTheBoxWaits = [&alone] (const Case& c)
	{
		alone.use( c.box );
		OwnServerRun run( alone.program().string(), {}, c.inChild );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const pid_t box = *c.box ? standInWaiting( game, alone.pidFile() ) : realBoxStopped( game, run.server.display() );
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
	AloneWithABox alone;
	ASSERT_TRUE( alone.made() );
	for (const std::string& box : boxes)
	{
		SCOPED_TRACE( box );
		alone.use( box );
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

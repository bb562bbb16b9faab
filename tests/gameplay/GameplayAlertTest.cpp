// The game's error alerts where nobody answers them. The autoplay program,
// which nobody plays, ends at once on an error with the alert on standard
// error; the game itself shows its alert, and a termination signal (a
// logout, `timeout`, an interrupt, a terminal that went) ends it while the
// alert shows, with the error's status: also on a system that cannot name a
// process by a descriptor (pidfd), and where the game has few descriptors
// or processes left (it then shows no alert that a signal could not close,
// and ends with the alert on standard error; with no thread left to make it
// says which thread could not start, and why). The alert never outlives the
// game. And the alert as a user answers it: it lies within the screen,
// Escape, Return and its close button close it; it shows in a program of its own (beside the game's),
// which holds nothing of the game's but its standard error, also where the
// game was started without standard input and output; without that program
// the alert goes to standard error. A game started with standard
// descriptors closed ends as any other and writes into nothing of its own;
// a script's error line is escaped; an alert whose connection is lost ends
// quietly; without a window manager the alert takes the keyboard.
// The error of these runs: a second copy refused while another one holds
// the save folder.
#include "gameplay/GameplayRun.h"
#include "support/process/OpenDescriptors.h"
#include "support/process/OrdinaryUser.h"
#include "support/process/SystemCallFilter.h"
#include "support/process/XServer.h"

#include <lang/shortened.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;
using testprocess::descriptors;

/** How long a refused copy may take to start and end (it ends at its launch). */
const std::chrono::seconds PROMPT( 60 );

/** The line that the refused copy writes, once. */
std::string refusal( const fs::path& folder )
{
	return "Error while initializing: The game is already running: another copy uses the save folder " +
		std::string( lang::shownPath(folder.string().c_str()).c_str() ) + ". Only one copy can run at a time.\n";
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
 * server of its own (screen: its size, Xvfb's WxHxD), with inChild as its
 * step before the program (see Child) and the variables set over the
 * test's environment: once its alert shows, or once it ended without one,
 * then runs with the game, the server's display and whether the alert
 * showed. The game's own save folder in the private data folder (or in
 * dataHome, given as its XDG_DATA_HOME) is held, not touched, and removed
 * afterwards when the run made it.
 */
void refusedGame( const std::function<bool()>& inChild,
	const std::function<void(Child& game, const std::string& display, bool shows)>& then,
	const std::vector<std::string>& variables = {}, const std::string& screen = "1280x1024x24",
	const fs::path& dataHome = fs::path() )
{
	const fs::path home = dataHome.empty() ? fs::path( platform::SdlPlatform::userDataFolder().c_str() ) : dataHome;
	const fs::path folder = home / JU_GAME_IDENTIFIER;
	const bool existed = fs::exists( folder );
	fs::create_directories( folder );
	std::vector<std::string> environment = variables;
	if (!dataHome.empty())
		environment.push_back( "XDG_DATA_HOME=" + dataHome.string() );
	{
		FolderLockHeld other( folder );
		ASSERT_TRUE( other.held() );
		OwnServerRun run( JU_GAME_PROGRAM, environment, inChild, screen );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const std::string display = run.server.display();
		const Clock::time_point until = Clock::now() + PROMPT;
		bool shows = false;
		while (!shows && !game.exited() && Clock::now() < until)
		{
			shows = windowTitled( display, "Error while initializing", true );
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
	const std::function<bool()>& inChild = nullptr, const std::vector<std::string>& variables = {},
	const std::string& screen = "1280x1024x24", const fs::path& dataHome = fs::path() )
{
	refusedGame( inChild, [&] (Child& game, const std::string& display, bool shows)
	{
		ASSERT_TRUE( shows ) << "the alert did not show (its font is Debian's xfonts-base); output:\n" <<
			game.output();
		whileShown( game, display );
	}, variables, screen, dataHome );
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

/** Waits until the game ended by itself (its alert answered), with the error's status, and its alert went. */
void expectEndedOnceAnswered( Child& game, const std::string& display )
{
	ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "the alert stayed; output:\n" << game.output();
	ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
	EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
	EXPECT_FALSE( windowTitled(display, "Error while initializing") ) << "the alert outlived the game";
}

TEST_F(Gameplay, TheAlertClosesOnEscapeReturnAndItsCloseButton)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// Its only button, "Ok", each time; the game then ends with the error's status.
	const struct
	{
		const char*	key;
		bool		closeButton;
	} answers[] = {{"Escape", false}, {"Return", false}, {"", true}};
	for (const auto& answer : answers)
	{
		SCOPED_TRACE( answer.closeButton ? "the close button" : answer.key );
		whileTheRefusalShows( [&answer] (Child& game, const std::string& display)
		{
			if (answer.closeButton)
				ASSERT_TRUE( closeWindowsTitled(display, "Error while initializing") );
			else
				ASSERT_TRUE( testprocess::pressKeysIn(display, "Error while initializing", {answer.key}) );
			expectEndedOnceAnswered( game, display );
		} );
	}
}

TEST_F(Gameplay, TheAlertWithALongMessageLiesWithinTheScreen)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The refusal names the save folder: here a long one, with a name
	// longer than a line of the box and no space in it.
	const fs::path home = privateDataHome() / "the saves of a player with long folder names" /
		("a-folder-whose-name-has-no-space-in-it-and-is-longer-than-any-line-of-the-box-can-hold-"
		 "0123456789-abcdefghijklmnopqrstuvwxyz-0123456789") / "and then one more folder";
	fs::create_directories( home );
	for (const char* screen : {"800x600x24", "1920x1080x24"})
	{
		SCOPED_TRACE( screen );
		whileTheRefusalShows( [] (Child& game, const std::string& display)
		{
			const std::vector<testprocess::WindowPlace> places =
				testprocess::placesOfWindowsTitled( display, "Error while initializing" );
			ASSERT_EQ( 1u, places.size() );
			const testprocess::WindowPlace& box = places[0];
			EXPECT_TRUE( box.withinTheScreen() ) << box.width << "x" << box.height << " at " << box.x << "," <<
				box.y << " on a screen of " << box.screenWidth << "x" << box.screenHeight;
			ASSERT_TRUE( testprocess::pressKeysIn(display, "Error while initializing", {"Return"}) );
			expectEndedOnceAnswered( game, display );
		}, nullptr, {}, screen, home );
	}
	std::error_code ignored;
	fs::remove_all( privateDataHome() / "the saves of a player with long folder names", ignored );
}

TEST_F(Gameplay, AGameStartedWithoutStandardInputAndOutputShowsItsAlertOnNothingOfItsOwn)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The game's first files (its X connection among them) take the numbers
	// 0 and 1. The alert's processes (its program, and SDL's child of it,
	// which shows the box) hold none of the game's descriptors: 0 and 1 go
	// nowhere, 2 is the game's standard error, and no socket of the game's
	// (its X connection) is theirs to send requests on.
	whileTheRefusalShows( [] (Child& game, const std::string& display)
	{
		const std::map<int, std::string> own = descriptors( game.pid() );
		ASSERT_EQ( 1u, own.count(2) );
		std::set<std::string> sockets;
		for (const auto& d : own)
			if (d.second.compare(0, 7, "socket:") == 0)
				sockets.insert( d.second );
		ASSERT_FALSE( sockets.empty() ) << "the game has no connection";
		const std::vector<pid_t> alert = descendants( game.pid() );
		ASSERT_FALSE( alert.empty() );
		for (pid_t process : alert)
		{
			std::map<int, std::string> theirs = descriptors( process );
			SCOPED_TRACE( "process " + std::to_string(process) );
			EXPECT_EQ( "/dev/null", theirs[0] );
			EXPECT_EQ( "/dev/null", theirs[1] );
			EXPECT_EQ( own.at(2), theirs[2] );
			for (const auto& d : theirs)
				EXPECT_EQ( 0u, sockets.count(d.second) ) << "descriptor " << d.first << " is the game's " << d.second;
		}
		ASSERT_TRUE( testprocess::pressKeysIn(display, "Error while initializing", {"Return"}) );
		expectEndedOnceAnswered( game, display );
	}, [] {return ::close( 0 ) == 0 && ::close( 1 ) == 0;} );
}

TEST_F(Gameplay, AGameWithoutItsAlertProgramWritesTheAlertToStandardError)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// Only the program (without its data folder, so that its launch fails,
	// and without the alert's program beside it): the alert cannot show.
	// Its save folder, which the launch makes before it fails, goes afterwards.
	const fs::path saves = fs::path( platform::SdlPlatform::userDataFolder().c_str() ) / JU_GAME_IDENTIFIER;
	const bool existed = fs::exists( saves );
	char pattern[] = "/tmp/ju-alert-alone-XXXXXX";
	ASSERT_NE( nullptr, ::mkdtemp(pattern) );
	const fs::path folder = pattern;
	const fs::path program = folder / fs::path( JU_GAME_PROGRAM ).filename();
	fs::copy_file( JU_GAME_PROGRAM, program );
	{
		OwnServerRun run( program.string() );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "it waits for an alert; output:\n" << game.output();
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
		EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
		// Once: the log's line, not the alert's own copy as well.
		EXPECT_EQ( 1u, occurrences(game.output(), "Error while initializing: Failed to open " + folder.string() +
			"/data/shaders/GL2/2d-sprite-alpha-masked.fx with errno 2\n") ) << game.output();
	}
	std::error_code ignored;
	fs::remove_all( folder, ignored );
	if (!existed)
		fs::remove_all( saves, ignored );
}

/** A data folder of its own for a run (XDG_DATA_HOME), made empty, in the private data folder. */
fs::path emptyDataHome( const std::string& name )
{
	const fs::path home = privateDataHome() / name;
	std::error_code ignored;
	fs::remove_all( home, ignored );
	fs::create_directories( home );
	return home;
}

/** A step before the game (see Child) that closes the standard descriptors of mask (bit n: descriptor n). */
std::function<bool()> closing( int mask )
{
	return [mask]
	{
		for (int fd = 0; fd < 3; ++fd)
			if ((mask & (1 << fd)) && ::close(fd) != 0)
				return false;
		return true;
	};
}

/** Presses and releases the key (an X key symbol's name) as the keyboard does, through XTEST. */
bool pressKey( Display* display, const char* key )
{
	int event = 0, error = 0, major = 0, minor = 0;
	if (!XTestQueryExtension(display, &event, &error, &major, &minor))
		return false;
	const KeyCode code = XKeysymToKeycode( display, XStringToKeysym(key) );
	XTestFakeKeyEvent( display, code, True, CurrentTime );
	XTestFakeKeyEvent( display, code, False, CurrentTime );
	XSync( display, False );
	return true;
}

/** Waits until the window bearing the title is shown on display (true), at most PROMPT or until the game ended. */
bool shownWhileItRuns( Child& game, const std::string& display, const std::string& title )
{
	const Clock::time_point until = Clock::now() + PROMPT;
	while (!game.exited() && Clock::now() < until)
	{
		if (windowTitled(display, title, true))
			return true;
		std::this_thread::sleep_for( std::chrono::milliseconds(100) );
	}
	return false;
}

TEST_F(Gameplay, AGameStartedWithStandardDescriptorsClosedEndsAsAnyOtherAndWritesIntoNothingElse)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The game's first files (its X connection among them) would take the
	// closed numbers: its lines must go nowhere rather than into those.
	enum Start {REFUSED, OLD_SAVES_A_FILE, PLAIN};
	enum Then {TERM, RETURN, ESCAPE, ESCAPE_IN_THE_GAME};
	const int ALL = 7;
	const struct
	{
		const char*	what;
		int			closed;
		Start		start;
		Then		then;
		int			status;
	} cases[] =
	{
		{"all closed, a line (old saves that are a file): SIGTERM ends it", ALL, OLD_SAVES_A_FILE, TERM, 0},
		{"all closed, a line (old saves that are a file): ESC ends it", ALL, OLD_SAVES_A_FILE, ESCAPE_IN_THE_GAME, 0},
		{"all closed, a box: Return closes it", ALL, REFUSED, RETURN, 1},
		{"all closed, a box: Escape closes it", ALL, REFUSED, ESCAPE, 1},
		{"all closed, a box: SIGTERM ends it", ALL, REFUSED, TERM, 1},
		{"0 and 1 closed: the box works", 1 | 2, REFUSED, RETURN, 1},
		{"only 2 closed: the box works, its line reaches nothing else", 4, REFUSED, RETURN, 1},
		{"all closed, no line: ESC ends it", ALL, PLAIN, ESCAPE_IN_THE_GAME, 0},
	};
	int row = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		const fs::path home = emptyDataHome( "closed-descriptors-" + std::to_string(row++) );
		const fs::path saves = home / JU_GAME_IDENTIFIER;
		if (c.start == OLD_SAVES_A_FILE)
		{
			fs::create_directories( home / "Dunor" );
			std::ofstream( home / "Dunor" / "Pelzor" ) << "not a folder\n";
		}
		if (c.start == REFUSED)
			fs::create_directories( saves );
		std::unique_ptr<FolderLockHeld> other;
		if (c.start == REFUSED)
		{
			other.reset( new FolderLockHeld(saves) );
			ASSERT_TRUE( other->held() );
		}
		OwnServerRun run( JU_GAME_PROGRAM, {"XDG_DATA_HOME=" + home.string()}, closing(c.closed) );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const std::string display = run.server.display();
		if (c.start == REFUSED)
		{
			ASSERT_TRUE( shownWhileItRuns(game, display, "Error while initializing") ) << "status " <<
				game.status() << "; output:\n" << game.output();
			if (c.then == TERM)
				game.signal( SIGTERM );
			else
				ASSERT_TRUE( testprocess::pressKeysIn(display, "Error while initializing",
					{c.then == RETURN ? "Return" : "Escape"}) );
		}
		else
		{
			Display* x = openDisplay( display );
			ASSERT_NE( nullptr, x );
			const ::Window window = activeWindow( x, game );
			EXPECT_NE( 0u, window ) << "the game did not become active; output:\n" << game.output();
			if (c.then == TERM)
				game.signal( SIGTERM );
			else
				EXPECT_TRUE( pressKey(x, "Escape") );
			XCloseDisplay( x );
		}
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "it hangs; output:\n" << game.output();
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
		EXPECT_EQ( c.status, WEXITSTATUS(game.status()) );
		EXPECT_FALSE( windowTitled(display, "Error while initializing") ) << "the alert outlived the game";
		const std::string output = game.output();
		if (c.closed == (1 | 2))
			EXPECT_EQ( 1u, occurrences(output, refusal(saves)) ) << output;
		else
			EXPECT_EQ( "", output ) << "a line reached standard output";
	}
}

TEST_F(Gameplay, AScriptErrorsLineIsEscapedAndShortened)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// A copy of the game's folder whose main script raises an error with
	// terminal commands, a byte that is no UTF-8, a carriage return and a
	// line of its own in its text: in a frame ("Error!") and at the launch.
	const std::string raised = "\x1b[2J\x1b]0;owned\x07\xff\rOverwritten\nFORGED: line " + std::string( 3000, 'x' );
	const std::string escaped = "attempt to call field '\\x1B[2J\\x1B]0;owned\\x07\\xFF\\rOverwritten\\nFORGED: line xxx";
	// The scripts' own error, as a call of a field named by the text (the
	// error's message names it), where the error rises.
	std::string field;
	for (char ch : raised)
	{
		char code[8];
		std::snprintf( code, sizeof(code), "\\%03u", unsigned(static_cast<unsigned char>(ch)) );
		field += code;
	}
	const std::string fails = "local t = {} t[\"" + field + "\"]()";
	const struct
	{
		const char*	what;
		std::string	script;
		const char*	title;
	} cases[] =
	{
		{"in a frame",
			"function updateValues() end\n"
			"function createStartUpAssets() end\n"
			"local function nothing() end\n"
			"resolutionChanged, applyForcesAtPhysicsStep, waterUpdate, removeBlocks = nothing, nothing, nothing, nothing\n"
			"clearLuaForceFunctions, calculatePlaytime, notifyEventManager = nothing, nothing, nothing\n"
			"setInstalledAppsOffline, setInstalledApps, latestVersionNumberReceived = nothing, nothing, nothing\n"
			"updateAvailable, gameResumed, gamePaused = nothing, nothing, nothing\n"
			"function update() " + fails + " end\n",
			"Error!"},
		{"at the launch",
			"function updateValues() end\n"
			"function calculatePlaytime() end\n"
			"function createStartUpAssets() " + fails + " end\n",
			"Error while initializing"},
	};
	const ProgramFolderCopy copy( JU_GAME_PROGRAM );
	const std::string program = copy.program();
	ASSERT_NE( "", program ) << "no copy of the game's program";
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		ASSERT_TRUE( copy.writeScript("scripts_common/gamelogic.lua", c.script) );
		const fs::path home = emptyDataHome( "script-error" );
		OwnServerRun run( program, {"XDG_DATA_HOME=" + home.string()} );
		ASSERT_TRUE( run.started() );
		Child& game = *run.game;
		const std::string display = run.server.display();
		ASSERT_TRUE( shownWhileItRuns(game, display, c.title) ) << "status " << game.status() << "; output:\n" <<
			game.output();
		ASSERT_TRUE( testprocess::pressKeysIn(display, c.title, {"Return"}) );
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << game.output();
		EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
		const std::string output = game.output();
		// One line: the title's, and the escaped text on it.
		ASSERT_EQ( 1u, occurrences(output, escaped) ) << output;
		const size_t at = output.find( escaped );
		const size_t start = output.rfind( '\n', at ) == std::string::npos ? 0 : output.rfind( '\n', at ) + 1;
		EXPECT_EQ( std::string(c.title) + ": ", output.substr(start, std::strlen(c.title) + 2) ) << output;
		EXPECT_EQ( std::string::npos, output.find("\nFORGED") ) << output;
		for (char raw : {'\x1b', '\xff', '\r', '\x07'})
			EXPECT_EQ( std::string::npos, output.find(raw) ) << "a raw byte " << int(raw) << ": " << output;
		// Shortened: not the whole text.
		EXPECT_EQ( std::string::npos, output.find(std::string(2000, 'x')) );
	}
}

/**
 * The game refused beside another copy on a server of its own: once its
 * alert shows, then runs with the game and the run (its server).
 */
void whileTheRefusalShowsOnItsServer( const std::function<void(Child& game, OwnServerRun& run)>& then )
{
	const fs::path home = emptyDataHome( "refused" );
	const fs::path saves = home / JU_GAME_IDENTIFIER;
	fs::create_directories( saves );
	FolderLockHeld other( saves );
	ASSERT_TRUE( other.held() );
	OwnServerRun run( JU_GAME_PROGRAM, {"XDG_DATA_HOME=" + home.string()} );
	ASSERT_TRUE( run.started() );
	Child& game = *run.game;
	ASSERT_TRUE( shownWhileItRuns(game, run.server.display(), "Error while initializing") ) << "status " <<
		game.status() << "; output:\n" << game.output();
	EXPECT_EQ( 1u, occurrences(game.output(), refusal(saves)) ) << game.output();
	then( game, run );
}

TEST_F(Gameplay, AnAlertWhoseConnectionIsLostEndsQuietlyAndTheGameWritesIt)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The box's client killed (as xkill does): the game ends with the
	// error's status, as for any alert not answered, and nothing but its
	// own line is written.
	whileTheRefusalShowsOnItsServer( [] (Child& game, OwnServerRun& run)
	{
		Display* x = openDisplay( run.server.display() );
		ASSERT_NE( nullptr, x );
		const std::vector<::Window> box = windowsTitled( x, "Error while initializing" );
		ASSERT_FALSE( box.empty() );
		XKillClient( x, box[0] );
		XSync( x, False );
		XCloseDisplay( x );
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << game.output();
		ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
		EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
		EXPECT_EQ( std::string::npos, game.output().find("X connection") ) << game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), "Error while initializing: ") ) << game.output();
	} );
	// The X server gone: the game ends, and the X library writes nothing.
	whileTheRefusalShowsOnItsServer( [] (Child& game, OwnServerRun& run)
	{
		run.server.signal( SIGKILL );
		ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << game.output();
		EXPECT_EQ( std::string::npos, game.output().find("X connection") ) << game.output();
		EXPECT_EQ( std::string::npos, game.output().find("XIO") ) << game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), "Error while initializing: ") ) << game.output();
	} );
}

TEST_F(Gameplay, WithoutAWindowManagerASecondCopysAlertTakesTheKeysFromTheRunningGame)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The first copy runs and has the keyboard; the second copy's alert
	// ("already running") shows over it, and the pointer lies over the game,
	// away from the alert. Escape, as the keyboard gives it, closes the
	// alert; the running game goes on (Escape would quit it), and has the
	// keyboard again.
	const fs::path home = emptyDataHome( "two-copies" );
	OwnServerRun first( JU_GAME_PROGRAM, {"XDG_DATA_HOME=" + home.string()} );
	ASSERT_TRUE( first.started() );
	const std::string display = first.server.display();
	Display* x = openDisplay( display );
	ASSERT_NE( nullptr, x );
	const ::Window game = activeWindow( x, *first.game );
	ASSERT_NE( 0u, game ) << first.game->output();
	Child second( JU_GAME_PROGRAM, {"DISPLAY=" + display, "XDG_DATA_HOME=" + home.string()}, defaultSignals );
	ASSERT_TRUE( second.started() );
	ASSERT_TRUE( shownWhileItRuns(second, display, "Error while initializing") ) << second.output();
	ASSERT_TRUE( pointerTo(x, game, 10, 10) );
	// A user presses once the alert is there; it has the keyboard by then
	// (bounded: without it, the key goes to the game).
	const Clock::time_point until = Clock::now() + PROMPT;
	::Window focus = game;
	int revert = 0;
	while (focus == game && Clock::now() < until)
	{
		std::this_thread::sleep_for( std::chrono::milliseconds(50) );
		XGetInputFocus( x, &focus, &revert );
	}
	ASSERT_TRUE( pressKey(x, "Escape") );
	ASSERT_TRUE( endsBy(second, Clock::now() + PROMPT) ) << "the alert stayed; output:\n" << second.output();
	ASSERT_TRUE( WIFEXITED(second.status()) ) << second.status();
	EXPECT_EQ( 1, WEXITSTATUS(second.status()) );
	// The running game saw no Escape: a while later it still runs, with the keyboard.
	std::this_thread::sleep_for( std::chrono::seconds(3) );
	EXPECT_FALSE( first.game->exited() ) << "the Escape quit the running game; output:\n" << first.game->output();
	XGetInputFocus( x, &focus, &revert );
	EXPECT_EQ( game, focus );
	XCloseDisplay( x );
	first.game->signal( SIGTERM );
	EXPECT_TRUE( endsBy(*first.game, Clock::now() + PROMPT) );
}

} // namespace

#ifndef TESTS_GAMEPLAY_GAMEPLAYRUN_H
#define TESTS_GAMEPLAY_GAMEPLAYRUN_H

// Running the autoplay bundle's program as a child process: the machine-wide
// lock of these runs, the emptied save folder in a private data folder, the
// child with its output, and the reading of the encrypted save files. Runs
// of a program on an X server of their own, and what they show there.
#include "support/process/ChildProcess.h"
#include "support/process/XServer.h"

#include <Cipher.h>
#include <GameKeys.h>

#include <lang/Array.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <platform/linux/SdlPlatform.h>

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None) would meet its names.
#include "support/process/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gameplaytest
{

namespace fs = std::filesystem;

/** "what: " and the text of the system's error number err. */
inline std::string systemFailure( const std::string& what, int err )
{
	return what + ": " + std::strerror( err );
}

/**
 * One run of the game at a time on this machine: the games server's
 * address is the machine's, not the test's. Held while the object lives;
 * failure() tells why it is not.
 */
class MachineLock
{
public:
	MachineLock() : m_fd( ::open(PATH, O_RDWR | O_CREAT | O_CLOEXEC, 0666) )
	{
		if (m_fd < 0)
		{
			m_failure = systemFailure( std::string("opening ") + PATH, errno );
			return;
		}
		int locked;
		while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR)
			;
		if (locked != 0)
		{
			m_failure = systemFailure( std::string("locking ") + PATH, errno );
			::close( m_fd );
			m_fd = -1;
		}
	}
	~MachineLock()
	{
		if (m_fd >= 0)
			::close( m_fd ); // unlocks
	}
	bool held() const	{return m_fd >= 0;}
	/** Why the lock is not held ("" while it is). */
	const std::string& failure() const	{return m_failure;}

private:
	static constexpr const char* PATH = "/tmp/ju-gameplay-test.lock";

	int			m_fd;
	std::string	m_failure;

	MachineLock( const MachineLock& ) = delete;
	MachineLock& operator=( const MachineLock& ) = delete;
};

/**
 * A folder's exclusive lock, held by the test as another process (another
 * copy of the game) would hold it, while the object lives.
 */
class FolderLockHeld
{
public:
	explicit FolderLockHeld( const fs::path& folder ) :
		m_fd( ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) )
	{
		if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
		{
			::close( m_fd );
			m_fd = -1;
		}
	}
	~FolderLockHeld()
	{
		if (m_fd >= 0)
			::close( m_fd ); // unlocks
	}
	bool held() const	{return m_fd >= 0;}

private:
	int	m_fd;

	FolderLockHeld( const FolderLockHeld& ) = delete;
	FolderLockHeld& operator=( const FolderLockHeld& ) = delete;
};

/**
 * Whether process pid holds the flock of the folder at path, as the
 * system's table of locks (/proc/locks) tells: read only, so that no lock
 * of the test's own meets the process's.
 */
inline bool holdsFolderLock( pid_t pid, const fs::path& folder )
{
	struct stat st;
	if (pid <= 0 || ::stat(folder.c_str(), &st) != 0)
		return false;
	// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder, then major:minor:inode.
	std::ifstream locks( "/proc/locks" );
	std::string line;
	while (std::getline(locks, line))
	{
		std::istringstream fields( line );
		std::string number, kind, mode, access, holder, file;
		if (!(fields >> number >> kind >> mode >> access >> holder >> file) || kind != "FLOCK")
			continue;
		const size_t colon = file.rfind( ':' );
		if (holder == std::to_string(pid) && colon != std::string::npos &&
			file.substr(colon + 1) == std::to_string(st.st_ino))
			return true;
	}
	return false;
}

/**
 * The user's data folder of the game's runs: a private XDG_DATA_HOME in a
 * temporary folder, set in this process's environment on first use (the
 * runs inherit it) and removed when the process ends, so that the runs
 * leave the user's own saves alone. Empty when it cannot be made.
 */
inline fs::path privateDataHome()
{
	struct Home
	{
		fs::path	path;

		Home()
		{
			char pattern[] = "/tmp/ju-gameplay-data-XXXXXX";
			if (::mkdtemp(pattern) && ::setenv("XDG_DATA_HOME", pattern, 1) == 0)
				path = pattern;
		}
		~Home()
		{
			std::error_code ignored;
			if (!path.empty())
				fs::remove_all( path, ignored );
		}
	};
	static Home home;
	return home.path;
}

/**
 * A program's save folder in the private data folder, made and emptied
 * (the autoplay program's, or the one of the bundle identifier given);
 * empty when there is none.
 */
inline fs::path emptySaveFolder( const char* identifier = JU_GAME_AUTOPLAY_IDENTIFIER )
{
	if (privateDataHome().empty())
		return fs::path();
	const std::string userData = platform::SdlPlatform::userDataFolder().c_str();
	if (userData != privateDataHome().string())
		return fs::path();
	const fs::path folder = fs::path(userData) / identifier;
	fs::create_directories( folder );
	for (const fs::directory_entry& e : fs::directory_iterator(folder))
		fs::remove_all( e.path() );
	return folder;
}

/** The fixture of the game's runs: holds the machine's lock and starts with an empty save folder. */
class Gameplay : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE( m_lock.held() ) << m_lock.failure();
		m_saveFolder = emptySaveFolder();
		ASSERT_FALSE( m_saveFolder.empty() );
	}

	MachineLock	m_lock;
	/** The autoplay program's save folder. */
	fs::path	m_saveFolder;
};

/** The fixture of the game's runs that need an X display ($DISPLAY): skipped without one. */
class GameplayOnDisplay : public Gameplay
{
protected:
	void SetUp() override
	{
		Gameplay::SetUp();
		if (!std::getenv("DISPLAY"))
			GTEST_SKIP() << "no X display";
	}
};

/** How often text holds part (occurrences that do not overlap). */
inline size_t occurrences( const std::string& text, const std::string& part )
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		++count;
	return count;
}

/**
 * text through the cipher with the key (the variable key unless given), as
 * the game saves (encrypt) and reads (decrypt) its files; failed when the
 * cipher fails.
 */
inline std::string ciphered( bool (*cipher)(const lang::Array<unsigned char>&, const lang::Array<unsigned char>&,
	lang::Array<unsigned char>&), const std::string& text, const char* failed,
	const lang::Array<unsigned char>& key = getVariableKey() )
{
	lang::Array<unsigned char> in, out;
	for (char c : text)
		in.add( static_cast<unsigned char>(c) );
	if (!cipher(key, in, out))
		return failed;
	return std::string( reinterpret_cast<const char*>(out.data()), static_cast<size_t>(out.size()) );
}

/** The plain text of cipher under the variable key, or "<no decrypt>". */
inline std::string decrypted( const std::string& cipher )	{return ciphered( &decrypt, cipher, "<no decrypt>" );}

/** text encrypted with the variable key, as the game saves it. */
inline std::string encrypted( const std::string& text )		{return ciphered( &encrypt, text, "<no encrypt>" );}

/** text encrypted with the static key, as the scripts and levels of the data folder are. */
inline std::string dataEncrypted( const std::string& text )
{
	return ciphered( &encrypt, text, "<no encrypt>", getStaticKey() );
}

/** cipher decrypted with the static key, as the game reads the scripts and levels of its data folder. */
inline std::string dataDecrypted( const std::string& cipher )
{
	return ciphered( &decrypt, cipher, "<no decrypt>", getStaticKey() );
}

inline std::string readFile( const fs::path& path )
{
	std::ifstream in( path, std::ios::binary );
	if (!in)
		return "<missing>";
	return std::string( std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() );
}

/** The exit status of a child whose inChild step (see Child) failed before the program ran. */
const int NOT_PREPARED = testprocess::ChildProcess::NOT_PREPARED;

/**
 * A program run as a child process (testprocess::ChildProcess) with its
 * standard output and error collected together, in the test's environment
 * with the given variables (NAME=value) set over it. A child still running
 * at the end is killed. The program gets every signal at its default action
 * and none blocked, and no descriptor but standard input, output and error,
 * whatever the test's process inherited or holds open (a runner started in
 * the background ignores SIGINT; a test runner hands its tests descriptors
 * of its own): it starts the same however the test runs. inChild, when
 * given, runs in the child before the program (system calls only, after
 * the descriptors and signals are set); false ends the child with
 * NOT_PREPARED. Where the program could not be started, failure() says why,
 * with the system's reason.
 *
 * The child runs with AddressSanitizer's checks but without the leak check
 * at exit: the system libraries of a whole program run (OpenAL Soft's D-Bus
 * connection, SDL2, Mesa's software rasteriser) keep memory until the
 * process ends. The game's teardown is checked for leaks in-process by the
 * game host's and launch tests. ASAN_OPTIONS among the variables is added
 * to the test's own.
 */
class Child
{
public:
	explicit Child( const std::string& program, const std::vector<std::string>& variables = {},
		const std::function<bool()>& inChild = nullptr )
	{
		const std::string asanName = "ASAN_OPTIONS=";
		std::string asan = asanName;
		if (const char* options = std::getenv("ASAN_OPTIONS"))
			asan += std::string( options ) + ":";
		testprocess::ChildProcess::Start start;
		start.program = program;
		for (const std::string& v : variables)
		{
			if (v.compare(0, asanName.size(), asanName) == 0)
				asan += v.substr( asanName.size() ) + ":";
			else
				start.variables.push_back( v );
		}
		start.variables.push_back( asan + "detect_leaks=0" );
		start.inChild = inChild;

		int out[2];
		if (::pipe2(out, O_CLOEXEC) != 0)
		{
			m_failure = systemFailure( "making the output's pipe", errno );
			return;
		}
		start.output = out[1];
		m_process.reset( new testprocess::ChildProcess(start) );
		::close( out[1] );
		m_failure = m_process->failure();
		if (!m_process->started())
		{
			::close( out[0] );
			return;
		}
		m_reader = std::thread( [this, fd = out[0]]
		{
			char buffer[4096];
			ssize_t n;
			while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
			{
				std::lock_guard<std::mutex> lock( m_mutex );
				m_output.append( buffer, static_cast<size_t>(n) );
			}
			::close( fd );
			std::lock_guard<std::mutex> lock( m_mutex );
			m_outputClosed = true;
			m_outputDone.notify_all();
		} );
	}

	~Child()
	{
		// The process goes first (killed when it still runs), then its output's reader.
		m_process.reset();
		if (m_reader.joinable())
			m_reader.join();
	}

	bool started() const	{return m_process && m_process->started();}

	/** Why the program did not run, with the system's reason; "" when it ran (or a step closed the report). */
	const std::string& failure() const	{return m_failure;}

	/** The child's process id (while it has not been waited for). */
	pid_t pid() const		{return m_process ? m_process->pid() : -1;}

	/** Sends the signal to the child while it runs. */
	void signal( int number )
	{
		if (m_process)
			m_process->signal( number );
	}

	/**
	 * True once the child ended; status is then its wait status, and its
	 * output is whole unless a process that it left behind holds it open
	 * for longer than OUTPUT_GRACE.
	 */
	bool exited()
	{
		if (!m_process || m_exited)
			return m_exited;
		if (m_process->exited())
		{
			m_exited = true;
			std::unique_lock<std::mutex> lock( m_mutex );
			m_outputDone.wait_for( lock, OUTPUT_GRACE, [this] {return m_outputClosed;} );
		}
		return m_exited;
	}

	int status() const	{return m_process ? m_process->status() : 0;}

	std::string output() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_output;
	}

private:
	/** How long the output may stay open after the child ended (a process it left behind may hold it). */
	static constexpr std::chrono::seconds	OUTPUT_GRACE{10};

	std::unique_ptr<testprocess::ChildProcess>	m_process;
	bool					m_exited = false;
	std::thread				m_reader;
	mutable std::mutex		m_mutex;
	std::condition_variable	m_outputDone;
	bool					m_outputClosed = false;
	std::string				m_output;
	std::string				m_failure;

	Child( const Child& ) = delete;
	Child& operator=( const Child& ) = delete;
};

/**
 * A step for a child before its program (see Child): every signal at its
 * default action and none blocked, as a program started from a terminal
 * has them. Every Child starts so; the step stays for the callers that
 * name it.
 */
inline bool defaultSignals()
{
	return testprocess::defaultSignalActions();
}

/**
 * A step for a child before its program (see Child): only standard input,
 * output and error open, as in a program started from a terminal, whatever
 * the test's own process holds without close-on-exec.
 */
inline bool onlyStandardDescriptors()
{
	struct rlimit limit;
	if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return false;
	const rlim_t end = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536 ? 65536 : limit.rlim_cur;
	for (rlim_t fd = 3; fd < end; ++fd)
		::close( static_cast<int>(fd) );
	return true;
}

/** The highest descriptor that process pid has open (/proc/<pid>/fd); -1 when none can be read. */
inline int highestDescriptor( pid_t pid )
{
	int highest = -1;
	std::error_code error;
	for (const fs::directory_entry& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error))
		highest = std::max( highest, std::atoi(e.path().filename().c_str()) );
	return highest;
}

/** The processes below process pid: its children, theirs and so on (/proc/<pid>/task/<tid>/children). */
inline std::vector<pid_t> descendants( pid_t pid )
{
	std::vector<pid_t> found;
	std::error_code error;
	for (const fs::directory_entry& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task",
			error))
	{
		std::ifstream children( task.path() / "children" );
		pid_t child;
		while (children >> child)
		{
			found.push_back( child );
			const std::vector<pid_t> below = descendants( child );
			found.insert( found.end(), below.begin(), below.end() );
		}
	}
	return found;
}

/**
 * What the threads of process pid do, as /proc tells: "name state wait
 * channel" each (state R runs or waits for a core, S and D wait in the
 * kernel's function named), separated by "; "; "" when it cannot be read.
 */
inline std::string threadStates( pid_t pid )
{
	std::string states;
	std::error_code error;
	for (const fs::directory_entry& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error))
	{
		std::string name, wait, stat;
		std::getline( std::ifstream(e.path() / "comm"), name );
		std::getline( std::ifstream(e.path() / "wchan"), wait );
		std::getline( std::ifstream(e.path() / "stat"), stat );
		const size_t end = stat.rfind( ") " );
		const std::string state = end == std::string::npos ? "?" : stat.substr( end + 2, 1 );
		states += (states.empty() ? "" : "; ") + name + " " + state + (wait.empty() || wait == "0" ? "" : " " + wait);
	}
	return states;
}

/** Waits until the child ended or until; true when it ended. */
inline bool endsBy( Child& child, std::chrono::steady_clock::time_point until )
{
	while (!child.exited())
	{
		if (std::chrono::steady_clock::now() > until)
			return false;
		std::this_thread::sleep_for( std::chrono::milliseconds(10) );
	}
	return true;
}

/**
 * Whether the running program of process pid (its file is program, it
 * runs: not the test's copy before the exec) catches the signal, as
 * /proc/<pid>/status tells (SigCgt).
 */
inline bool catchesSignal( pid_t pid, const std::string& program, int signal )
{
	const fs::path proc = fs::path("/proc") / std::to_string( pid );
	std::error_code error;
	if (fs::read_symlink(proc / "exe", error) != fs::path(program) || error)
		return false;
	std::ifstream status( proc / "status" );
	std::string line;
	while (std::getline(status, line))
	{
		if (line.compare(0, 7, "SigCgt:") != 0)
			continue;
		unsigned long long mask = 0;
		std::istringstream( line.substr(7) ) >> std::hex >> mask;
		return (mask >> (signal - 1)) & 1u;
	}
	return false;
}

// The windows of other clients on a display (support/process/XWindows.h).
using testprocess::closeWindowsTitled;
using testprocess::openDisplay;
using testprocess::windowTitled;
using testprocess::windowsTitled;

/** The autoplay program's window title (its bundle's display name). */
const char* const AUTOPLAY_WINDOW = "Pelzor-autoplay";

/** Whether the autoplay program's window is shown on the display of $DISPLAY. */
inline bool autoplayWindowShown()
{
	const char* display = std::getenv( "DISPLAY" );
	return windowTitled( display ? display : "", AUTOPLAY_WINDOW, true );
}

/**
 * A program run on an X server of its own (with a screen of the given size,
 * Xvfb's WxHxD), which goes first when the object goes: an alert box that
 * outlived the program (holding its output open) goes with it. The program
 * starts as every Child does, with the variables set over the test's
 * environment and inChild, when given, as its step before the program.
 */
struct OwnServerRun
{
	std::unique_ptr<Child>	game;
	testprocess::XServer	server;

	explicit OwnServerRun( const std::string& program, const std::vector<std::string>& variables = {},
		const std::function<bool()>& inChild = nullptr, const std::string& screen = "1280x1024x24" ) :
		server( screen )
	{
		std::vector<std::string> env = variables;
		env.push_back( "DISPLAY=" + server.display() );
		if (!server.display().empty())
			game.reset( new Child(program, env, inChild) );
	}
	bool started() const	{return game && game->started();}
};

/** A Lua-table save text read into a table of its own. */
class SaveText
{
public:
	explicit SaveText( const std::string& text ) : m_table( &m_state )
	{
		m_state.compile( text.data(), static_cast<int>(text.size()), "save", &m_table );
	}
	const lua::LuaTable&	table() const	{return m_table;}

private:
	lua::LuaState	m_state;
	lua::LuaTable	m_table;
};

/** How long one run may take (it plays for about 20 s; the sanitizers slow it). */
const std::chrono::seconds TIME_LIMIT( 240 );

/** The centre pixel of window's content (0, black, when it cannot be read). */
inline unsigned long centrePixel( Display* display, ::Window window )
{
	XWindowAttributes a;
	if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
		return 0;
	XImage* image = XGetImage( display, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap );
	if (!image)
		return 0;
	const unsigned long pixel = XGetPixel( image, 0, 0 );
	XDestroyImage( image );
	return pixel;
}

/**
 * The game's window once the game is active: it has the keyboard focus (a
 * window shown without a window manager takes it) and the game drew into
 * it, which it does only once active (so it has also taken in the focus
 * event; SDL ignores a click that comes right after one). 0 when the game
 * ended or did not get there in time.
 */
inline ::Window activeWindow( Display* display, Child& game )
{
	const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + TIME_LIMIT;
	while (std::chrono::steady_clock::now() < until && !game.exited())
	{
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus( display, &focus, &revert );
		if (focus != None && focus != PointerRoot && centrePixel(display, focus) != 0)
			return focus;
		::usleep( 20000 );
	}
	return 0;
}

/** Whether the display's keyboard focus is on window. */
inline bool focusedOn( Display* display, ::Window window )
{
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus( display, &focus, &revert );
	return focus == window;
}

/** Waits until the display's keyboard focus is on window; false when it did not come in time. */
inline bool focusComes( Display* display, ::Window window, std::chrono::seconds limit )
{
	const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + limit;
	while (!focusedOn(display, window))
	{
		if (std::chrono::steady_clock::now() > until)
			return false;
		::usleep( 10000 );
	}
	return true;
}

/** The inode of the file at path; 0 while there is none. */
inline ino_t inodeOf( const fs::path& path )
{
	struct stat s;
	return ::stat( path.c_str(), &s ) == 0 ? s.st_ino : 0;
}

/**
 * Waits until the file at path is another than the one of inode (the game
 * saved it anew: it saves its settings as it stops); its inode then, 0 when
 * it did not come in time.
 */
inline ino_t replaced( const fs::path& path, ino_t inode )
{
	const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (std::chrono::steady_clock::now() < until)
	{
		const ino_t now = inodeOf( path );
		if (now != 0 && now != inode)
			return now;
		::usleep( 20000 );
	}
	return 0;
}

/** Moves the pointer to (x, y) of window's content, as the mouse does; false when the window is gone. */
inline bool pointerTo( Display* display, ::Window window, int x, int y )
{
	XWindowAttributes a;
	if (!XGetWindowAttributes(display, window, &a))
		return false;
	XWarpPointer( display, None, window, 0, 0, 0, 0, x, y );
	XSync( display, False );
	return true;
}

/**
 * A mouse button (1 the left one, 4 and 5 the wheel's steps up and down)
 * goes down or up where the pointer is, through the X server's XTEST
 * extension; false without it.
 */
inline bool mouseButton( Display* display, unsigned number, bool down )
{
	int event = 0, error = 0, major = 0, minor = 0;
	if (!XTestQueryExtension(display, &event, &error, &major, &minor))
		return false;
	XTestFakeButtonEvent( display, number, down ? True : False, CurrentTime );
	XSync( display, False );
	return true;
}

/** A left click at the centre of window's content, through the X server's XTEST extension. */
inline bool clickIn( Display* display, ::Window window )
{
	XWindowAttributes a;
	if (!XGetWindowAttributes(display, window, &a))
		return false;
	return pointerTo( display, window, a.width / 2, a.height / 2 ) && mouseButton( display, 1, true ) &&
		mouseButton( display, 1, false );
}

/**
 * The game's program (not the autoplay one, unless another program is
 * given) on its emptied save folder, with the variables set over the
 * test's environment, on the display of $DISPLAY, and its window once the
 * game is active there (activeWindow); ended as its quit ends it when the
 * object goes.
 */
struct GameWindow
{
	fs::path	saveFolder = emptySaveFolder( JU_GAME_IDENTIFIER );
	Child		game;
	Display*	display = nullptr;
	::Window	window = 0;

	explicit GameWindow( const std::string& program = JU_GAME_PROGRAM, const std::vector<std::string>& variables = {} ) :
		game( program, variables, defaultSignals )
	{
		display = openDisplay( std::getenv("DISPLAY") );
		if (display && game.started())
			window = activeWindow( display, game );
	}
	~GameWindow()
	{
		if (display)
			XCloseDisplay( display );
		game.signal( SIGCONT );
		game.signal( SIGTERM );
		// The data folder as it was: other runs may list it.
		std::error_code ignored;
		if (endsBy(game, std::chrono::steady_clock::now() + TIME_LIMIT) && !saveFolder.empty())
			fs::remove_all( saveFolder, ignored );
	}
	bool ready() const	{return window != 0;}

	GameWindow( const GameWindow& ) = delete;
	GameWindow& operator=( const GameWindow& ) = delete;
};

/**
 * A copy of a built program's folder (the program, its data folder and the
 * alert box's program beside it) in a temporary folder of its own (below
 * it at the path below, where given), removed when the object goes: the
 * program as built, on data that a test changes. program() is "" when the
 * copy could not be made.
 */
class ProgramFolderCopy
{
public:
	explicit ProgramFolderCopy( const fs::path& program = JU_GAME_AUTOPLAY_PROGRAM, const fs::path& below = fs::path() )
	{
		char pattern[] = "/tmp/ju-program-copy-XXXXXX";
		if (!::mkdtemp(pattern))
			return;
		m_folder = pattern;
		const fs::path copy = m_folder / below / program.parent_path().filename();
		std::error_code error;
		fs::create_directories( copy.parent_path(), error );
		if (!error)
			fs::copy( program.parent_path(), copy, fs::copy_options::recursive, error );
		if (!error)
			m_program = copy / program.filename();
	}
	~ProgramFolderCopy()
	{
		std::error_code ignored;
		if (!m_folder.empty())
			fs::remove_all( m_folder, ignored );
	}

	/** The copy's program; "" when there is none. */
	std::string program() const	{return m_program.string();}

	/** The data folder's file at name (as "scripts/autoplay.lua"). */
	fs::path dataFile( const std::string& name ) const	{return m_program.parent_path() / "data" / name;}

	/** The plain text of the data folder's file at name, or "<no decrypt>". */
	std::string script( const std::string& name ) const	{return dataDecrypted( readFile(dataFile(name)) );}

	/** Writes text as the data folder's file at name, encrypted as the build writes it; false when it could not. */
	bool writeScript( const std::string& name, const std::string& text ) const
	{
		const std::string cipher = dataEncrypted( text );
		std::ofstream out( dataFile(name), std::ios::binary | std::ios::trunc );
		return !m_program.empty() && cipher != "<no encrypt>" && out.write(cipher.data(), cipher.size()) && out.flush();
	}

private:
	fs::path	m_folder;
	fs::path	m_program;

	ProgramFolderCopy( const ProgramFolderCopy& ) = delete;
	ProgramFolderCopy& operator=( const ProgramFolderCopy& ) = delete;
};

/** How a run of the autoplay program ended. */
struct Ending
{
	bool		timedOut = false;
	bool		sawResult = false;
	int			status = -1;
	std::string	output;
};

/** What a run changes before the game starts: its save folder, and its process before the program runs. */
struct RunSetUp
{
	/** Called with the emptied save folder. */
	std::function<void(const fs::path&)>	saveFolder;
	/** The child's step before the program (see Child). */
	std::function<bool()>					inChild;
	/** Called with the game once it started, before the wait for its result (on the test's thread). */
	std::function<void(Child&)>				started;
	/** The program run instead of the autoplay program (a copy of its folder, see ProgramFolderCopy). */
	std::string								program;
};

/**
 * Runs the autoplay program on its emptied save folder, with the variables
 * set over the test's environment; once the result shows (the high scores
 * are written; the result stays for seconds), calls atResult with the game.
 * Returns when the game ended or ran out of time.
 */
inline Ending play( const std::function<void(Child&)>& atResult, const std::vector<std::string>& variables = {},
	const RunSetUp& setUp = RunSetUp() )
{
	Ending ending;
	const fs::path saveFolder = emptySaveFolder();
	if (setUp.saveFolder)
		setUp.saveFolder( saveFolder );
	Child game( setUp.program.empty() ? JU_GAME_AUTOPLAY_PROGRAM : setUp.program, variables, setUp.inChild );
	if (!game.started())
	{
		ending.output = game.failure();
		return ending;
	}
	if (setUp.started)
		setUp.started( game );
	const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + TIME_LIMIT;
	while (!game.exited())
	{
		if (std::chrono::steady_clock::now() > until)
		{
			ending.timedOut = true;
			break;
		}
		if (!ending.sawResult && !saveFolder.empty() && fs::exists(saveFolder / "highscores.lua"))
		{
			ending.sawResult = true;
			if (atResult)
				atResult( game );
		}
		std::this_thread::sleep_for( std::chrono::milliseconds(50) );
	}
	ending.status = game.status();
	ending.output = game.failure().empty() ? game.output() : game.failure() + "\n" + game.output();
	return ending;
}

} // gameplaytest

#endif

// The program's folder (the program and its data folder beside it) can be
// copied or moved anywhere and run there: the program reads the data folder
// beside itself, not the one it was built beside. Its window bears the
// program's name, and a launch that fails says why on standard error: also
// from a folder too long for the paths of its data, in a line of a bound, or
// one that they would read as another folder, whose files it never reads.
#include "gameplay/GameplayRun.h"
#include "support/process/DeepFolders.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/** The program's file name, as built (the bundle's folder has the same). */
const fs::path PROGRAM( JU_GAME_AUTOPLAY_PROGRAM );

/** An X window property as text ("" when the window has none). */
std::string property( Display* display, ::Window window, Atom name, Atom type )
{
	Atom actualType = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	std::string text;
	if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format, &count, &after,
			&data) == Success && data && format == 8)
		text.assign( reinterpret_cast<const char*>(data), count );
	if (data)
		XFree( data );
	return text;
}

/**
 * "WM_NAME / _NET_WM_NAME" of a top-level window of process pid on the test
 * display that has a name, "" while none has: the game's first window, a
 * hidden one of its start-up, has none (nor has its window until its title
 * is set). The game's windows may go while they are read (the start-up
 * window does): the display is the one of the test support, on which a
 * request about a window that went fails.
 */
std::string windowNames( pid_t pid )
{
	Display* display = gameplaytest::openDisplay( std::getenv("DISPLAY") );
	if (!display)
		return "";
	const Atom pidAtom = XInternAtom( display, "_NET_WM_PID", False );
	const Atom netName = XInternAtom( display, "_NET_WM_NAME", False );
	const Atom utf8 = XInternAtom( display, "UTF8_STRING", False );
	std::string names;
	::Window root = 0, parent = 0;
	::Window* children = nullptr;
	unsigned count = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
	{
		for (unsigned i = 0; i < count && names.empty(); ++i)
		{
			Atom type = 0;
			int format = 0;
			unsigned long n = 0, after = 0;
			unsigned char* data = nullptr;
			if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
					&after, &data) == Success && data && format == 32 && n == 1 &&
				static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
			{
				const std::string wmName = property( display, children[i], XA_WM_NAME, XA_STRING );
				const std::string netWmName = property( display, children[i], netName, utf8 );
				if (!wmName.empty() || !netWmName.empty())
					names = wmName + " / " + netWmName;
			}
			if (data)
				XFree( data );
		}
		if (children)
			XFree( children );
	}
	XCloseDisplay( display );
	return names;
}

class MovedProgram : public ::testing::Test
{
protected:
	gameplaytest::MachineLock	m_lock;
	fs::path	m_work;
	fs::path	m_saveFolder;

	void SetUp() override
	{
		if (!std::getenv("DISPLAY"))
			GTEST_SKIP() << "no X display";
		// One game at a time on the machine, as the other gameplay runs.
		ASSERT_TRUE( m_lock.held() ) << m_lock.failure();
		m_saveFolder = gameplaytest::emptySaveFolder();
		ASSERT_FALSE( m_saveFolder.empty() );
		char pattern[] = "/tmp/ju-moved-program-XXXXXX";
		ASSERT_NE( nullptr, ::mkdtemp(pattern) );
		m_work = pattern;
	}

	void TearDown() override
	{
		std::error_code ignored;
		if (!m_work.empty())
			fs::remove_all( m_work, ignored );
	}

	/** A copy of the built program's folder (program and data) at folder. */
	void copyProgramFolder( const fs::path& folder )
	{
		fs::create_directories( folder.parent_path() );
		fs::copy( PROGRAM.parent_path(), folder, fs::copy_options::recursive );
	}
};

TEST_F(MovedProgram, ACopyRunsItsOwnDataAfterTheFolderItCameFromIsRenamed)
{
	// As a player would: a build folder with the program's folder in it, the
	// program's folder copied elsewhere, the build folder renamed.
	const fs::path build = m_work / "build";
	const fs::path copy = m_work / "elsewhere" / PROGRAM.parent_path().filename();
	copyProgramFolder( build / PROGRAM.parent_path().filename() );
	fs::copy( build, m_work / "elsewhere", fs::copy_options::recursive );
	fs::rename( build, m_work / "build-renamed" );

	const std::string name = PROGRAM.filename().string();
	std::string names;
	gameplaytest::Child game( (copy / PROGRAM.filename()).string() );
	ASSERT_TRUE( game.started() ) << game.failure();
	const Clock::time_point until = Clock::now() + gameplaytest::TIME_LIMIT;
	// Until the window bears its names (one may come before the other), or the run ends.
	while (names != name + " / " + name && !game.exited() && Clock::now() < until)
	{
		const std::string seen = windowNames( game.pid() );
		if (!seen.empty())
			names = seen;
		std::this_thread::sleep_for( std::chrono::milliseconds(100) );
	}
	const bool ended = gameplaytest::endsBy( game, until );
	const std::string text = game.failure() + game.output();
	ASSERT_TRUE( ended ) << "the game did not end in time; its output:\n" << text;
	ASSERT_TRUE( WIFEXITED(game.status()) ) << "status " << game.status() << "; output:\n" << text;
	EXPECT_EQ( 0, WEXITSTATUS(game.status()) ) << text;
	EXPECT_EQ( std::string::npos, text.find("Error") ) << text;
	EXPECT_EQ( std::string::npos, text.find("EXCEPTION:") ) << text;
	EXPECT_TRUE( fs::exists(m_saveFolder / "highscores.lua") ) << "level 1 was not played to its result";
	EXPECT_EQ( name + " / " + name, names ) << "WM_NAME / _NET_WM_NAME of the game's window";
}

TEST_F(MovedProgram, ACopyWithoutItsDataFolderSaysWhyOnStandardError)
{
	// Only the program: the data folder it was built beside must not stand in.
	const fs::path folder = m_work / "alone";
	fs::create_directories( folder );
	fs::copy_file( PROGRAM, folder / PROGRAM.filename() );

	const std::string line = "Error while initializing: Failed to open " + folder.string() +
		"/data/shaders/GL2/2d-sprite-alpha-masked.fx with errno 2\n";
	std::string text;
	{
		// The program plays by itself: it ends once the line is there (a run still going is killed).
		gameplaytest::Child game( (folder / PROGRAM.filename()).string() );
		ASSERT_TRUE( game.started() ) << game.failure();
		const Clock::time_point until = Clock::now() + gameplaytest::TIME_LIMIT;
		while (game.output().find(line) == std::string::npos && !game.exited() && Clock::now() < until)
			std::this_thread::sleep_for( std::chrono::milliseconds(100) );
		text = game.failure() + game.output();
	}
	EXPECT_NE( std::string::npos, text.find(line) ) << text;
	// Once: the log's line, not the alert's own copy as well where it cannot show.
	const std::string message = line.substr( line.find(": ") + 2 );
	EXPECT_EQ( text.find(message), text.rfind(message) ) << text;
	EXPECT_FALSE( fs::exists(m_saveFolder / "highscores.lua") ) << "the game ran on other data";
}

/** Watches a folder and every folder below it for the files and folders opened or read there. */
class ReadsWatch
{
public:
	explicit ReadsWatch( const fs::path& folder ) : m_fd( ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) )
	{
		if (m_fd < 0)
		{
			m_failure = gameplaytest::systemFailure( "inotify_init1", errno );
			return;
		}
		// Listed before they are watched: the listing opens them.
		std::vector<fs::path> folders( 1, folder );
		std::error_code err;
		for (fs::recursive_directory_iterator it( folder, err ), end; !err && it != end; it.increment(err))
			if (it->is_directory())
				folders.push_back( it->path() );
		if (err)
			m_failure = "listing " + folder.string() + ": " + err.message();
		for (const fs::path& f : folders)
			watch( f );
	}

	~ReadsWatch()
	{
		if (m_fd >= 0)
			::close( m_fd );
	}

	ReadsWatch( const ReadsWatch& ) = delete;
	ReadsWatch& operator=( const ReadsWatch& ) = delete;

	/** Why the watch is not whole; "" when it is. */
	const std::string& failure() const	{return m_failure;}

	/** The paths opened or read since the watch began, one a line; "" for none. */
	std::string seen()
	{
		std::string paths;
		alignas(inotify_event) char buffer[4096];
		for (ssize_t n; (n = ::read(m_fd, buffer, sizeof(buffer))) > 0;)
		{
			for (ssize_t at = 0; at < n;)
			{
				const inotify_event* e = reinterpret_cast<const inotify_event*>( buffer + at );
				paths += (m_folders[e->wd] / (e->len > 0 ? e->name : "")).string() + "\n";
				at += static_cast<ssize_t>( sizeof(inotify_event) + e->len );
			}
		}
		return paths;
	}

private:
	int							m_fd;
	std::map<int, fs::path>		m_folders;
	std::string					m_failure;

	void watch( const fs::path& folder )
	{
		const int wd = ::inotify_add_watch( m_fd, folder.c_str(), IN_OPEN | IN_ACCESS );
		if (wd < 0)
			m_failure = gameplaytest::systemFailure( "watching " + folder.string(), errno );
		else
			m_folders[wd] = folder;
	}
};

TEST_F(MovedProgram, AFolderItsDataPathsCannotNameEndsTheStartWithOneLineAndNoOtherFolderIsRead)
{
	// The longest data path below the folder, which must fit a path name: the
	// buffer of io::PathName holds a path of directory, base name and suffix
	// of at most 247 bytes.
	const std::string longestData = "/data/shaders/GL2/2d-sprite-alpha-masked.fx";
	const size_t longest = 247 - longestData.size();
	// The longest line about files that the game writes (README).
	const size_t lineBytes = 663;
	const std::string error = "Error while initializing: ";
	const std::string prog = (m_work / "prog").string();
	const auto another = [&] ( const std::string& folder, const std::string& other, const std::string& why,
		const std::string& what )
	{
		return error + "The game's folder " + folder + " holds " + why + ": they would lead into " + other +
			", another folder. Move the game's folder to a path without " + what + ".";
	};
	const struct
	{
		const char*	name;
		std::string	folder;
		/** The folder a path name reads it as, which holds a copy of the program's folder too; none where it reads it. */
		std::string	other;
		/** The line's start and end, given the folder; none for a start that plays. */
		std::function<std::string(const std::string&)>	start, end;
	} cases[] =
	{
		{"as long as it may be", testprocess::pathOfLength( (m_work / "long").string(), longest ), "", nullptr, nullptr},
		// The buffer takes the longest data path no more.
		{"a byte longer", testprocess::pathOfLength( (m_work / "long").string(), longest + 1 ), "",
			[&] (const std::string&) {return error + "Path name buffer overflow, ";},
			[&] (const std::string& folder) {return " bytes. Initial path name was \"" + folder + longestData + "\".";}},
		// A path name takes the shaders' folder and the name no more.
		{"220 bytes", testprocess::pathOfLength( (m_work / "long").string(), 220 ), "",
			[&] (const std::string& folder)
			{
				return error + "Too long path name: \"" + folder + "/data/shaders/GL2\" and \"";
			},
			[&] (const std::string&) {return std::string("2d-sprite-alpha-masked\"");}},
		// Nor the folder, which the line names by its start and end.
		{"3,600 bytes", testprocess::pathOfLength( (m_work / "long").string(), 3600 ), "",
			[&] (const std::string& folder) {return error + "Too long path name: \"" + folder.substr(0, 200);},
			[&] (const std::string& folder) {return folder.substr(folder.size() - 200) + "\" and \"data\"";}},
		// A path name reads a backslash as a slash.
		{"a backslash", prog + "/a\\b", prog + "/a/b",
			[&] (const std::string&)
			{
				return another( prog + "/a\\\\b", prog + "/a/b",
					"a backslash, which the paths of its data read as a slash", "a backslash" );
			},
			[&] (const std::string&) {return std::string("without a backslash.");}},
		// And folds away a name that ends in ".".
		{"a name that ends in a dot", prog + "/v1./game", prog + "/game",
			[&] (const std::string& folder)
			{
				return another( folder, prog + "/game", "a name that ends in \".\" or holds \"..\", which the paths of "
					"its data leave out", "such a name" );
			},
			[&] (const std::string&) {return std::string("without such a name.");}},
		// Other characters, however unusual, name the folder as it is.
		{"spaces, quotes, a colon, a dot, UTF-8", prog + "/My \"Games\" 'x' c:d .e f.g $(x) caf\xc3\xa9 \xe2\x82\xac", "",
			nullptr, nullptr},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.name );
		const std::string folder = c.folder;
		copyProgramFolder( folder );
		std::unique_ptr<ReadsWatch> watch;
		if (!c.other.empty())
		{
			copyProgramFolder( c.other );
			watch.reset( new ReadsWatch(c.other) );
			ASSERT_EQ( "", watch->failure() );
		}
		m_saveFolder = gameplaytest::emptySaveFolder();
		gameplaytest::Child game( folder + "/" + PROGRAM.filename().string() );
		ASSERT_TRUE( game.started() ) << game.failure();
		const bool ended = gameplaytest::endsBy( game, Clock::now() + gameplaytest::TIME_LIMIT );
		const std::string text = game.failure() + game.output();
		ASSERT_TRUE( ended ) << "the game did not end in time; its output:\n" << text;
		ASSERT_TRUE( WIFEXITED(game.status()) ) << "status " << game.status() << "; output:\n" << text;
		if (watch)
		{
			EXPECT_EQ( "", watch->seen() ) << "read in the other folder";
		}
		if (!c.start)
		{
			// It plays level 1 to its result and ends by itself.
			EXPECT_EQ( 0, WEXITSTATUS(game.status()) ) << text;
			EXPECT_EQ( std::string::npos, text.find("Error") ) << text;
			EXPECT_TRUE( fs::exists(m_saveFolder / "highscores.lua") ) << "level 1 was not played to its result";
		}
		else
		{
			EXPECT_EQ( 1, WEXITSTATUS(game.status()) ) << text;
			// One line, the launch's error, of the line's bound.
			ASSERT_EQ( 1u, gameplaytest::occurrences(text, "\n") ) << text;
			const std::string line = text.substr( 0, text.size() - 1 );
			EXPECT_GE( lineBytes, line.size() ) << line;
			const std::string start = c.start( folder ), end = c.end( folder );
			EXPECT_EQ( start, line.substr(0, start.size()) ) << line;
			ASSERT_GE( line.size(), end.size() ) << line;
			EXPECT_EQ( end, line.substr(line.size() - end.size()) ) << line;
			EXPECT_FALSE( fs::exists(m_saveFolder / "highscores.lua") );
		}
		std::error_code ignored;
		fs::remove_all( m_work / "long", ignored );
		fs::remove_all( m_work / "prog", ignored );
	}
}

} // namespace

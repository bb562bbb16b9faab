// The game's error alerts where nobody answers them. The autoplay program,
// which nobody plays, ends at once on an error with the alert on standard
// error; the game itself shows its alert, and SIGTERM (a logout, `timeout`)
// ends it while the alert shows, with the error's status. The error of both
// runs: a second copy refused while another one holds the save folder.
#include "gameplay/GameplayRun.h"
#include "support/process/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** How long a refused copy may take to start and end (it ends at its launch). */
const std::chrono::seconds PROMPT( 60 );

/** Another copy of a program, as the save folder sees it: its lock held while the object lives. */
class SaveFolderHeld
{
public:
	explicit SaveFolderHeld( const fs::path& folder ) :
		m_fd( ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) )
	{
		if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
		{
			::close( m_fd );
			m_fd = -1;
		}
	}
	~SaveFolderHeld()
	{
		if (m_fd >= 0)
			::close( m_fd );
	}
	bool held() const	{return m_fd >= 0;}

private:
	int	m_fd;
};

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

/**
 * A program run on an X server of its own, which goes first when the
 * object goes: an alert box that outlived the program (holding its output
 * open) goes with it.
 */
struct OwnServerRun
{
	std::unique_ptr<Child>	game;
	testprocess::XServer	server;

	explicit OwnServerRun( const char* program )
	{
		if (!server.display().empty())
			game.reset( new Child(program, {"DISPLAY=" + server.display()}) );
	}
	bool started() const	{return game && game->started();}
};

/** Waits until the child ended or until; true when it ended. */
bool endsBy( Child& child, Clock::time_point until )
{
	while (!child.exited())
	{
		if (Clock::now() > until)
			return false;
		std::this_thread::sleep_for( std::chrono::milliseconds(50) );
	}
	return true;
}

/** Whether a top-level window of the display bears the title (WM_NAME, in any encoding). */
bool windowTitled( const std::string& displayName, const std::string& title )
{
	Display* display = XOpenDisplay( displayName.c_str() );
	if (!display)
		return false;
	bool found = false;
	::Window root = 0, parent = 0;
	::Window* children = nullptr;
	unsigned count = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
	{
		for (unsigned i = 0; i < count && !found; ++i)
		{
			Atom type = 0;
			int format = 0;
			unsigned long n = 0, after = 0;
			unsigned char* data = nullptr;
			if (XGetWindowProperty(display, children[i], XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format,
					&n, &after, &data) == Success && data && format == 8)
				found = title == std::string( reinterpret_cast<const char*>(data), n );
			if (data)
				XFree( data );
		}
		if (children)
			XFree( children );
	}
	XCloseDisplay( display );
	return found;
}

TEST_F(Gameplay, TheAutoplayProgramRefusedBesideAnotherCopyEndsAtOnceSayingWhy)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	SaveFolderHeld other( m_saveFolder );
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

TEST_F(Gameplay, SigtermEndsTheGameWhileItsAlertShows)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	// The game's own save folder (not the autoplay program's): held, not touched.
	const fs::path folder = fs::path( platform::SdlPlatform::userDataFolder().c_str() ) / JU_GAME_IDENTIFIER;
	const bool existed = fs::exists( folder );
	fs::create_directories( folder );
	{
		SaveFolderHeld other( folder );
		ASSERT_TRUE( other.held() );
		OwnServerRun run( JU_GAME_PROGRAM );
		ASSERT_TRUE( run.started() );
		Child* game = run.game.get();
		const testprocess::XServer& x = run.server;
		const Clock::time_point until = Clock::now() + PROMPT;
		bool shows = false;
		while (!shows && !game->exited() && Clock::now() < until)
		{
			shows = windowTitled( x.display(), "Error while initializing" );
			if (!shows)
				std::this_thread::sleep_for( std::chrono::milliseconds(100) );
		}
		ASSERT_TRUE( shows ) << "the alert did not show (its font is Debian's xfonts-base); output:\n" <<
			game->output();
		game->signal( SIGTERM );
		ASSERT_TRUE( endsBy(*game, Clock::now() + PROMPT) ) << "SIGTERM did not end it; output:\n" << game->output();
		ASSERT_TRUE( WIFEXITED(game->status()) ) << game->status();
		EXPECT_EQ( 1, WEXITSTATUS(game->status()) );
		EXPECT_EQ( 1u, occurrences(game->output(), refusal(folder)) ) << game->output();
		EXPECT_FALSE( windowTitled(x.display(), "Error while initializing") ) << "the alert outlived the game";
	}
	if (!existed)
		fs::remove_all( folder );
}

} // namespace

// The game's X server ending while the game makes its window and its OpenGL
// context, or as it draws its first frames (a logout, a virtual server
// stopped with the program): the game ends as when its display goes once it
// runs, with status 0 and nothing on standard error that such a run does not
// write, never with the X library's raw message, an X error of the OpenGL
// library's making, a crash inside the OpenGL driver or a renderer reported
// missing. The moments are observed on the server: the top-level windows
// that the game makes while it starts (the hidden one that names SDL's
// connection, the driver's probe of its OpenGL extensions, the game's own),
// each the start of a step, and its window shown (its first frames follow),
// and a few milliseconds after each.
//
// The display going while the first start copies an older version's saves
// ends the copy there and the game as above, quietly: no save folder is made
// and the old saves stay as they were.
#include "gameplay/GameplayRun.h"
#include "support/process/XServer.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** How long the game may take to reach a moment, and to end after its server went (the sanitizers slow it). */
const std::chrono::seconds LIMIT( 60 );

/**
 * What the clients of a display do with its top-level windows, seen on a
 * connection of the watch's own (made before the game starts, so that
 * nothing is missed): the windows made, and the windows shown. Through XCB,
 * which reports a server that went instead of ending the process.
 */
class TopLevelWindows
{
public:
	explicit TopLevelWindows( const std::string& display ) :
		m_connection( xcb_connect(display.c_str(), nullptr) )
	{
		if (xcb_connection_has_error(m_connection))
			return;
		const xcb_screen_t* screen = xcb_setup_roots_iterator( xcb_get_setup(m_connection) ).data;
		const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
		xcb_generic_error_t* error = xcb_request_check( m_connection,
			xcb_change_window_attributes_checked(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask) );
		m_watching = error == nullptr;
		std::free( error );
	}

	~TopLevelWindows()	{xcb_disconnect( m_connection );}

	bool watching() const	{return m_watching;}

	/**
	 * Waits until count windows were made (shown: shown) since the watch
	 * began; false when until passed first, or ended answers true.
	 */
	bool waitFor( int count, bool shown, Clock::time_point until, const std::function<bool()>& ended )
	{
		while ((shown ? m_shown : m_made) < count)
		{
			xcb_generic_event_t* event = xcb_poll_for_event( m_connection );
			if (!event)
			{
				if (xcb_connection_has_error(m_connection) || Clock::now() > until || ended())
					return false;
				pollfd p = {xcb_get_file_descriptor(m_connection), POLLIN, 0};
				::poll( &p, 1, 1 );
				continue;
			}
			const uint8_t type = event->response_type & 0x7f;
			if (type == XCB_CREATE_NOTIFY)
				++m_made;
			else if (type == XCB_MAP_NOTIFY)
				++m_shown;
			std::free( event );
		}
		return true;
	}

private:
	xcb_connection_t*	m_connection;
	bool				m_watching = false;
	int					m_made = 0;
	int					m_shown = 0;

	TopLevelWindows( const TopLevelWindows& ) = delete;
	TopLevelWindows& operator=( const TopLevelWindows& ) = delete;
};

/** When the server goes: delayMs after the game made its window number made (1 on), or showed its first one (0). */
struct Loss
{
	int	made;
	int	delayMs;
};

/** How a run whose server went ended. */
struct LossRun
{
	bool		reached = false;
	bool		ended = false;
	int			status = -1;
	std::string	output;
};

/** Runs the autoplay program on an X server of its own and stops the server (SIGTERM) at the loss's moment. */
LossRun loseTheDisplay( const Loss& loss )
{
	LossRun run;
	testprocess::XServer server;
	if (server.display().empty())
		return run;
	TopLevelWindows windows( server.display() );
	if (!windows.watching())
		return run;
	Child game( JU_GAME_AUTOPLAY_PROGRAM, {"DISPLAY=" + server.display()}, &defaultSignals );
	if (!game.started())
		return run;
	const Clock::time_point until = Clock::now() + LIMIT;
	run.reached = windows.waitFor( loss.made > 0 ? loss.made : 1, loss.made == 0, until, [&] {return game.exited();} );
	if (run.reached)
	{
		std::this_thread::sleep_for( std::chrono::milliseconds(loss.delayMs) );
		server.signal( SIGTERM );
	}
	run.ended = endsBy( game, Clock::now() + LIMIT );
	if (run.ended)
		run.status = game.status();
	run.output = game.output();
	return run;
}

TEST_F(Gameplay, ItsDisplayGoingWhileTheGameStartsEndsItAsLaterOn)
{
	// Once the game runs: the ending that the others are held to.
	const LossRun later = loseTheDisplay( {0, 500} );
	ASSERT_TRUE( later.reached ) << "the game did not show its window; output:\n" << later.output;
	ASSERT_TRUE( later.ended ) << later.output;
	ASSERT_TRUE( WIFEXITED(later.status) ) << "status " << later.status << "; output:\n" << later.output;
	ASSERT_EQ( 0, WEXITSTATUS(later.status) ) << later.output;

	const Loss losses[] =
	{
		{1, 0}, {1, 2}, {1, 10}, {1, 30},
		{2, 0}, {2, 5},
		{3, 0}, {3, 5}, {3, 15},
		{0, 0}, {0, 15}, {0, 30}, {0, 50},
	};
	for (const Loss& loss : losses)
	{
		SCOPED_TRACE( (loss.made > 0 ? "window " + std::to_string(loss.made) + " made" : std::string("shown")) + " + " +
			std::to_string(loss.delayMs) + " ms" );
		const LossRun run = loseTheDisplay( loss );
		ASSERT_TRUE( run.reached ) << "the game did not make that window; output:\n" << run.output;
		ASSERT_TRUE( run.ended ) << "still running after its server went; output:\n" << run.output;
		EXPECT_TRUE( WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 ) << "status " << run.status <<
			(WIFSIGNALED(run.status) ? " (signal " + std::to_string(WTERMSIG(run.status)) + ")" : std::string()) <<
			"; output:\n" << run.output;
		// Nothing that the ending once it runs does not write too.
		std::istringstream lines( run.output );
		for (std::string line; std::getline(lines, line);)
			EXPECT_NE( std::string::npos, later.output.find(line + "\n") ) << "it wrote \"" << line << "\"";
	}
}

/** How soon the game ends after its server went while it copies (well under a second: a busy machine). */
const std::chrono::seconds PROMPTLY( 3 );

/** Every entry below folder, not following links: its kind and a file's size, by relative path. */
std::map<std::string, std::string> entries( const fs::path& folder )
{
	std::map<std::string, std::string> found;
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
		found[e.path().lexically_relative( folder ).string()] = e.is_symlink() ? "link" :
			e.is_directory() ? "folder" : "file of " + std::to_string( e.file_size() );
	return found;
}

TEST_F(Gameplay, ItsDisplayGoingWhileTheFirstStartCopiesTheOldSavesEndsTheCopyAndTheGameQuietly)
{
	// 4 GiB to copy: a file of 64 MiB of data under 64 names (links of one
	// file, which the copy copies each), besides small files. The server
	// goes as the copy begins.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const fs::path copying = m_saveFolder.string() + ".copying";
	// The copy that the loss cut short stays, for the next start to clear.
	struct Cleanup
	{
		std::vector<fs::path>	folders;
		~Cleanup()
		{
			std::error_code ignored;
			for (const fs::path& folder : folders)
				fs::remove_all( folder, ignored );
		}
	} cleanup = {{dunor, copying}};
	fs::remove_all( m_saveFolder );
	fs::create_directories( old / "replays" );
	fs::create_directories( old / "big" );
	for (int i = 0; i < 50; ++i)
		std::ofstream( old / "replays" / (std::to_string(i) + ".dat"), std::ios::binary ) << "replay " << i;
	std::ofstream( old / "big" / "0.dat", std::ios::binary ) << std::string( 64 << 20, 'b' );
	for (int i = 1; i < 64; ++i)
		fs::create_hard_link( old / "big" / "0.dat", old / "big" / (std::to_string(i) + ".dat") );
	const std::map<std::string, std::string> before = entries( dunor );

	testprocess::XServer server;
	ASSERT_FALSE( server.display().empty() ) << "no Xvfb";
	Child game( JU_GAME_AUTOPLAY_PROGRAM, {"DISPLAY=" + server.display()}, &defaultSignals );
	ASSERT_TRUE( game.started() ) << game.failure();
	const Clock::time_point until = Clock::now() + LIMIT;
	bool began = false;
	while (!(began = fs::exists(copying) || fs::exists(m_saveFolder)) && !game.exited() && Clock::now() < until)
		std::this_thread::sleep_for( std::chrono::milliseconds(1) );
	ASSERT_TRUE( began ) << "the copy did not begin; output:\n" << game.output();
	server.signal( SIGTERM );
	const Clock::time_point stopped = Clock::now();
	const bool ended = endsBy( game, stopped + PROMPTLY );
	const long long afterMs = std::chrono::duration_cast<std::chrono::milliseconds>( Clock::now() - stopped ).count();
	EXPECT_TRUE( ended ) << "still running " << afterMs << " ms after its server went";
	if (!ended)
		game.signal( SIGKILL );
	ASSERT_TRUE( endsBy(game, Clock::now() + LIMIT) );
	const int status = game.status();
	EXPECT_TRUE( WIFEXITED(status) && WEXITSTATUS(status) == 0 ) << "status " << status << "; output:\n" <<
		game.output();
	EXPECT_EQ( "", game.output() );
	EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder)) ) << "the copy went on to its end";
	EXPECT_EQ( before, entries(dunor) );
}

} // namespace

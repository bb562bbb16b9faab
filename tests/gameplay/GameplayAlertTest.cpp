// The game's error alerts where nobody answers them. The autoplay program,
// which nobody plays, ends at once on an error with the alert on standard
// error; the game itself shows its alert, and a termination signal (a
// logout, `timeout`, an interrupt, a terminal that went) ends it while the
// alert shows, with the error's status. The alert never outlives the game.
// The error of these runs: a second copy refused while another one holds
// the save folder.
#include "gameplay/GameplayRun.h"
#include "support/process/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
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

/**
 * The game (not the autoplay program) refused beside another copy, on an X
 * server of its own: once its alert shows, whileShown runs with the game
 * and the server's display. The game's own save folder in the private data
 * folder is held, not touched, and removed afterwards when the run made it.
 */
void whileTheRefusalShows( const std::function<void(Child& game, const std::string& display)>& whileShown )
{
	const fs::path folder = fs::path( platform::SdlPlatform::userDataFolder().c_str() ) / JU_GAME_IDENTIFIER;
	const bool existed = fs::exists( folder );
	fs::create_directories( folder );
	{
		SaveFolderHeld other( folder );
		ASSERT_TRUE( other.held() );
		OwnServerRun run( JU_GAME_PROGRAM );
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
		ASSERT_TRUE( shows ) << "the alert did not show (its font is Debian's xfonts-base); output:\n" <<
			game.output();
		EXPECT_EQ( 1u, occurrences(game.output(), refusal(folder)) ) << game.output();
		whileShown( game, display );
	}
	if (!existed)
		fs::remove_all( folder );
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
			game.signal( signal );
			ASSERT_TRUE( endsBy(game, Clock::now() + PROMPT) ) << "the signal did not end it; output:\n" <<
				game.output();
			ASSERT_TRUE( WIFEXITED(game.status()) ) << game.status();
			EXPECT_EQ( 1, WEXITSTATUS(game.status()) );
			EXPECT_FALSE( windowTitled(display, "Error while initializing") ) << "the alert outlived the game";
		} );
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

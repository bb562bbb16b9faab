// A data folder of a long path, far past the length of a path name: the
// game reads the settings and high scores in its save folder there, plays
// level 1 on them and saves them there, and the next start reads what it
// saved. A data folder in which the system refuses the save folder's
// path as too long: the game plays level 1 to its result on the defaults
// and quits by itself as ever, says once why it could not save, without
// an error, and makes nothing there.
#include "gameplay/GameplayRun.h"
#include "support/process/DeepFolders.h"

#include <lang/shortened.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace
{

using namespace gameplaytest;

/** The run ended by itself as ever: status 0, without an error or an exception. */
void expectPlayed( const Ending& ending, const std::string& what )
{
	ASSERT_FALSE( ending.timedOut ) << what << ": the game did not end in time; its output:\n" << ending.output;
	ASSERT_TRUE( WIFEXITED(ending.status) ) << what << ": status " << ending.status << "; output:\n" << ending.output;
	EXPECT_EQ( 0, WEXITSTATUS(ending.status) ) << what << ": " << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("Error") ) << what << ": " << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("EXCEPTION:") ) << what << ": " << ending.output;
}

/** What the save folder holds after a run: the birds launched in all, the volume, the best score of level 1. */
struct Saves
{
	float	birdsLaunched = -1.f;
	float	volume = -1.f;
	float	level1 = -1.f;
	std::string	text;
};

Saves savesIn( const fs::path& folder )
{
	Saves saves;
	const std::string settingsText = decrypted( readFile(folder / "settings.lua") );
	const std::string highscoresText = decrypted( readFile(folder / "highscores.lua") );
	saves.text = settingsText + highscoresText;
	SaveText settings( settingsText ), highscores( highscoresText );
	if (settings.table().isNumber("birdsLaunched"))
		saves.birdsLaunched = settings.table().getNumber( "birdsLaunched" );
	if (settings.table().isNumber("volume"))
		saves.volume = settings.table().getNumber( "volume" );
	if (highscores.table().isNumber("level1"))
		saves.level1 = highscores.table().getNumber( "level1" );
	return saves;
}

/** Waits until the game shows its window (it runs then); false when it ended or took over a minute. */
bool untilRunning( Child& game )
{
	const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::minutes( 1 );
	while (!autoplayWindowShown())
	{
		if (game.exited() || std::chrono::steady_clock::now() > until)
			return false;
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	}
	return true;
}

class LongDataFolder : public GameplayOnDisplay
{
protected:
	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all( privateDataHome() / "long", ignored );
		GameplayOnDisplay::TearDown();
	}
};

} // namespace

TEST_F(LongDataFolder, TheSavesAreKeptAcrossStartsInADataFolderOfALongPath)
{
	for (size_t length : {size_t(300), size_t(3000)})
	{
		const std::string data = testprocess::pathOfLength( (privateDataHome() / "long").string(), length );
		const fs::path save = fs::path( data ) / JU_GAME_AUTOPLAY_IDENTIFIER;
		fs::create_directories( save );
		// The saves of earlier runs, with a best score that a run does not reach.
		std::ofstream( save / "settings.lua", std::ios::binary ) << encrypted( "birdsLaunched = 7\nvolume = 0.5\n" );
		std::ofstream( save / "highscores.lua", std::ios::binary ) << encrypted( "level1 = 99999\n" );
		const std::string what = std::to_string( length ) + " bytes";

		expectPlayed( play(nullptr, {"XDG_DATA_HOME=" + data}), what + ", first start" );
		const Saves first = savesIn( save );
		EXPECT_GT( first.birdsLaunched, 7.f ) << what << ": " << first.text;
		EXPECT_EQ( 0.5f, first.volume ) << what << ": " << first.text;
		EXPECT_EQ( 99999.f, first.level1 ) << what << ": " << first.text;

		// The next start reads what the first one saved: ended once it runs, it saves the settings again.
		bool ran = false;
		RunSetUp once;
		once.started = [&] (Child& game)
		{
			ran = untilRunning( game );
			game.signal( SIGTERM );
		};
		expectPlayed( play(nullptr, {"XDG_DATA_HOME=" + data}, once), what + ", second start" );
		EXPECT_TRUE( ran ) << what << ": the second start did not show its window";
		const Saves second = savesIn( save );
		EXPECT_GE( second.birdsLaunched, first.birdsLaunched ) << what << ": " << second.text;
		EXPECT_EQ( 0.5f, second.volume ) << what << ": " << second.text;
		EXPECT_EQ( 99999.f, second.level1 ) << what << ": " << second.text;
		EXPECT_EQ( (std::set<std::string>{"highscores.lua", "settings.lua"}), testprocess::namesBelow(save.string()) )
			<< what;
		fs::remove_all( privateDataHome() / "long" );
	}
}

TEST_F(LongDataFolder, ASaveFolderWhosePathTheSystemRefusesPlaysOnTheDefaultsAndSaysOnceWhy)
{
	// The data folder is taken; the save folder in it is longer than the system takes.
	const std::string data = testprocess::pathOfLength( (privateDataHome() / "long").string(), 4080 );
	fs::create_directories( data );
	const std::string save = data + "/" + JU_GAME_AUTOPLAY_IDENTIFIER;
	ASSERT_GT( save.size(), 4095u );

	const Ending ending = play( nullptr, {"XDG_DATA_HOME=" + data} );
	expectPlayed( ending, "refused" );
	const std::string& output = ending.output;
	EXPECT_EQ( 1u, occurrences(output, "Could not save in ") ) << output;
	// The folder by its start and its end.
	EXPECT_EQ( 1u, occurrences(output, "Could not save in " + std::string(lang::shownPath(save.c_str()).c_str()) +
		": File name too long\n") ) << output;
	EXPECT_TRUE( testprocess::namesBelow(data).empty() );
}

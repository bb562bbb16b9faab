// The first start carries an older version's saves over (Dunor/Pelzor in
// the data folder) into a save folder it does not find, and plays on them:
// past a named pipe in that folder (left out, named once on standard
// error), through a folder that is a link (the folder it leads to is
// copied), and on a disk too full for the copy (said once, with the
// reason; the game plays on new saves, and once the player has made room
// and removed them, the next start carries the old ones over). The old
// folder stays as it was in every case, and no half copy is left.
#include "gameplay/GameplayRun.h"
#include "support/process/SmallDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace gameplaytest;

const char* const OLD_SETTINGS = "birdsLaunched = 7\nvolume = 0.5\n";
const char* const OLD_HIGHSCORES = "level1 = 99999\n";
/** The old saves' files besides the settings and high scores. */
const int REPLAYS = 48;

/** How often text holds part. */
size_t count( const std::string& text, const std::string& part )
{
	size_t n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		++n;
	return n;
}

/** Writes the old saves into folder (made): settings, high scores and more files, 50 in all. */
void writeOldSaves( const fs::path& folder )
{
	fs::create_directories( folder / "replays" );
	std::ofstream( folder / "settings.lua", std::ios::binary ) << encrypted( OLD_SETTINGS );
	std::ofstream( folder / "highscores.lua", std::ios::binary ) << encrypted( OLD_HIGHSCORES );
	for (int i = 0; i < REPLAYS; ++i)
		std::ofstream( folder / "replays" / (std::to_string(i) + ".dat"), std::ios::binary ) << "replay " << i;
}

/** Everything below folder, not following links: kind and bytes or target, by relative path. */
std::map<std::string, std::string> tree( const fs::path& folder )
{
	std::map<std::string, std::string> items;
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
	{
		const std::string name = e.path().lexically_relative( folder ).string();
		const fs::file_status status = e.symlink_status();
		if (fs::is_symlink(status))
			items[name] = "link to " + fs::read_symlink( e.path() ).string();
		else if (fs::is_directory(status))
			items[name] = "folder";
		else if (fs::is_regular_file(status))
			items[name] = "file " + readFile( e.path() );
		else
			items[name] = "special";
	}
	return items;
}

/** The names in folder. */
std::set<std::string> namesIn( const fs::path& folder )
{
	std::set<std::string> names;
	for (const fs::directory_entry& e : fs::directory_iterator(folder))
		names.insert( e.path().filename().string() );
	return names;
}

/** The run ended by itself as ever: after the result, with status 0, without an error. */
void expectPlayed( const Ending& ending )
{
	ASSERT_FALSE( ending.timedOut ) << "the game did not end in time; its output:\n" << ending.output;
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
	ASSERT_NE( NOT_PREPARED, WEXITSTATUS(ending.status) ) << "the game's process could not be prepared";
	EXPECT_EQ( 0, WEXITSTATUS(ending.status) ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("Error") ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("EXCEPTION:") ) << ending.output;
}

/**
 * The save folder is a folder of its own holding the old saves from the
 * folder oldSaves, played on: the settings count on from the old ones, the
 * old high score stands.
 */
void expectCarriedOver( const fs::path& saveFolder, const fs::path& oldSaves )
{
	EXPECT_TRUE( fs::is_directory(fs::symlink_status(saveFolder)) ) << saveFolder << " is no folder of its own";
	EXPECT_EQ( tree(oldSaves / "replays"), tree(saveFolder / "replays") );
	EXPECT_EQ( static_cast<size_t>(REPLAYS), tree(saveFolder / "replays").size() );
	const std::string settingsText = decrypted( readFile(saveFolder / "settings.lua") );
	const std::string highscoresText = decrypted( readFile(saveFolder / "highscores.lua") );
	SaveText settings( settingsText ), highscores( highscoresText );
	EXPECT_EQ( 0.5f, settings.table().getNumber("volume") ) << settingsText;
	EXPECT_GT( settings.table().getNumber("birdsLaunched"), 7.f ) << settingsText;
	EXPECT_EQ( 99999.f, highscores.table().getNumber("level1") ) << highscoresText;
}

/** The runs of this file: the old saves in the private data folder, removed afterwards. */
class OldSaves : public Gameplay
{
protected:
	void SetUp() override
	{
		Gameplay::SetUp();
		if (!std::getenv("DISPLAY"))
			GTEST_SKIP() << "no X display";
	}

	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all( privateDataHome() / "Dunor", ignored );
		fs::remove_all( privateDataHome() / "small-disk", ignored );
		Gameplay::TearDown();
	}

	/** The first start on the old saves in Dunor/Pelzor, which prepare makes; the save folder is missing. */
	Ending firstStart( const std::function<void(const fs::path& dunor)>& prepare )
	{
		RunSetUp setUp;
		setUp.saveFolder = [&] (const fs::path& folder)
		{
			fs::remove_all( folder );
			fs::create_directories( privateDataHome() / "Dunor" );
			prepare( privateDataHome() / "Dunor" );
			m_before = tree( privateDataHome() / "Dunor" );
		};
		return play( nullptr, {}, setUp );
	}

	/** What Dunor held before the start. */
	std::map<std::string, std::string>	m_before;
};

TEST_F(OldSaves, ANamedPipeInTheOldFolderIsLeftOutAndNamedAndTheRestCarriedOver)
{
	const fs::path old = privateDataHome() / "Dunor" / "Pelzor";
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		ASSERT_EQ( 0, ::mkfifo((old / "pipe").c_str(), 0600) );
	} );
	expectPlayed( ending );
	expectCarriedOver( m_saveFolder, old );
	EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder / "pipe")) );
	EXPECT_EQ( 1u, count(ending.output, "Left out of the old saves carried over from " + old.string() + ", as "
		"neither files, folders nor links: " + (old / "pipe").string() + "\n") ) << ending.output;
	EXPECT_EQ( 1u, count(ending.output, old.string() + ",") ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("Could not carry") ) << ending.output;
	EXPECT_EQ( m_before, tree(privateDataHome() / "Dunor") );
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(privateDataHome()) );
}

TEST_F(OldSaves, AnOldFolderThatIsARelativeLinkIsCarriedOverAsTheFolderItLeadsTo)
{
	const fs::path dunor = privateDataHome() / "Dunor";
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( dunor / "Real" );
		fs::create_directory_symlink( "Real", dunor / "Pelzor" );
	} );
	expectPlayed( ending );
	expectCarriedOver( m_saveFolder, dunor / "Real" );
	EXPECT_EQ( std::string::npos, ending.output.find(dunor.string()) ) << ending.output;
	EXPECT_EQ( m_before, tree(dunor) );
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(privateDataHome()) );
}

TEST_F(OldSaves, ACopyThatDoesNotFitOnTheDiskIsToldAndMadeOnceThePlayerMakesRoom)
{
	// An 8 MiB disk of the runs' own as their data folder, with 3 MB of old
	// saves and 3 MB of something else: the copy does not fit.
	const fs::path folder = privateDataHome() / "small-disk";
	fs::create_directories( folder );
	const testprocess::SmallDisk disk( folder.string(), "size=8m" );
	if (!disk.mounted())
		GTEST_SKIP() << disk.error();
	const fs::path seen = disk.path( folder.string() );
	const fs::path old = folder / "Dunor" / "Pelzor";
	const fs::path save = folder / JU_GAME_AUTOPLAY_IDENTIFIER;
	writeOldSaves( seen / "Dunor" / "Pelzor" );
	std::ofstream( seen / "Dunor" / "Pelzor" / "big.dat", std::ios::binary ) << std::string( 3 << 20, 'b' );
	std::ofstream( seen / "other.dat", std::ios::binary ) << std::string( 3 << 20, 'o' );
	const std::map<std::string, std::string> before = tree( seen / "Dunor" );
	const std::vector<std::string> variables = {"XDG_DATA_HOME=" + folder.string()};
	RunSetUp setUp;
	setUp.inChild = [&] {return disk.enter();};

	const Ending ending = play( nullptr, variables, setUp );
	expectPlayed( ending );
	const std::string told = "Could not carry the old saves over from " + old.string() + " (left as it was) to " +
		save.string() + ": copying " + (old / "big.dat").string() + ": No space left on device. The game starts "
		"without them; to carry them over, mend that, remove " + save.string() + " and start the game again.\n";
	EXPECT_EQ( 1u, count(ending.output, told) ) << ending.output;
	EXPECT_EQ( 1u, count(ending.output, "Could not carry") ) << ending.output;
	EXPECT_EQ( before, tree(seen / "Dunor") );
	// The game played on saves of its own, and nothing of the copy is left.
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER, "other.dat"}), namesIn(seen) );
	EXPECT_EQ( (std::set<std::string>{"highscores.lua", "settings.lua"}), namesIn(seen / JU_GAME_AUTOPLAY_IDENTIFIER) );

	// What the player does: makes room, removes the new save folder, starts again.
	fs::remove( seen / "other.dat" );
	fs::remove_all( seen / JU_GAME_AUTOPLAY_IDENTIFIER );
	const Ending again = play( nullptr, variables, setUp );
	expectPlayed( again );
	EXPECT_EQ( std::string::npos, again.output.find(old.string()) ) << again.output;
	expectCarriedOver( seen / JU_GAME_AUTOPLAY_IDENTIFIER, seen / "Dunor" / "Pelzor" );
	EXPECT_EQ( before, tree(seen / "Dunor") );
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(seen) );
}

} // namespace

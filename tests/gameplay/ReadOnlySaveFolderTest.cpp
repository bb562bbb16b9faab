// A save folder that the game may read but not write (mode 0500, for a
// process that mode bits hold for, also when the tests run as root): the
// game plays level 1 to its result and quits by itself as ever, tells once
// on standard error why it could not save, and the saves that were there
// stay as they were.
#include "gameplay/GameplayRun.h"
#include "support/process/ChildCall.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>

namespace
{

using namespace gameplaytest;

TEST_F(Gameplay, AReadOnlySaveFolderLeavesThePlayAndTheOldSavesAsTheyWere)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const std::string settings = encrypted( "birdsLaunched = 7\nvolume = 0.5\n" );
	const std::string highscores = encrypted( "level1 = 99999\n" );

	RunSetUp setUp;
	setUp.saveFolder = [&] (const fs::path& folder)
	{
		std::ofstream( folder / "settings.lua", std::ios::binary ) << settings;
		std::ofstream( folder / "highscores.lua", std::ios::binary ) << highscores;
		fs::permissions( folder, fs::perms::owner_read | fs::perms::owner_exec );
	};
	setUp.inChild = [] {return testprocess::giveUpFileAccessOverride();};
	const Ending ending = play( nullptr, {}, setUp );
	fs::permissions( m_saveFolder, fs::perms::owner_all );
	if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == NOT_PREPARED)
		GTEST_SKIP() << "the game's process cannot give up CAP_DAC_OVERRIDE: mode bits do not hold for it";

	const std::string& output = ending.output;
	ASSERT_FALSE( ending.timedOut ) << "the game did not end in time; its output:\n" << output;
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << output;
	EXPECT_EQ( 0, WEXITSTATUS(ending.status) ) << output;
	EXPECT_EQ( std::string::npos, output.find("EXCEPTION:") ) << output;
	EXPECT_EQ( std::string::npos, output.find("Error!") ) << output;

	// Told once, at the result's save or at an earlier one of the settings.
	const std::string folder = m_saveFolder.string();
	EXPECT_EQ( 1u, occurrences(output, "Could not save in ") ) << output;
	EXPECT_EQ( 1u, occurrences(output, "Could not save in " + folder + ": Permission denied\n") ) << output;

	EXPECT_EQ( settings, readFile(m_saveFolder / "settings.lua") );
	EXPECT_EQ( highscores, readFile(m_saveFolder / "highscores.lua") );
	std::set<std::string> names;
	for (const fs::directory_entry& e : fs::directory_iterator(m_saveFolder))
		names.insert( e.path().filename().string() );
	EXPECT_EQ( (std::set<std::string>{"highscores.lua", "settings.lua"}), names );
}

} // namespace

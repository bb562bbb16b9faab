// One copy of the game per save folder: the host locks the folder for its
// life; a second host on it refuses to start, saying why, and leaves the
// first one's files alone.
#include "SaveFolderLock.h"

#include "support/gamehost/GameHostFixture.h"

#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <string>

using gamehosttest::GameHostFixture;

namespace
{

class SaveFolderLockTest : public GameHostFixture
{
protected:
	/** The message of constructing another host now, or "<started>". */
	std::string secondHost()
	{
		try
		{
			lang::Ptr<GameLua> second = new GameLua(m_app.get(), m_res->getResources(), m_state, m_context);
			return "<started>";
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
	}
};

} // namespace

TEST_F(SaveFolderLockTest, ASecondHostOnTheSaveFolderRefusesToStart)
{
	writeSaveFile("settings.lua", "volume = 0.5\n", getVariableKey());
	makeHost();
	run("function calculatePlaytime() end\nsettings.kept = 1");

	EXPECT_EQ(secondHost(), "The game is already running: another copy uses the save folder " + savePath("") +
		". Only one copy can run at a time.");
	// The refused host wrote nothing: the first one saves what it holds.
	EXPECT_EQ(readSaveFile("settings.lua"), "volume = 0.5\n");
	destroyHost();
	const std::string saved = readSaveFile("settings.lua");
	EXPECT_NE(saved.find("kept = 1\n"), std::string::npos) << saved;
	EXPECT_NE(saved.find("volume = 0.5\n"), std::string::npos) << saved;

	// Once the first is gone, the next one starts.
	makeHost();
	run("function calculatePlaytime() end");
	EXPECT_EQ(eval("settings.kept"), "1");
}

TEST_F(SaveFolderLockTest, WithoutASaveFolderNothingIsLocked)
{
	const struct
	{
		const char*	name;
		std::string	folder;
	} CASES[] = {
		{"no save folder", ""},
		{"a folder that does not exist", savePath("missing")},
	};
	for (const auto& c : CASES)
	{
		SaveFolderLock first(c.folder.c_str());
		SaveFolderLock second(c.folder.c_str());
		EXPECT_FALSE(first.locked()) << c.name;
		EXPECT_FALSE(second.locked()) << c.name;
	}
	SaveFolderLock folder(savePath("").c_str());
	EXPECT_TRUE(folder.locked());
	EXPECT_THROW(SaveFolderLock again(savePath("").c_str()), lang::Exception);
}

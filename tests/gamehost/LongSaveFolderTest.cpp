// Save folders of any length that the system takes: the host locks the
// folder, reads the settings and high scores there, saves them there
// (through no temporary file that stays) and keeps an unreadable file aside
// there, all without a word, also where a file's whole path is longer than
// the system takes. Where the system refuses the folder's path as too long,
// the host starts on the defaults, says once why it cannot save, prints no
// exception, and what lies in the folder stays as it was.
#include "support/gamehost/GameHostFixture.h"
#include "support/process/DeepFolders.h"

#include <lang/Exception.h>

#include <lang/shortened.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

using gamehosttest::GameHostFixture;
using gamehosttest::HostLogCapture;

namespace
{

const char* const SETTINGS = "volume = 0.5\nbirdsLaunched = 7\n";
const char* const HIGHSCORES = "level1 = 99999\n";

/** Plays on the saves as a run does: one more bird, a new level's score saved at once. */
const char* const PLAY = "settings.birdsLaunched = settings.birdsLaunched + 1\n"
	"highscores.level2 = 300\n"
	"saveLuaFile('highscores.lua', 'highscores', true)\n";

/** A path as the lines name it: a long one by its start and its end. */
std::string shown( const std::string& path )
{
	return lang::shownPath(path.c_str()).c_str();
}

class LongSaveFolder : public GameHostFixture
{
protected:
	void TearDown() override
	{
		destroyHost();
		// Past the longest path, where paths cannot remove it.
		testprocess::removeFolderByNames(m_root + "/long");
		GameHostFixture::TearDown();
	}

	/** A save folder whose path has length bytes, made (name by name), holding the files of a run before. */
	std::string savedFolder( size_t length, bool unreadableSettings = false )
	{
		const std::string folder = testprocess::pathOfLength(m_root + "/long", length);
		EXPECT_TRUE(testprocess::makeFolderByNames(folder)) << length;
		const std::string settings = unreadableSettings ? std::string("not a save") :
			gamehosttest::encrypted(SETTINGS, getVariableKey());
		EXPECT_TRUE(testprocess::writeFileBelow(folder, "settings.lua", settings)) << length;
		EXPECT_TRUE(testprocess::writeFileBelow(folder, "highscores.lua",
			gamehosttest::encrypted(HIGHSCORES, getVariableKey()))) << length;
		return folder;
	}

	/** Runs chunk: "" when it ran, else the exception's message. */
	std::string ran( const std::string& chunk )
	{
		try
		{
			run(chunk);
			return std::string();
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
	}

	/** Destroys the host, which saves the settings, and returns what it printed on standard output. */
	std::string destroyed()
	{
		testing::internal::CaptureStdout();
		destroyHost();
		return testing::internal::GetCapturedStdout();
	}

	/** The plain text of the save file name of folder. */
	static std::string saved( const std::string& folder, const std::string& name )
	{
		return gamehosttest::decrypted(testprocess::readFileBelow(folder, name), getVariableKey());
	}
};

/** The length of a data folder's path plus that of the save folder's name in it ("/" included). */
size_t inDataFolder( size_t dataFolder )
{
	return dataFolder + std::strlen("/com.example.game");
}

} // namespace

TEST_F(LongSaveFolder, TheSavesAreReadAndSavedInAFolderOfAnyLengthTheSystemTakes)
{
	const size_t LENGTHS[] = {
		// Where the high scores, then the settings, stopped fitting with the folder in a path name.
		inDataFolder(215), inDataFolder(216), inDataFolder(217), inDataFolder(218),
		// A path name's length.
		249, 250, 251, 252,
		1000, 4000,
		// The save files' whole paths are longer than the system takes; the folder's is not.
		4090, 4095,
	};
	for (size_t length : LENGTHS)
	{
		const std::string folder = savedFolder(length);
		setSaveRoot(folder);
		HostLogCapture log;
		makeFileHost();
		EXPECT_EQ(eval("settings.volume"), "0.5") << length;
		EXPECT_EQ(eval("highscores.level1"), "99999") << length;
		EXPECT_EQ(secondHost(), "The game is already running: another copy uses the save folder " + shown(folder) +
			". Only one copy can run at a time.") << length;
		EXPECT_EQ(ran(PLAY), "") << length;
		EXPECT_EQ(eval("saveError"), "nil") << length;
		EXPECT_EQ(destroyed(), "") << length;
		EXPECT_EQ(log.text(), "") << length;

		const std::string settings = saved(folder, "settings.lua");
		const std::string highscores = saved(folder, "highscores.lua");
		EXPECT_NE(settings.find("birdsLaunched = 8\n"), std::string::npos) << length << ": " << settings;
		EXPECT_NE(settings.find("volume = 0.5\n"), std::string::npos) << length << ": " << settings;
		EXPECT_NE(highscores.find("level1 = 99999\n"), std::string::npos) << length << ": " << highscores;
		EXPECT_NE(highscores.find("level2 = 300\n"), std::string::npos) << length << ": " << highscores;
		EXPECT_EQ(testprocess::namesBelow(folder), (std::set<std::string>{"highscores.lua", "settings.lua"})) << length;
		testprocess::removeFolderByNames(m_root + "/long");
	}
}

TEST_F(LongSaveFolder, AnUnreadableSaveIsKeptAsideInAFolderOfAnyLengthTheSystemTakes)
{
	// The name kept aside makes the file's whole path longer still.
	for (size_t length : {inDataFolder(216), size_t(4000), size_t(4070), size_t(4095)})
	{
		const std::string folder = savedFolder(length, true);
		setSaveRoot(folder);
		HostLogCapture log;
		makeFileHost();
		EXPECT_EQ(eval("_G.next(settings)"), "nil") << length;
		EXPECT_EQ(eval("highscores.level1"), "99999") << length;
		std::set<std::string> names = testprocess::namesBelow(folder);
		EXPECT_EQ(names.erase("settings.lua"), 0u) << length << ": the unreadable file is not kept aside";
		EXPECT_EQ(names.erase("highscores.lua"), 1u) << length;
		ASSERT_EQ(names.size(), 1u) << length;
		const std::string aside = *names.begin();
		EXPECT_EQ(aside.compare(0, 24, "settings.lua.unreadable-"), 0) << aside;
		EXPECT_EQ(testprocess::readFileBelow(folder, aside), "not a save") << length;
		EXPECT_EQ(log.text(), "Could not read " + shown(folder + "/settings.lua") + " (it does not decrypt): it is kept as " +
			shown(folder + "/" + aside) + ", and the game starts without it\n");

		// Nothing keeps the settings from being saved anew.
		run("settings.volume = 0.25");
		EXPECT_EQ(destroyed(), "") << length;
		EXPECT_NE(saved(folder, "settings.lua").find("volume = 0.25\n"), std::string::npos) << length;
		testprocess::removeFolderByNames(m_root + "/long");
	}
}

TEST_F(LongSaveFolder, AFolderWhosePathTheSystemRefusesPlaysOnTheDefaultsAndSaysOnceWhyItCannotSave)
{
	const struct
	{
		const char*	name;
		std::string	folder;
		bool		made;
	} CASES[] = {
		{"a path one byte longer than the system takes", testprocess::pathOfLength(m_root + "/long", 4096), true},
		{"a path far longer", testprocess::pathOfLength(m_root + "/long", 5000), true},
		{"a name longer than the system takes", m_root + "/long/" + std::string(300, 'n'), false},
	};
	for (const auto& c : CASES)
	{
		// The folder that holds the save folder is there, as the launch makes it.
		ASSERT_TRUE(testprocess::makeFolderByNames(m_root + "/long"));
		if (c.made)
		{
			ASSERT_TRUE(testprocess::makeFolderByNames(c.folder)) << c.name;
			ASSERT_TRUE(testprocess::writeFileBelow(c.folder, "settings.lua",
				gamehosttest::encrypted(SETTINGS, getVariableKey()))) << c.name;
		}
		setSaveRoot(c.folder);
		HostLogCapture log;
		try
		{
			makeFileHost();
		}
		catch (const lang::Exception& e)
		{
			ADD_FAILURE() << c.name << ": " << e.getMessage().format().c_str();
			testprocess::removeFolderByNames(m_root + "/long");
			continue;
		}
		EXPECT_EQ(eval("_G.next(settings)"), "nil") << c.name;
		EXPECT_EQ(eval("_G.next(highscores)"), "nil") << c.name;
		EXPECT_EQ(log.text(), "") << c.name << ": said at the start";
		EXPECT_EQ(ran("settings.volume = 0.25\nhighscores.level2 = 300\n"
			"saveLuaFile('highscores.lua', 'highscores', true)\n"), "") << c.name;
		// The folder by its start and its end, once, in a line of a bounded length.
		const std::string reason = "File name too long";
		const std::string line = "Could not save in " + std::string(lang::shownPath(c.folder.c_str()).c_str()) + ": " +
			reason;
		EXPECT_EQ(eval("saveError"), line) << c.name;
		EXPECT_EQ(destroyed(), "") << c.name;
		EXPECT_EQ(log.text(), line + "\n") << c.name;
		EXPECT_LE(line.size(), size_t(18 + lang::PATH_BYTES + 2 + lang::REASON_BYTES)) << c.name;
		EXPECT_EQ(0u, line.find("Could not save in " + c.folder.substr(0, 48))) << c.name;
		if (c.made)
		{
			EXPECT_EQ(testprocess::namesBelow(c.folder), std::set<std::string>{"settings.lua"}) << c.name;
			EXPECT_EQ(saved(c.folder, "settings.lua"), SETTINGS) << c.name;
		}
		testprocess::removeFolderByNames(m_root + "/long");
	}
}

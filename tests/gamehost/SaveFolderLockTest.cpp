// One copy of the game per save folder: the host locks the folder for its
// life; a second host on it refuses to start, saying why, and leaves the
// first one's files alone. A folder that cannot be locked stops the start
// too, and the holder of the lock clears the leftovers of killed saves.
#include "SaveFolderLock.h"

#include "support/gamehost/GameHostFixture.h"
#include "support/process/ChildCall.h"
#include "support/process/DeepFolders.h"
#include "support/process/OrdinaryUser.h"
#include "support/process/SystemCallFilter.h"

#include <lang/Exception.h>
#include <lang/shortened.h>
#include <platform/SaveFolderDecision.h>
#include <platform/linux/PosixFileManager.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

using gamehosttest::GameHostFixture;
using gamehosttest::HostLogCapture;

namespace
{

class SaveFolderLockTest : public GameHostFixture {};

/** The message of another copy's lock of folder taken now (and let go), or "<locked>" when it locks it. */
std::string lockedBeside(const std::string& folder)
{
	try
	{
		SaveFolderLock other(folder.c_str());
		return "<locked>";
	}
	catch (const lang::Exception& e)
	{
		return e.getMessage().format().c_str();
	}
}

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

TEST_F(SaveFolderLockTest, AFolderThatCannotBeLockedStopsTheStartSayingWhy)
{
	// What is there in its place is named for what it is: a file, a named
	// pipe, a link that leads nowhere or to either, or that cannot be
	// followed (a loop, a name too long). A folder that is not there is made
	// (nothing on the way) or, where it cannot be (a file or a loop of links
	// on the way), not locked: the game starts, and its saves say why they
	// fail.
	writeFile(savePath("plainfile"), "x");
	std::filesystem::create_symlink("loop", savePath("loop"));
	std::filesystem::create_symlink(std::string(300, 'n'), savePath("toolong"));
	ASSERT_EQ(0, ::mkfifo(savePath("pipe").c_str(), 0600));
	// Links that lead nowhere, as the copy of an older save folder that was a link made them.
	std::filesystem::create_symlink("Real", savePath("relative"));
	std::filesystem::create_symlink(m_root + "/gone", savePath("absolute"));
	std::filesystem::create_symlink("plainfile", savePath("tofile"));
	std::filesystem::create_symlink("tofile", savePath("tolinktofile"));
	std::filesystem::create_symlink("pipe", savePath("topipe"));
	const auto leadsTo = [](const std::string& folder, const std::string& target, const std::string& kind)
	{
		return "The save folder " + folder + " is a link to " + target + ", which leads to " + kind + ", not a "
			"folder. Remove the link, or make it lead to a folder, and start the game again.";
	};
	const auto isNoFolder = [](const std::string& folder, const std::string& kind)
	{
		return "The save folder " + folder + " is " + kind + ", not a folder. Move it aside and start the game again.";
	};
	const auto cannotBeFollowed = [](const std::string& folder, const std::string& target, const std::string& reason)
	{
		return "The save folder " + folder + " is a link to " + target + ", which cannot be followed (" + reason + "). "
			"Remove the link, or make it lead to a folder, and start the game again.";
	};
	const auto nowhere = [](const std::string& folder, const std::string& target)
	{
		return "The save folder " + folder + " is a link to " + target + ", which leads nowhere. Remove the link, "
			"or make it lead to a folder, and start the game again.";
	};
	const struct
	{
		const char*	name;
		std::string	folder;
		std::string	message;
	} CASES[] = {
		{"a folder that does not exist", savePath("missing"), "<started>"},
		{"a folder below one that does not exist", savePath("missing/save"), "<started>"},
		{"a file", savePath("plainfile"), isNoFolder(savePath("plainfile"), "a file")},
		{"a named pipe", savePath("pipe"), isNoFolder(savePath("pipe"), "a named pipe, a socket or a device")},
		{"a link to a file", savePath("tofile"), leadsTo(savePath("tofile"), "plainfile", "a file")},
		{"a link to a link to a file", savePath("tolinktofile"), leadsTo(savePath("tolinktofile"), "tofile", "a file")},
		{"a link to a named pipe", savePath("topipe"),
			leadsTo(savePath("topipe"), "pipe", "a named pipe, a socket or a device")},
		{"a folder below a file", savePath("plainfile/save"), "<started>"},
		{"a folder below a folder below a file", savePath("plainfile/data/save"), "<started>"},
		{"a folder below a loop of links", savePath("loop/save"), "<started>"},
		{"a link in a loop", savePath("loop"), cannotBeFollowed(savePath("loop"), "loop",
			"Too many levels of symbolic links")},
		{"a link to a name too long", savePath("toolong"), cannotBeFollowed(savePath("toolong"),
			lang::shownPath(std::string(300, 'n').c_str()).c_str(), "File name too long")},
		{"a relative link that leads nowhere", savePath("relative"), nowhere(savePath("relative"), "Real")},
		{"an absolute link that leads nowhere", savePath("absolute"), nowhere(savePath("absolute"), m_root + "/gone")},
	};
	for (const auto& c : CASES)
	{
		setSaveRoot(c.folder);
		EXPECT_EQ(secondHost(), c.message) << c.name;
	}
	setSaveRoot(savePath(""));
	// Made where nothing was on the way.
	EXPECT_TRUE(std::filesystem::is_directory(savePath("missing/save")));
}

TEST_F(SaveFolderLockTest, AHostWhoseSaveFolderWasOutOfReachAtItsStartNeverSavesThere)
{
	// The first host starts where its save folder cannot be made (below a
	// file); the file then goes, and another copy makes the folder, locks it
	// and writes its saves there. The first host's saves, by the scripts and
	// as it goes, land nowhere: it says once why it cannot save, with the
	// reason of its start, and the other copy's files stay as they were.
	const std::string data = m_root + "/data";
	const std::string folder = data + "/save";
	writeFile(data, "x");
	setSaveRoot(folder);
	makeHost();
	const std::string line = "Could not save in " + folder + ": that folder could not be made (Not a directory)";
	{
		HostLogCapture log;
		run("function calculatePlaytime() end\nsettings.mine = 1\nsaveLuaFile('settings.lua', 'settings', true)");
		EXPECT_EQ(log.text(), line + "\n");
	}
	std::filesystem::remove(data);
	std::filesystem::create_directories(folder);
	const std::string theirs = gamehosttest::encrypted("theirs = 1\n", getVariableKey());
	writeFile(folder + "/settings.lua", theirs);
	{
		SaveFolderLock other(folder.c_str());
		HostLogCapture log;
		run("saveLuaFile('settings.lua', 'settings', true)\nsaveLuaFile('highscores.lua', 'settings', true)");
		EXPECT_EQ(eval("saveError"), line);
		destroyHost();
		EXPECT_EQ(log.text(), "");
	}
	EXPECT_EQ(readFile(folder + "/settings.lua"), theirs);
	std::vector<std::string> names;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
		names.push_back(e.path().filename().string());
	EXPECT_EQ(names, std::vector<std::string>{"settings.lua"});
	setSaveRoot(savePath(""));
}

TEST_F(SaveFolderLockTest, AHostTakesTheSaveFolderAsItsStartDecidedItAndNeverLooksAgain)
{
	// The start could not make the save folder (its data folder was not the
	// player's to write) and said so; the player mended that at once, and
	// the folder, with settings in it, appeared before the host started.
	// The host goes by the start's decision: it reads nothing there, locks
	// nothing, and its saves, by the scripts and as it goes, land nowhere;
	// its first save says why, with the start's reason.
	typedef platform::FileManager FM;
	const std::string folder = m_root + "/data/save";
	const std::string theirs = gamehosttest::encrypted("volume = 0.25\n", getVariableKey());
	{
		FM::SaveFolderState decided;
		decided.kind = FM::OUT_OF_REACH;
		decided.error = EACCES;
		platform::SaveFolderDecision::hand(folder.c_str(), std::move(decided));
	}
	std::filesystem::create_directories(folder);
	writeFile(folder + "/settings.lua", theirs);
	setSaveRoot(folder);
	makeHost();
	EXPECT_EQ(eval("settings.volume"), "nil");
	{
		HostLogCapture log;
		run("settings.mine = 1\nsaveLuaFile('settings.lua', 'settings', true)");
		EXPECT_EQ(log.text(), "Could not save in " + folder + ": that folder could not be made (Permission denied)\n");
	}
	EXPECT_EQ(lockedBeside(folder), "<locked>") << "the host held the folder's lock";
	destroyHost();
	EXPECT_EQ(readFile(folder + "/settings.lua"), theirs);
	std::vector<std::string> names;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
		names.push_back(e.path().filename().string());
	EXPECT_EQ(names, std::vector<std::string>{"settings.lua"});

	// A folder that was there: the host locks, reads and saves in the folder
	// that the start looked at, also where another folder took its path
	// since.
	const std::string there = m_root + "/there";
	const std::string looked = there + ".looked";
	std::filesystem::create_directories(there);
	writeFile(there + "/settings.lua", gamehosttest::encrypted("volume = 0.5\n", getVariableKey()));
	platform::PosixFileManager files;
	platform::SaveFolderDecision::hand(there.c_str(), files.saveFolderState(there.c_str(), false));
	std::filesystem::rename(there, looked);
	std::filesystem::create_directories(there);
	writeFile(there + "/settings.lua", theirs);
	setSaveRoot(there);
	makeHost();
	EXPECT_EQ(eval("settings.volume"), "0.5");
	run("settings.kept = 1");
	// Another copy on that path decides for itself, and finds another folder.
	EXPECT_EQ(lockedBeside(there), "<locked>");
	EXPECT_EQ(lockedBeside(looked), "The game is already running: another copy uses the save folder " + looked +
		". Only one copy can run at a time.");
	destroyHost();
	EXPECT_EQ(readFile(there + "/settings.lua"), theirs);
	const std::string saved = gamehosttest::decrypted(readFile(looked + "/settings.lua"), getVariableKey());
	EXPECT_NE(saved.find("kept = 1\n"), std::string::npos) << saved;
	setSaveRoot(savePath(""));
}

TEST_F(SaveFolderLockTest, AShortageAsTheFolderIsOpenedStopsTheStartWithTheShortagesLine)
{
	// No descriptor or memory left as the folder that is there is opened to
	// be locked, or as the start looked at the save folder: the line of a
	// shortage, which passes (a folder that may not be read keeps its own
	// line, above).
	const std::string folder = savePath("");
	const auto line = [&](const std::string& reason)
	{
		return "Could not make the save folder " + folder + " ready: " + reason + ". Nothing is lost: start the game "
			"again once that is mended.";
	};
	const auto lockWithout = [&](int err)
	{
		return testprocess::inChild([&]
		{
			if (!testprocess::failSystemCall(SYS_openat, err, 2, O_DIRECTORY))
				return std::string("<no filter>");
			try
			{
				SaveFolderLock lock(folder.c_str());
				return std::string("<started>");
			}
			catch (const lang::Exception& e)
			{
				return std::string(e.getMessage().format().c_str());
			}
		});
	};
	for (const int err : {EMFILE, ENFILE, ENOMEM})
	{
		const std::string told = lockWithout(err);
		if (told == "<no filter>")
			GTEST_SKIP() << "no filter of the system's calls";
		EXPECT_EQ(told, line(std::strerror(err))) << err;
	}
	// As the start looked at it, handed on.
	platform::FileManager::SaveFolderState decided;
	decided.kind = platform::FileManager::SHORTAGE;
	decided.error = ENOMEM;
	platform::SaveFolderDecision::hand(folder.c_str(), std::move(decided));
	EXPECT_EQ(secondHost(), line("Cannot allocate memory"));
}

TEST_F(SaveFolderLockTest, ItsLinesNameLongFoldersAndLinksByTheirStartAndEndInABoundedLine)
{
	// A data folder near the longest path the system takes, and a link text
	// of 3,000 control bytes: each line names the folder and the link by
	// their start and end, escaped, and stays within the bound of the lines
	// that name paths (663 bytes with "Error while initializing: ").
	const std::string data = testprocess::pathOfLength(m_root + "/long", 4000);
	ASSERT_TRUE(testprocess::makeFolderByNames(data));
	// Names of control bytes that lead nowhere (the first is not there).
	std::string controls;
	while (controls.size() < 3000)
		controls += std::string(199, '\x01') + "/";
	ASSERT_EQ(0, ::symlink(controls.c_str(), (data + "/nowhere").c_str()));
	writeFile(data + "/file", "x");
	std::string toFile;
	while (toFile.size() < 3000)
		toFile += "./";
	toFile += "file";
	ASSERT_EQ(0, ::symlink(toFile.c_str(), (data + "/tofile").c_str()));
	ASSERT_EQ(0, ::mkdir((data + "/held").c_str(), 0755));
	const int held = ::open((data + "/held").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(held, 0);
	ASSERT_EQ(0, ::flock(held, LOCK_EX | LOCK_NB));
	const auto shown = [](const std::string& path) {return std::string(lang::shownPath(path.c_str()).c_str());};
	const struct
	{
		const char*	name;
		std::string	folder;
		std::string	message;
	} CASES[] = {
		{"a link that leads nowhere", data + "/nowhere", "The save folder " + shown(data + "/nowhere") + " is a link to " +
			shown(controls) + ", which leads nowhere. Remove the link, or make it lead to a folder, and start the game "
			"again."},
		{"a link to a file", data + "/tofile", "The save folder " + shown(data + "/tofile") + " is a link to " +
			shown(toFile) + ", which leads to a file, not a folder. Remove the link, or make it lead to a folder, and "
			"start the game again."},
		{"a file", data + "/file", "The save folder " + shown(data + "/file") + " is a file, not a folder. Move it aside "
			"and start the game again."},
		{"a folder another copy holds", data + "/held", "The game is already running: another copy uses the save folder " +
			shown(data + "/held") + ". Only one copy can run at a time."},
	};
	for (const auto& c : CASES)
	{
		setSaveRoot(c.folder);
		const std::string message = secondHost();
		EXPECT_EQ(message, c.message) << c.name;
		EXPECT_LE(std::string("Error while initializing: ").size() + message.size(), 663u) << c.name;
		EXPECT_EQ(std::string::npos, message.find_first_of(std::string("\x01\n", 2))) << c.name << ": " << message;
		EXPECT_NE(std::string::npos, message.find(data.substr(0, 40))) << c.name;
	}
	::close(held);
	setSaveRoot(savePath(""));
	testprocess::removeFolderByNames(m_root + "/long");
}

TEST_F(SaveFolderLockTest, AFolderThatCanBeWrittenButNotReadStopsTheStartSayingWhy)
{
	// As a user whom modes bind: the user's folder, which it may write but
	// not list, below folders it may pass, stops the start. A folder in one
	// that the user may not search (root's, of mode 0700) is out of its
	// reach, there or not: no copy of the game as that user can save there,
	// so the start goes on (its saves say why).
	const testprocess::OrdinaryUser user;
	if (!user.found)
		GTEST_SKIP() << "no user without root's privileges (\"nobody\") to run the case as";
	ASSERT_EQ(::chmod(m_root.c_str(), 0711), 0);
	const std::string writeOnly = m_root + "/writeonly";
	std::filesystem::create_directory(writeOnly);
	ASSERT_EQ(::chown(writeOnly.c_str(), user.uid, user.gid), 0);
	ASSERT_EQ(::chmod(writeOnly.c_str(), 0300), 0);
	const std::string closed = m_root + "/closed";
	std::filesystem::create_directories(closed + "/save");
	ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);

	const struct
	{
		const char*	name;
		std::string	folder;
		std::string	message;
	} CASES[] = {
		{"a folder it may write but not read", writeOnly, "Failed to lock the save folder " + writeOnly + " with errno " +
			std::to_string(EACCES) + ": without the lock a second copy of the game could use the same saves."},
		{"a folder that is there, in one it may not search", closed + "/save", "<started>"},
		{"a folder that is not there, in one it may not search", closed + "/missing", "<started>"},
	};
	for (const auto& c : CASES)
	{
		const std::string message = user.run([&]
		{
			try
			{
				SaveFolderLock lock(c.folder.c_str());
				return std::string("<started>");
			}
			catch (const lang::Exception& e)
			{
				return std::string(e.getMessage().format().c_str());
			}
		});
		EXPECT_EQ(message, c.message) << c.name;
	}
	::chmod(closed.c_str(), 0755);
}

TEST_F(SaveFolderLockTest, AnEmptySaveFolderLocksTheWorkingDirectoryWhereItsFilesGo)
{
	const std::filesystem::path cwd = std::filesystem::current_path();
	std::filesystem::current_path(savePath(""));
	const std::string here = std::filesystem::current_path().string();
	std::string second, third;
	{
		SaveFolderLock first("");
		try
		{
			SaveFolderLock again("");
		}
		catch (const lang::Exception& e)
		{
			second = e.getMessage().format().c_str();
		}
		try
		{
			SaveFolderLock named(here.c_str());
		}
		catch (const lang::Exception& e)
		{
			third = e.getMessage().format().c_str();
		}
	}
	SaveFolderLock afterwards("");
	std::filesystem::current_path(cwd);
	EXPECT_EQ(second, "The game is already running: another copy uses the save folder " + here +
		". Only one copy can run at a time.");
	EXPECT_EQ(third, "The game is already running: another copy uses the save folder " + here +
		". Only one copy can run at a time.");
}

TEST_F(SaveFolderLockTest, TheHolderRemovesTheTemporaryFilesOfKilledSavesAndNothingElse)
{
	// What killed saves leave, and names and kinds that are not theirs.
	const std::vector<std::string> LEFTOVERS = {
		"settings.lua.0123456789abcdef.tmp", "highscores.lua.fedcba9876543210.tmp", "x.0000000000000000.tmp",
	};
	const std::vector<std::string> OTHERS = {
		"x.0123456789ABCDEF.tmp", "x.0123456789abcde.tmp", "x.0123456789abcdef0.tmp",
		".0123456789abcdef.tmp", "x.0123456789abcdef.tmp.bak", "x.0123456789abcdefxtmp", "x-0123456789abcdef.tmp",
		"x.0123456789abcdeg.tmp", "settings.lua.tmp",
	};
	for (const std::string& name : LEFTOVERS)
		writeFile(savePath(name), "partial");
	for (const std::string& name : OTHERS)
		writeFile(savePath(name), "kept");
	writeSaveFile("settings.lua", "kept = true\n", getVariableKey());
	const std::string settings = readFile(savePath("settings.lua"));
	writeFile(savePath("sub/y.0123456789abcdef.tmp"), "kept");
	writeFile(m_root + "/outside", "kept");
	writeFile(m_root + "/z.0123456789abcdef.tmp", "kept");
	std::filesystem::create_symlink(m_root + "/outside", savePath("link.0123456789abcdef.tmp"));
	std::filesystem::create_directory(savePath("folder.0123456789abcdef.tmp"));

	makeHost();
	for (const std::string& name : LEFTOVERS)
		EXPECT_FALSE(std::filesystem::exists(savePath(name))) << name;
	for (const std::string& name : OTHERS)
		EXPECT_EQ(readFile(savePath(name)), "kept") << name;
	EXPECT_EQ(readFile(savePath("settings.lua")), settings);
	EXPECT_EQ(readFile(savePath("sub/y.0123456789abcdef.tmp")), "kept");
	EXPECT_EQ(readFile(m_root + "/z.0123456789abcdef.tmp"), "kept");
	EXPECT_TRUE(std::filesystem::is_symlink(savePath("link.0123456789abcdef.tmp")));
	EXPECT_EQ(readFile(m_root + "/outside"), "kept");
	EXPECT_TRUE(std::filesystem::is_directory(savePath("folder.0123456789abcdef.tmp")));

	// A host refused by the lock removes nothing: the file may be the holder's save in progress.
	writeFile(savePath("settings.lua.00000000000000ff.tmp"), "in progress");
	run("function calculatePlaytime() end");
	EXPECT_NE(secondHost(), "<started>");
	EXPECT_EQ(readFile(savePath("settings.lua.00000000000000ff.tmp")), "in progress");
}

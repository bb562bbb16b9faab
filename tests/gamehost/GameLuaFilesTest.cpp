#include "support/gamehost/GameHostFixture.h"
#include "support/process/ChildCall.h"
#include "support/process/OrdinaryUser.h"
#include "support/process/SystemCallFilter.h"

#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <ctype.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using gamehosttest::DebugLog;
using gamehosttest::FileSizeLimit;
using gamehosttest::GameHostFixture;
using gamehosttest::HostLogCapture;

namespace
{

class GameLuaFiles : public GameHostFixture
{
protected:
	void SetUp() override
	{
		GameHostFixture::SetUp();
		makeFileHost();
	}
};

// Counts the cipher's decrypt calls while it exists.
class DecryptCounter
{
public:
	DecryptCounter()
	{
		s_decrypts = 0;
		m_previous = setCipherFunction(&count);
	}
	~DecryptCounter()			{setCipherFunction(m_previous);}
	int decrypts() const		{return s_decrypts;}

private:
	CipherFunction	m_previous;
	static int		s_decrypts;

	static int count( platform::AesCryptOperation op, const unsigned char* key, const void* in, size_t inLength,
		void* out, size_t outCapacity, size_t* produced )
	{
		if (op == platform::AES_DECRYPT)
			++s_decrypts;
		return platform::aesCrypt(op, key, in, inLength, out, outCapacity, produced);
	}
};

int DecryptCounter::s_decrypts = 0;

// Makes every encryption fail while it exists.
class FailingEncryption
{
public:
	FailingEncryption()			{m_previous = setCipherFunction(&fail);}
	~FailingEncryption()		{setCipherFunction(m_previous);}

private:
	CipherFunction	m_previous;

	static int fail( platform::AesCryptOperation op, const unsigned char* key, const void* in, size_t inLength,
		void* out, size_t outCapacity, size_t* produced )
	{
		if (op == platform::AES_ENCRYPT)
		{
			*produced = 0;
			return platform::AES_MEMORY_FAILURE;
		}
		return platform::aesCrypt(op, key, in, inLength, out, outCapacity, produced);
	}
};

} // namespace

// loadLuaFile ---------------------------------------------------------------

TEST_F(GameLuaFiles, KeyedLoadStoresANewTableUnderTheKey)
{
	writeDataFile("scripts/starLimits.lua", "level1 = 3\nlevel2 = { 100, 200 }\n");
	run("starTable = { old = true }\nkept = starTable\n"
		"loadLuaFile('scripts/starLimits.lua', 'starTable')");
	EXPECT_EQ(eval("starTable.level1"), "3");
	EXPECT_EQ(eval("starTable.level2[2]"), "200");
	EXPECT_EQ(eval("starTable.old"), "nil");
	EXPECT_EQ(eval("kept.old"), "true");
	EXPECT_EQ(eval("level1"), "nil");

	// From native code too.
	m_host->loadLuaFile("scripts/starLimits.lua", "again");
	EXPECT_EQ(eval("again.level1"), "3");
	EXPECT_EQ(eval("again == starTable"), "false");
}

TEST_F(GameLuaFiles, EmptyKeyMergesIntoTheGameTable)
{
	writeDataFile("scripts/merge.lua", "level1 = 3\nscreenWidth = 1\n");
	run("level9 = 9\nloadLuaFile('scripts/merge.lua', '')");
	EXPECT_EQ(eval("level1"), "3");
	EXPECT_EQ(eval("level9"), "9");
	EXPECT_EQ(eval("screenWidth"), "1");
}

TEST_F(GameLuaFiles, FailingTextKeepsItsAssignmentsOnlyWhenMerged)
{
	writeDataFile("scripts/half.lua", "a = 1\nb = nil + 1\nc = 3\n");
	run("target = 'before'");
	const std::string keyed = runPrinting("loadLuaFile('scripts/half.lua', 'target')");
	EXPECT_EQ(keyed.rfind("EXCEPTION: ", 0), 0u) << keyed;
	EXPECT_EQ(eval("target"), "before");
	EXPECT_EQ(eval("a"), "nil");

	const std::string merged = runPrinting("loadLuaFile('scripts/half.lua', '')");
	EXPECT_EQ(merged.rfind("EXCEPTION: ", 0), 0u) << merged;
	EXPECT_EQ(eval("a"), "1");
	EXPECT_EQ(eval("c"), "nil");
}

TEST_F(GameLuaFiles, MissingFileIsLoggedAndPrintedAndLeavesTheTarget)
{
	run("target = 'before'");
	HostLogCapture log;
	const std::string printed = runPrinting("loadLuaFile('scripts/none.lua', 'target')");
	const std::string reason = "Failed to open " + dataPath("scripts/none.lua") + " with errno 2";
	EXPECT_EQ(log.text(), "Unable to load lua file scripts/none.lua: " + reason + "\n");
	EXPECT_EQ(printed, "EXCEPTION: " + reason + "\n");
	EXPECT_NE(printed.find("scripts/none.lua"), std::string::npos) << printed;
	EXPECT_EQ(eval("target"), "before");
}

TEST_F(GameLuaFiles, UndecryptableFileIsNamedWithTheReason)
{
	writeFile(dataPath("scripts/plain.lua"), "level1 = 3\n");
	HostLogCapture log;
	const std::string reason = dataPath("scripts/plain.lua") + " does not decrypt with the data key";
	EXPECT_EQ(runPrinting("loadLuaFile('scripts/plain.lua', 'target')"), "EXCEPTION: " + reason + "\n");
	EXPECT_EQ(log.text(), "Unable to load lua file scripts/plain.lua: " + reason + "\n");
	EXPECT_EQ(eval("target"), "nil");
}

TEST_F(GameLuaFiles, WrongArgumentTypesRaiseBeforeLoading)
{
	writeDataFile("scripts/x.lua", "x = 1\n");
	EXPECT_THROW(run("loadLuaFile('scripts/x.lua', 5)"), lua::LuaException);
	EXPECT_THROW(run("loadLuaFile('scripts/x.lua')"), lua::LuaException);
	EXPECT_EQ(eval("x"), "nil");
}

TEST_F(GameLuaFiles, LoadParticleFileUsesTheScriptPath)
{
	writeDataFile("scripts/particles.lua", "particles = { SMOKE = { lifeTime = 2 } }\n");
	run("loadParticleFile()");
	EXPECT_EQ(eval("particleTable.particles.SMOKE.lifeTime"), "2");
}

// loadLuaFileToObject --------------------------------------------------------

TEST_F(GameLuaFiles, KeyedObjectSeesTheGameTableAndTheGlobals)
{
	writeDataFile("scripts/object.lua",
		"width = gamelua.screenWidth\n"
		"hasGlobals = _G.type(_G.print) == 'function'\n"
		"self = this\n");
	run("holder = {}\nloadLuaFileToObject('scripts/object.lua', holder, 'thing')");
	EXPECT_EQ(eval("holder.thing.width"), "640");
	EXPECT_EQ(eval("holder.thing.hasGlobals"), "true");
	EXPECT_EQ(eval("holder.thing.self == holder.thing"), "true");
	EXPECT_EQ(eval("holder.thing.gamelua == this"), "true");
	EXPECT_EQ(eval("holder.thing._G == _G"), "true");
	EXPECT_EQ(eval("width"), "nil");
}

TEST_F(GameLuaFiles, KeyedObjectIsStoredOnlyWhenTheWholeTextRan)
{
	writeDataFile("scripts/object.lua", "a = 1\nb = nil + 1\n");
	run("holder = { thing = 'old' }");
	const std::string printed = runPrinting("loadLuaFileToObject('scripts/object.lua', holder, 'thing')");
	EXPECT_EQ(printed.rfind("EXCEPTION: ", 0), 0u) << printed;
	EXPECT_EQ(eval("holder.thing"), "old");
}

TEST_F(GameLuaFiles, EmptyKeyMergesIntoTheGivenTable)
{
	writeDataFile("scripts/object.lua", "a = 1\n");
	run("holder = { b = 2 }\nloadLuaFileToObject('scripts/object.lua', holder, '')");
	EXPECT_EQ(eval("holder.a"), "1");
	EXPECT_EQ(eval("holder.b"), "2");
	EXPECT_EQ(eval("a"), "nil");
}

TEST_F(GameLuaFiles, LoadToObjectReportsFailuresAndChecksItsArguments)
{
	HostLogCapture log;
	run("holder = {}");
	const std::string printed = runPrinting("loadLuaFileToObject('scripts/none.lua', holder, 'k')");
	const std::string reason = "Failed to open " + dataPath("scripts/none.lua") + " with errno 2";
	EXPECT_EQ(log.text(), "Unable to load lua file scripts/none.lua: " + reason + "\n");
	EXPECT_EQ(printed, "EXCEPTION: " + reason + "\n");
	EXPECT_EQ(eval("holder.k"), "nil");

	EXPECT_THROW(run("loadLuaFileToObject(1, holder, 'k')"), lua::LuaException);
	EXPECT_THROW(run("loadLuaFileToObject('scripts/none.lua', 'holder', 'k')"), lua::LuaException);
	EXPECT_THROW(run("loadLuaFileToObject('scripts/none.lua', holder)"), lua::LuaException);
}

// saveLevel -----------------------------------------------------------------

TEST_F(GameLuaFiles, SaveLevelWithoutWorldWritesAnEmptyWorld)
{
	std::filesystem::create_directories(dataPath("levels"));
	DebugLog log;
	run("saveLevel('levels/empty')");
	EXPECT_EQ(log.text(), " --- saving level [levels/empty]\n");
	EXPECT_EQ(readFile(dataPath("levels/empty.lua")), "world = {\n\n}\n");
}

TEST_F(GameLuaFiles, SaveLevelWritesOneEntryTablesExactly)
{
	std::filesystem::create_directories(dataPath("levels"));
	run("objects.world = { block1 = { name = 'block1', definition = 'WOOD', x = 1.5, y = -2, angle = 0.25,"
		" strength = 10, xVel = 3 } }\n"
		"saveLevel('levels/one')");
	EXPECT_EQ(readFile(dataPath("levels/one.lua")),
		"world = {\n"
		"    [\"block1\"] = {\n"
		"        [\"y\"] = -2,\n"
		"        [\"x\"] = 1.5,\n"
		"        [\"name\"] = \"block1\",\n"
		"        [\"angle\"] = 0.25,\n"
		"        [\"definition\"] = \"WOOD\",\n"
		"\n"
		"    },\n"
		"\n"
		"}\n");
}

TEST_F(GameLuaFiles, SaveLevelKeepsOnlyTheLevelFieldsOfTheirTypes)
{
	std::filesystem::create_directories(dataPath("levels"));
	run("objects.theme = 5\n"
		"objects.physicsToWorld = '20'\n"
		"objects.worldGravity = 20\n"
		"objects.doNotWaitForMovingObjects = true\n"
		"objects.joints = { j = 1 }\n"
		"objects.unknown = 7\n"
		"objects.world = { 'not a table', [2] = { owner = 'me', startNumber = 3 }, b = { owner = 1, "
		"startNumber = '4', name = 12 } }\n"
		"saveLevel('levels/typed')");
	writeDataFile("levels/typed.enc", readFile(dataPath("levels/typed.lua")));
	run("loadLuaFile('levels/typed.enc', 'back')");
	EXPECT_EQ(eval("back.theme"), "nil");
	EXPECT_EQ(eval("back.physicsToWorld"), "nil");
	EXPECT_EQ(eval("back.worldGravity"), "20");
	EXPECT_EQ(eval("back.doNotWaitForMovingObjects"), "true");
	EXPECT_EQ(eval("back.joints.j"), "1");
	EXPECT_EQ(eval("back.unknown"), "nil");
	EXPECT_EQ(eval("back.world[1]"), "nil");
	// Keys as text; missing strings "", missing numbers 0.
	EXPECT_EQ(eval("back.world['2'].name"), "");
	EXPECT_EQ(eval("back.world['2'].definition"), "");
	EXPECT_EQ(eval("back.world['2'].x"), "0");
	EXPECT_EQ(eval("back.world['2'].owner"), "nil");
	EXPECT_EQ(eval("back.world['2'].startNumber"), "3");
	EXPECT_EQ(eval("back.world.b.owner"), "1");
	EXPECT_EQ(eval("back.world.b.startNumber"), "nil");
	EXPECT_EQ(eval("back.world.b.name"), "12");
	EXPECT_EQ(eval("back.filename"), "nil");
}

TEST_F(GameLuaFiles, SaveLevelErrorsReachTheScript)
{
	EXPECT_THROW(run("saveLevel('no/such/folder/level')"), io::IOException);
}

// saveLuaFile and saveLuaTable -----------------------------------------------

TEST_F(GameLuaFiles, SaveLuaFileWritesEncryptedToTheSaveFolderOrPlainToTheDataFolder)
{
	run("scores = { level1 = 100 }\n"
		"saveLuaFile('scores.lua', 'scores', true)\n"
		"saveLuaFile('plain.lua', 'scores', false)");
	EXPECT_EQ(readSaveFile("scores.lua"), "level1 = 100\n");
	EXPECT_EQ(readFile(dataPath("plain.lua")), "level1 = 100\n");
	EXPECT_TRUE(temporaryFiles(savePath("")).empty());
	EXPECT_TRUE(temporaryFiles(dataPath("")).empty());

	// What the host saves, it reads back.
	lua::LuaTable back = m_host->loadPersistentFile("scores.lua");
	EXPECT_EQ(back.getNumber("level1"), 100.f);
}

TEST_F(GameLuaFiles, SaveLuaFileOfANonTableWritesNothing)
{
	run("notATable = 5\n"
		"saveLuaFile('a.lua', 'notATable', true)\n"
		"saveLuaFile('b.lua', 'missing', true)\n"
		"saveLuaFile('c.lua', 'notATable', false)");
	EXPECT_EQ(readFile(savePath("a.lua")), "<missing>");
	EXPECT_EQ(readFile(savePath("b.lua")), "<missing>");
	EXPECT_EQ(readFile(dataPath("c.lua")), "<missing>");
}

TEST_F(GameLuaFiles, PlainSaveErrorsReachTheScript)
{
	run("t = { a = 1 }");
	EXPECT_THROW(run("saveLuaFile('no/such/folder/t.lua', 't', false)"), io::IOException);
}

TEST_F(GameLuaFiles, EncryptedSavesThatFailAreToldOnceAndTheScriptGoesOn)
{
	writeSaveFile("settings.lua", "volume = 0.5\n", getVariableKey());
	const std::string old = readFile(savePath("settings.lua"));
	const std::string folder = savePath("");
	const std::string save = folder.substr(0, folder.size() - 1);
	run("t = { long = _G.string.rep('x', 2000) }");
	std::string told;
	{
		// Writes fail past 1000 bytes, as on a full disk (the line told is shorter).
		FileSizeLimit limit(1000);
		testing::internal::CaptureStderr();
		run("saveLuaFile('settings.lua', 't', true)\n"
			"saveLuaFile('highscores.lua', 't', true)\n"
			"saveLuaFile('settings.lua', 't', true)\n"
			"after = true");
		told = testing::internal::GetCapturedStderr();
	}
	EXPECT_EQ(eval("after"), "true");
	// The line as the screen shows it: the folder once, and the system's reason.
	EXPECT_EQ(told, "Could not save in " + save + ": File too large\n");
	EXPECT_EQ(eval("saveError"), "Could not save in " + save + ": File too large");
	EXPECT_EQ(readFile(savePath("settings.lua")), old);
	EXPECT_EQ(readFile(savePath("highscores.lua")), "<missing>");
	EXPECT_TRUE(temporaryFiles(folder).empty());

	// The line stays until every file that failed saved again.
	testing::internal::CaptureStderr();
	run("saveLuaFile('highscores.lua', 't', true)");
	EXPECT_EQ(eval("saveError"), "Could not save in " + save + ": File too large");
	run("saveLuaFile('settings.lua', 't', true)");
	EXPECT_EQ(eval("saveError"), "nil");
	EXPECT_NE(readSaveFile("settings.lua").find(std::string(2000, 'x')), std::string::npos);

	// Another reason is told, and so is the same one again after the saves went through.
	run("saveLuaFile('missing/settings.lua', 't', true)");
	{
		FileSizeLimit limit(1000);
		run("saveLuaFile('settings.lua', 't', true)");
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"Could not save in " + save + "/missing: No such file or directory\n"
		"Could not save in " + save + ": File too large\n");
}

TEST_F(GameLuaFiles, ASaveFolderThatCouldNotBeMadeIsToldOnceWithTheReasonWhy)
{
	// The save folder is not there: the player may not write the folder it
	// would be in (the data folder of mode 0555, or one on a read-only file
	// system), nor search it (root's, of mode 0700), or that "folder" is a
	// file or lies below one, so the host's start could not make it. The
	// first save says so once, with the system's reason, on standard error
	// and on screen; the script goes on. Beside it: a folder that is
	// missing though it could be made (the host's start makes it, and the
	// saves go there), and a save folder that is there but may not be
	// written (the system's own reason).
	const testprocess::OrdinaryUser user;
	if (!user.found || geteuid() != 0)
		GTEST_SKIP() << "no user whom modes bind to run the case as";
	const std::string data = m_root + "/data";
	const struct
	{
		const char*	name;
		/** The data folder's mode; 0: the data folder is a file. */
		mode_t		dataMode;
		/** The save folder, below the data folder. */
		const char*	saveFolder;
		bool		saveFolderThere;
		std::string	reason;
	} CASES[] = {
		{"a data folder the player may not write", 0555, "save", false,
			"that folder could not be made (Permission denied)"},
		{"a data folder the player may not search", 0700, "save", false,
			"that folder could not be made (Permission denied)"},
		{"a data folder that is a file", 0, "save", false, "that folder could not be made (Not a directory)"},
		{"a data folder below a file", 0, "sub/save", false, "that folder could not be made (Not a directory)"},
		{"a data folder the player may write", 0777, "save", false, ""},
		{"a save folder the player may not write", 0777, "save", true, "Permission denied"},
	};
	// Each case's host starts as the user, on its save folder.
	destroyHost();
	for (const auto& c : CASES)
	{
		std::error_code ignored;
		std::filesystem::permissions(data, std::filesystem::perms::owner_all, ignored);
		std::filesystem::remove_all(data, ignored);
		ASSERT_EQ(chmod(m_root.c_str(), 0711), 0);
		if (c.dataMode == 0)
		{
			writeFile(data, "x");
		}
		else
		{
			ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
			if (c.saveFolderThere)
			{
				ASSERT_EQ(mkdir((data + "/save").c_str(), 0555), 0);
			}
			ASSERT_EQ(chmod(data.c_str(), c.dataMode), 0);
		}
		const std::string save = data + "/" + c.saveFolder;
		setSaveRoot(save);
		// The host starts as the user: what the save folder is, it decides then.
		const std::string outcome = user.run([&]
		{
			HostLogCapture log;
			makeFileHost();
			run("t = { a = 1 }\nsaveLuaFile('settings.lua', 't', true)\nsaveLuaFile('highscores.lua', 't', true)\n"
				"after = true");
			return log.text() + "|" + eval("saveError") + "|" + eval("after");
		});
		setSaveRoot(savePath(""));
		const std::string line = "Could not save in " + save + ": " + c.reason;
		EXPECT_EQ(outcome, c.reason.empty() ? "|nil|true" : line + "\n|" + line + "|true") << c.name;
		EXPECT_EQ(c.saveFolderThere || c.reason.empty(), std::filesystem::exists(save)) << c.name;
	}
	chmod(data.c_str(), 0755);
}

TEST_F(GameLuaFiles, EncryptionFailureThrowsNamingTheFileAndKeepsTheOldOne)
{
	writeSaveFile("settings.lua", "volume = 0.5\n", getVariableKey());
	const std::string old = readFile(savePath("settings.lua"));
	lua::LuaTable table(m_state);
	table.setNumber("volume", 1.f);
	FailingEncryption failing;
	try
	{
		m_host->saveLuaTable("settings.lua", table, true);
		FAIL() << "no exception";
	}
	catch (const io::IOException& e)
	{
		const std::string message = e.getMessage().format().c_str();
		EXPECT_NE(message.find(savePath("settings.lua")), std::string::npos) << message;
	}
	EXPECT_EQ(readFile(savePath("settings.lua")), old);
}

TEST_F(GameLuaFiles, WriteFailureKeepsTheOldFile)
{
	writeSaveFile("settings.lua", "volume = 0.5\n", getVariableKey());
	writeFile(dataPath("plain.lua"), "volume = 0.5\n");
	const std::string oldSave = readFile(savePath("settings.lua"));
	lua::LuaTable table(m_state);
	table.setString("long", std::string(200, 'x').c_str());
	{
		// Writes fail past 64 bytes; closing the file reports nothing.
		FileSizeLimit limit(64);
		EXPECT_THROW(m_host->saveLuaTable("settings.lua", table, true), io::IOException);
		EXPECT_THROW(m_host->saveLuaTable("plain.lua", table, false), io::IOException);
	}
	EXPECT_EQ(readFile(savePath("settings.lua")), oldSave);
	EXPECT_EQ(readFile(dataPath("plain.lua")), "volume = 0.5\n");
	EXPECT_TRUE(temporaryFiles(savePath("")).empty());
	EXPECT_TRUE(temporaryFiles(dataPath("")).empty());

	// Without the limit the same save goes through.
	m_host->saveLuaTable("settings.lua", table, true);
	EXPECT_NE(readSaveFile("settings.lua").find(std::string(200, 'x')), std::string::npos);
}

TEST_F(GameLuaFiles, LeftoversBesideTheFileAreNoObstacle)
{
	writeSaveFile("settings.lua", "volume = 0.5\n", getVariableKey());
	lua::LuaTable table(m_state);
	table.setNumber("volume", 1.f);
	// A folder where the temporary file once had a fixed name, as another
	// writer may leave it, is left alone and in nobody's way.
	std::filesystem::create_directories(savePath("settings.lua.tmp"));
	m_host->saveLuaTable("settings.lua", table, true);
	EXPECT_EQ(readSaveFile("settings.lua"), "volume = 1\n");
	EXPECT_TRUE(std::filesystem::is_directory(savePath("settings.lua.tmp")));
}

TEST_F(GameLuaFiles, DirectoryNativesDoNothing)
{
	run("created = createDirectory('x')\nchecked = checkDirectory('scripts')");
	EXPECT_EQ(eval("created"), "nil");
	EXPECT_EQ(eval("checked"), "false");
	EXPECT_FALSE(std::filesystem::exists(dataPath("x")));
	EXPECT_FALSE(std::filesystem::exists(savePath("x")));
}

// loadPersistentFile ---------------------------------------------------------

TEST_F(GameLuaFiles, PersistentFileMatrix)
{
	const std::string text = "volume = 0.5\nname = \"player\"\n";
	const struct
	{
		const char*	name;
		std::string	content;
		bool		present;
		const char*	volume;
		int			decrypts;
	} CASES[] = {
		{"missing", "", false, "nil", 0},
		{"current key", gamehosttest::encrypted(text, getVariableKey()), true, "0.5", 1},
		{"legacy key only", gamehosttest::encrypted(text, gamehosttest::legacyKey()), true, "0.5", 2},
		{"neither key", gamehosttest::encrypted(text, getStaticKey()), true, "nil", 2},
		{"plain text", text, true, "nil", 2},
		{"empty file", "", true, "nil", 2},
	};
	for (const auto& c : CASES)
	{
		std::filesystem::remove(savePath("p.lua"));
		if (c.present)
			writeFile(savePath("p.lua"), c.content);
		DecryptCounter counter;
		testing::internal::CaptureStderr();
		lua::LuaTable table = m_host->loadPersistentFile("p.lua");
		testing::internal::GetCapturedStderr();
		EXPECT_TRUE(table.isValid()) << c.name;
		m_host->setTable("p", table);
		EXPECT_EQ(eval("p.volume"), c.volume) << c.name;
		EXPECT_EQ(counter.decrypts(), c.decrypts) << c.name;
	}
}

TEST_F(GameLuaFiles, PersistentFileWithBrokenTextTriesTheLegacyKey)
{
	writeSaveFile("p.lua", "a = 1\nb = nil + 1\nc = 3\n", getVariableKey());
	DecryptCounter counter;
	testing::internal::CaptureStderr();
	lua::LuaTable table = m_host->loadPersistentFile("p.lua");
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(counter.decrypts(), 2);
	// Nothing of a text that failed: the defaults.
	m_host->setTable("p", table);
	EXPECT_EQ(eval("_G.next(p)"), "nil");
}

// What a save file found unreadable became: the lines on standard error and
// the names of the save folder beside the file.
struct KeptAside
{
	std::string					printed;
	std::vector<std::string>	asides;
};

/** The names of folder that start with prefix. */
std::vector<std::string> namesStartingWith( const std::string& folder, const std::string& prefix )
{
	std::vector<std::string> found;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
	{
		const std::string name = e.path().filename().string();
		if (name.compare(0, prefix.size(), prefix) == 0)
			found.push_back(name);
	}
	std::sort(found.begin(), found.end());
	return found;
}

/** The kept-aside name's stamp: "-YYYYMMDD-HHMMSS", maybe "-N" after it. */
bool isStamp( const std::string& text )
{
	const std::string form = "-dddddddd-dddddd";
	if (text.size() < form.size())
		return false;
	for (size_t i = 0; i < text.size(); ++i)
	{
		const char want = i < form.size() ? form[i] : (i == form.size() ? '-' : 'd');
		if (want == 'd' ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != want)
			return false;
	}
	return text.size() != form.size() + 1;
}

TEST_F(GameLuaFiles, UnreadableSaveFilesAreKeptAsideAndReadAsDefaults)
{
	const lang::Array<unsigned char>& key = getVariableKey();
	const struct
	{
		const char*	file;
		std::string	content;
		std::string	reason;
	} CASES[] = {
		{"settings.lua", gamehosttest::encrypted("volume = 0.5\n", getStaticKey()), "it does not decrypt"},
		{"settings.lua", "volume = 0.5\n", "it does not decrypt"},
		{"settings.lua", "", "it does not decrypt"},
		{"settings.lua", gamehosttest::encrypted("volume = 0.5\nb = nil + 1\n", key),
			"its text fails: [string \"ByteArrayInputStream\"]:2: attempt to perform arithmetic on a nil value"},
		{"settings.lua", gamehosttest::encrypted("volume = 0.5\nbirdsLaunched = 'many'\n", key),
			"birdsLaunched is a string, not a number"},
		{"settings.lua", gamehosttest::encrypted("audioEnabled = 1\n", key), "audioEnabled is a number, not a boolean"},
		{"highscores.lua", gamehosttest::encrypted("level1 = 300\nlevel2 = { 500 }\n", key),
			"level2 is a table, not a number"},
		{"highscores.lua", gamehosttest::encrypted("level1 = '300'\n", key), "level1 is a string, not a number"},
	};
	for (const auto& c : CASES)
	{
		writeFile(savePath(c.file), c.content);
		testing::internal::CaptureStderr();
		lua::LuaTable table = m_host->loadPersistentFile(c.file);
		const std::string printed = testing::internal::GetCapturedStderr();
		m_host->setTable("p", table);
		EXPECT_EQ(eval("_G.next(p)"), "nil") << c.reason;
		EXPECT_EQ(readFile(savePath(c.file)), "<missing>") << c.reason;
		const std::vector<std::string> asides = namesStartingWith(savePath(""), std::string(c.file) + ".unreadable");
		ASSERT_EQ(asides.size(), 1u) << c.reason;
		const std::string aside = asides[0];
		EXPECT_TRUE(isStamp(aside.substr(std::string(c.file).size() + 11))) << aside;
		EXPECT_EQ(readFile(savePath(aside)), c.content) << c.reason;
		EXPECT_EQ(printed, "Could not read " + savePath(c.file) + " (" + c.reason + "): it is kept as " + savePath(aside) +
			", and the game starts without it\n");
		std::filesystem::remove(savePath(aside));
	}

	// Values of the right types, and other values, read as they are.
	writeSaveFile("settings.lua", "audioEnabled = false\nvolume = 0.5\nbirdsLaunched = 3\nname = 'x'\nt = {}\n", key);
	writeSaveFile("highscores.lua", "level1 = 300\n", key);
	writeSaveFile("other.lua", "level1 = 'x'\n", key);
	testing::internal::CaptureStderr();
	EXPECT_EQ(m_host->loadPersistentFile("settings.lua").getNumber("birdsLaunched"), 3.f);
	EXPECT_EQ(m_host->loadPersistentFile("highscores.lua").getNumber("level1"), 300.f);
	EXPECT_EQ(m_host->loadPersistentFile("other.lua").getString("level1"), "x");
	// No file is no file: nothing said, nothing made.
	m_host->setTable("p", m_host->loadPersistentFile("missing.lua"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(eval("_G.next(p)"), "nil");
	EXPECT_EQ(namesStartingWith(savePath(""), "missing"), std::vector<std::string>());
}

TEST_F(GameLuaFiles, KeptAsideNamesAreNeverTaken)
{
	// The names of this second and the next few are taken already, and two
	// unreadable files come one after the other: on a system that refuses
	// to replace a name in the rename itself, and on one that cannot
	// (renameat2 without RENAME_NOREPLACE, as some file systems and older
	// kernels, or a filter, refuse it), in a process of its own.
	const struct
	{
		const char*	system;
		int			refusal;
	} SYSTEMS[] = {{"as it is", 0}, {"RENAME_NOREPLACE refused with EINVAL", EINVAL},
		{"no renameat2 (ENOSYS, which the C library reports as EINVAL)", ENOSYS}};
	for (const auto& system : SYSTEMS)
	{
		for (const std::string& name : namesStartingWith(savePath(""), "settings.lua"))
			std::filesystem::remove(savePath(name));
		const time_t now = time(nullptr);
		std::vector<std::string> planted;
		for (time_t t = now - 1; t <= now + 3; ++t)
		{
			char stamp[32];
			struct tm local;
			localtime_r(&t, &local);
			strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
			planted.push_back(std::string("settings.lua.unreadable-") + stamp);
			writeFile(savePath(planted.back()), "planted " + planted.back());
		}
		const auto readTwo = [&]
		{
			HostLogCapture log;
			writeFile(savePath("settings.lua"), "first");
			m_host->loadPersistentFile("settings.lua");
			writeFile(savePath("settings.lua"), "second");
			m_host->loadPersistentFile("settings.lua");
			return std::string("read");
		};
		const std::string outcome = system.refusal == 0 ? readTwo() : testprocess::inChild([&]
		{
			const int refusal = system.refusal;
			const bool filtered = refusal == EINVAL ? testprocess::failSystemCall(SYS_renameat2, EINVAL, 4, RENAME_NOREPLACE) :
				testprocess::failSystemCall(SYS_renameat2, ENOSYS);
			const std::string probe = savePath("probe");
			if (!filtered || renameat2(AT_FDCWD, probe.c_str(), AT_FDCWD, (probe + "2").c_str(), RENAME_NOREPLACE) == 0 ||
				errno != EINVAL)
				return std::string("<no filter>");
			return readTwo();
		});
		if (outcome == "<no filter>")
		{
			ADD_FAILURE() << "no seccomp filter in this process: " << system.system;
			continue;
		}
		EXPECT_EQ(outcome, "read") << system.system;

		std::vector<std::string> contents;
		for (const std::string& name : namesStartingWith(savePath(""), "settings.lua"))
			contents.push_back(readFile(savePath(name)));
		std::sort(contents.begin(), contents.end());
		std::vector<std::string> expected = {"first", "second"};
		for (const std::string& name : planted)
			expected.push_back("planted " + name);
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(contents, expected) << system.system;
	}
}

TEST_F(GameLuaFiles, AnUnreadableFileThatCannotBeKeptAsideIsNeverReplaced)
{
	writeFile(savePath("settings.lua"), "unreadable");
	const std::string save = savePath("").substr(0, savePath("").size() - 1);
	// The folder may be read but not written while the file is read, and
	// written again after: in a process that mode bits hold for.
	const std::string outcome = testprocess::inChild([&]
	{
		if (!testprocess::giveUpFileAccessOverride())
			return std::string("<cannot give up file access override>");
		chmod(save.c_str(), 0500);
		testing::internal::CaptureStderr();
		m_host->setTable("p", m_host->loadPersistentFile("settings.lua"));
		chmod(save.c_str(), 0700);
		run("p.a = 1\nsaveLuaFile('settings.lua', 'p', true)");
		lua::LuaTable table(m_state);
		bool thrown = false;
		try
		{
			m_host->saveLuaTable("settings.lua", table, true);
		}
		catch (const io::IOException&)
		{
			thrown = true;
		}
		return testing::internal::GetCapturedStderr() + eval("_G.next(p)") + (thrown ? " thrown" : " not thrown");
	});
	chmod(save.c_str(), 0700);
	if (outcome == "<cannot give up file access override>")
		GTEST_SKIP() << "this process cannot give up CAP_DAC_OVERRIDE: mode bits do not hold for it";
	EXPECT_EQ(outcome, "Could not read " + savePath("settings.lua") + " (it does not decrypt) nor keep it aside (errno 13, "
		"Permission denied): the game starts without it and leaves it as it is\n"
		"Could not save in " + save + ": " + savePath("settings.lua") + " is not replaced: it could not be read nor kept "
		"aside\na thrown");
	EXPECT_EQ(readFile(savePath("settings.lua")), "unreadable");
	EXPECT_EQ(namesStartingWith(savePath(""), ""), std::vector<std::string>{"settings.lua"});
}

TEST_F(GameLuaFiles, ASaveTheSystemCannotReadNowStaysAsItIsAndIsNeverReplaced)
{
	// A good save that the game cannot open for a reason of the system:
	// it belongs to another user and has mode 000 (the game runs as an
	// ordinary user who owns the save folder and so could rename the file),
	// or no descriptor is left. The file is not to blame: it stays, is never
	// replaced while the game runs, and is read at the next start.
	writeSaveFile("settings.lua", "volume = 0.5\n", getVariableKey());
	const std::string good = readFile(savePath("settings.lua"));
	const std::string save = savePath("").substr(0, savePath("").size() - 1);
	const testprocess::OrdinaryUser user;
	ASSERT_TRUE(user.found);

	// Reads the settings, with during() in force, then saves them twice:
	// through the script and through saveLuaTable. What the host said, what
	// it read, and whether saveLuaTable threw.
	const auto readThenSave = [&] (const std::function<void()>& during, const std::function<void()>& after)
	{
		HostLogCapture log;
		during();
		m_host->setTable("p", m_host->loadPersistentFile("settings.lua"));
		after();
		run("p.a = 1\nsaveLuaFile('settings.lua', 'p', true)");
		lua::LuaTable table(m_state);
		bool thrown = false;
		try
		{
			m_host->saveLuaTable("settings.lua", table, true);
		}
		catch (const io::IOException&)
		{
			thrown = true;
		}
		return log.text() + eval("p.volume") + (thrown ? " thrown" : " not thrown");
	};
	const auto nothing = [] {};

	struct rlimit files;
	getrlimit(RLIMIT_NOFILE, &files);
	const struct
	{
		const char*	name;
		std::string	reason;
		std::function<std::string()>	read;
	} CASES[] = {
		{"another user's file of mode 000", "errno 13, Permission denied", [&]
		{
			return user.run([&] {return readThenSave(nothing, nothing);});
		}},
		{"no descriptor left", "errno 24, Too many open files", [&]
		{
			return testprocess::inChild([&]
			{
				// Every descriptor below the lowest free one is taken.
				const int lowest = open("/dev/null", O_RDONLY);
				close(lowest);
				struct rlimit none = files;
				none.rlim_cur = static_cast<rlim_t>(lowest);
				return readThenSave([&] {setrlimit(RLIMIT_NOFILE, &none);}, [&] {setrlimit(RLIMIT_NOFILE, &files);});
			});
		}},
	};
	for (const auto& c : CASES)
	{
		// The folder is the user's; the file another's (root's, when the tests run as root).
		ASSERT_EQ(chmod(m_root.c_str(), 0711), 0);
		if (geteuid() == 0)
		{
			ASSERT_EQ(chown(save.c_str(), user.uid, user.gid), 0);
		}
		ASSERT_EQ(chmod(savePath("settings.lua").c_str(), 0), 0);
		const std::string outcome = c.read();
		EXPECT_EQ(outcome, "Could not read " + savePath("settings.lua") + " (" + c.reason + "): the game starts without it "
			"and leaves it as it is\n"
			"Could not save in " + save + ": " + savePath("settings.lua") + " is not replaced: it could not be read\n"
			"nil thrown") << c.name;
		struct stat info;
		ASSERT_EQ(stat(savePath("settings.lua").c_str(), &info), 0) << c.name;
		EXPECT_EQ(info.st_mode & 07777, 0u) << c.name;
		EXPECT_EQ(readFile(savePath("settings.lua")), good) << c.name;
		EXPECT_EQ(namesStartingWith(savePath(""), ""), std::vector<std::string>{"settings.lua"}) << c.name;

		// The next start reads it.
		ASSERT_EQ(chmod(savePath("settings.lua").c_str(), 0600), 0);
		EXPECT_EQ(m_host->loadPersistentFile("settings.lua").getNumber("volume"), 0.5f) << c.name;
	}
}

TEST_F(GameLuaFiles, AShortReadIsAnError)
{
	// A stream that ends before the size it gave.
	const unsigned char bytes[10] = {};
	io::ByteArrayInputStream in(bytes, 10);
	try
	{
		GameLuaInspector::readAll(in, 20);
		FAIL() << "no exception";
	}
	catch (const io::IOException& e)
	{
		EXPECT_EQ(std::string(e.getMessage().format().c_str()), "Read 10 of 20 bytes from " +
			std::string(in.toString().c_str()) + ": the file ended early");
	}
	io::ByteArrayInputStream whole(bytes, 10);
	EXPECT_EQ(GameLuaInspector::readAll(whole, 10).size(), 10);
}

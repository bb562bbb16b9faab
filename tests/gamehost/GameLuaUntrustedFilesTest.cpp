// What the host's files may be and where scripts' names may lead: data and
// save files are read only as regular files within their size limits, and
// every name a script gives stays inside its folder, also through links.
// Refusals name the file.
#include "ScriptFilePath.h"

#include "support/gamehost/GameHostFixture.h"
#include "support/process/ChildCall.h"
#include "support/process/SystemCallFilter.h"

#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using gamehosttest::GameHostFixture;
using gamehosttest::HostLogCapture;

namespace
{

const long long DATA_LIMIT = 16ll << 20;
const long long SAVE_LIMIT = 4ll << 20;

class UntrustedFiles : public GameHostFixture
{
protected:
	void SetUp() override
	{
		GameHostFixture::SetUp();
		makeFileHost();
	}

	/** The message of compile's refusal of the script at path, or "<none>". */
	std::string compileRefusal( const std::string& path )
	{
		try
		{
			m_host->compile(path.c_str());
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
		return "<none>";
	}

	/** The message of the io::IOException of chunk, or "<none>". */
	std::string refusal( const std::string& chunk )
	{
		try
		{
			run(chunk);
		}
		catch (const io::IOException& e)
		{
			return e.getMessage().format().c_str();
		}
		return "<none>";
	}

	/** The text of table as the host saves it. */
	static std::string textOf( const lua::LuaTable& table )
	{
		io::ByteArrayOutputStream out(0);
		table.write(&out, 0, false);
		return gamehosttest::text(out.array());
	}
};

/** What is planted where a file is read: three kinds of file that are no regular file, and one too large. */
const char* const KINDS[] = {"folder", "device", "pipe", "beyond the limit"};

/** Plants kind at path; "beyond the limit" is a sparse file of limit + 1 bytes. */
void plant( const std::string& path, const std::string& kind, long long limit )
{
	std::filesystem::remove_all(path);
	if (kind == "folder")
		std::filesystem::create_directory(path);
	else if (kind == "device")
		std::filesystem::create_symlink("/dev/zero", path);
	else if (kind == "pipe")
		ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
	else
	{
		std::ofstream(path, std::ios::binary).close();
		std::filesystem::resize_file(path, static_cast<uintmax_t>(limit + 1));
	}
}

} // namespace

// Kinds and sizes ------------------------------------------------------------

TEST_F(UntrustedFiles, DataFilesAreReadOnlyAsRegularFilesWithinTheirLimit)
{
	const std::string path = dataPath("scripts/t.lua");
	for (const std::string kind : KINDS)
	{
		plant(path, kind, DATA_LIMIT);
		const std::string reason = path +
			(kind == "beyond the limit" ? " is larger than 16777216 bytes" : " is not a regular file");
		// The device is a link to /dev/zero: a script's name is refused before the file is opened.
		EXPECT_EQ(runPrinting("loadLuaFile('scripts/t.lua', 'target')"), kind != "device" ? "EXCEPTION: " + reason + "\n" :
			"EXCEPTION: Refused file name \"scripts/t.lua\": a link in its path leads out of its folder\n") << kind;
		EXPECT_EQ(eval("target"), "nil") << kind;
		EXPECT_EQ(compileRefusal(path), "Unable to load the main script " + path + ": " + reason) << kind;
		EXPECT_FALSE(GameLuaInspector::compiled(*m_host)) << kind;
	}

	// A table padded by a comment to exactly the limit is read.
	const std::string text = "x = 1\n--";
	std::filesystem::remove(path);
	writeDataFile("scripts/t.lua", text + std::string(static_cast<size_t>(DATA_LIMIT - 1) - text.size(), 'x'));
	ASSERT_EQ(static_cast<long long>(std::filesystem::file_size(path)), DATA_LIMIT);
	run("loadLuaFile('scripts/t.lua', 'target')");
	EXPECT_EQ(eval("target.x"), "1");
}

TEST_F(UntrustedFiles, SaveFilesAreReadOnlyAsRegularFilesWithinTheirLimit)
{
	// A real settings file padded by a comment to exactly the limit: read.
	const std::string text = "volume = 0.5\n--";
	const std::string padded = text + std::string(static_cast<size_t>(SAVE_LIMIT - 1) - text.size(), 'x');
	writeSaveFile("settings.lua", padded, getVariableKey());
	ASSERT_EQ(static_cast<long long>(std::filesystem::file_size(savePath("settings.lua"))), SAVE_LIMIT);
	m_host->setTable("p", m_host->loadPersistentFile("settings.lua"));
	EXPECT_EQ(eval("p.volume"), "0.5");

	// The others read as nothing, at once, and are kept aside: the name is free for the next save.
	for (const std::string kind : KINDS)
	{
		plant(savePath("settings.lua"), kind, SAVE_LIMIT);
		testing::internal::CaptureStderr();
		lua::LuaTable table = m_host->loadPersistentFile("settings.lua");
		const std::string told = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(table.isValid()) << kind;
		m_host->setTable("p", table);
		EXPECT_EQ(eval("_G.next(p)"), "nil") << kind;
		EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(savePath("settings.lua")))) << kind;
		EXPECT_EQ(told.rfind("Could not read " + savePath("settings.lua") + " (", 0), 0u) << told;
		const bool why = told.find(" is not a regular file): it is kept as ") != std::string::npos ||
			told.find(" is larger than 4194304 bytes): it is kept as ") != std::string::npos;
		EXPECT_TRUE(why) << told;
	}
}

namespace
{

/** The controlling terminal of this process (tty_nr of /proc/self/stat): 0 for none. */
long controllingTerminal()
{
	std::ifstream in("/proc/self/stat");
	const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// After the name in parentheses: state, ppid, pgrp, session, tty_nr.
	std::istringstream fields(stat.substr(stat.rfind(')') + 1));
	std::string state;
	long ppid = 0, group = 0, session = 0, terminal = -1;
	fields >> state >> ppid >> group >> session >> terminal;
	return terminal;
}

} // namespace

TEST_F(UntrustedFiles, SaveFilesBehindLinksAreKeptAsideUnopenedUnlessTheyLeadToARegularFile)
{
	// A link that leads to anything but a regular file is kept aside as the
	// thing itself would be, without the thing being opened: the pipe, which
	// is watched, sees no open at all.
	const std::string fifo = m_root + "/fifo";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	std::filesystem::create_directory(m_root + "/folder");
	const std::string good = m_root + "/good.lua";
	writeFile(good, gamehosttest::encrypted("volume = 0.5\n", getVariableKey()));
	const std::string path = savePath("settings.lua");
	const std::string NOT_REGULAR = "Could not read " + path + " (" + path + " is not a regular file): it is kept as ";
	const struct
	{
		const char*	name;
		std::string	target;
		std::string	told;
		const char*	volume;
	} CASES[] = {
		{"a pipe", fifo, NOT_REGULAR, "nil"},
		{"a device", "/dev/zero", NOT_REGULAR, "nil"},
		{"a folder", m_root + "/folder", NOT_REGULAR, "nil"},
		{"nothing", m_root + "/missing", "Could not read " + path + " (" + path + " is a link that leads to no file it "
			"can read (errno 2, No such file or directory)): it is kept as ", "nil"},
		{"a loop", "settings.lua", "Could not read " + path + " (" + path + " is a link that leads to no file it can "
			"read (errno 40, Too many levels of symbolic links)): it is kept as ", "nil"},
		{"a regular file", good, "", "0.5"},
	};
	for (const auto& c : CASES)
	{
		std::filesystem::create_symlink(c.target, path);
		const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		ASSERT_GE(watch, 0);
		ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_ALL_EVENTS), 0);
		HostLogCapture log;
		m_host->setTable("p", m_host->loadPersistentFile("settings.lua"));
		char events[4096];
		EXPECT_LE(read(watch, events, sizeof(events)), 0) << c.name << ": the pipe was opened";
		close(watch);
		EXPECT_EQ(eval("p.volume"), c.volume) << c.name;
		EXPECT_EQ(log.text().substr(0, c.told.size()), c.told) << c.name;
		if (c.told.empty())
		{
			EXPECT_EQ(log.text(), "") << c.name;
			EXPECT_TRUE(std::filesystem::is_symlink(path)) << c.name;
			std::filesystem::remove(path);
			continue;
		}
		// The link itself is kept aside, leading where it led.
		EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.name;
		const std::string aside = log.text().substr(c.told.size(), log.text().find(", and the game") - c.told.size());
		EXPECT_TRUE(std::filesystem::is_symlink(aside)) << c.name << ": " << log.text();
		std::error_code ignored;
		EXPECT_EQ(std::filesystem::read_symlink(aside, ignored).string(), c.target) << c.name;
		std::filesystem::remove(aside, ignored);
	}
	EXPECT_TRUE(std::filesystem::is_fifo(fifo));
	EXPECT_EQ(readFile(good), gamehosttest::encrypted("volume = 0.5\n", getVariableKey()));
}

TEST_F(UntrustedFiles, NoSaveOrDataFileBecomesTheControllingTerminal)
{
	// A link to a terminal in place of the settings or the main script, read
	// by a process that has no controlling terminal and leads its session (as
	// a game started from a desktop's menu may): an open without O_NOCTTY
	// would make the terminal the game's, and its hang-up and keys the
	// game's signals. The terminal is a pseudo-terminal of the test's own.
	const std::string script = dataPath("scripts_common/gamelogic.lua");
	const struct
	{
		const char*							name;
		std::string							link;
		std::function<std::string()>		read;
	} CASES[] = {
		{"the settings", savePath("settings.lua"), [&]
		{
			HostLogCapture log;
			m_host->loadPersistentFile("settings.lua");
			return log.text().substr(0, log.text().find(": it is kept as "));
		}},
		{"the main script", script, [&]
		{
			return compileRefusal(script);
		}},
	};
	for (const auto& c : CASES)
	{
		const std::string outcome = testprocess::inChild([&]
		{
			const int master = posix_openpt(O_RDWR | O_NOCTTY);
			if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master))
				return std::string("<no pseudo-terminal>");
			std::filesystem::create_symlink(ptsname(master), c.link);
			if (setsid() < 0 || controllingTerminal() != 0)
				return std::string("<no session of its own>");
			const std::string told = c.read();
			return told + "; controlling terminal: " + (controllingTerminal() == 0 ? "none" : "taken");
		});
		if (outcome == "<no pseudo-terminal>")
			GTEST_SKIP() << "no pseudo-terminal to open";
		const std::string notRegular = c.link + " is not a regular file";
		const std::string told = c.link == script ? "Unable to load the main script " + script + ": " + notRegular :
			"Could not read " + c.link + " (" + notRegular + ")";
		EXPECT_EQ(outcome, told + "; controlling terminal: none") << c.name;
	}
}

TEST_F(UntrustedFiles, EncryptedSavesBeyondTheReadLimitAreNotWritten)
{
	writeSaveFile("big.lua", "old = true\n", getVariableKey());
	const std::string old = readFile(savePath("big.lua"));
	// A text of 4 MiB - 1 bytes encrypts to exactly the limit, 16 bytes more to one block beyond.
	lua::LuaTable table(m_state);
	table.setString("pad", "");
	const size_t overhead = textOf(table).size();
	table.setString("pad", std::string(static_cast<size_t>(SAVE_LIMIT + 15) - overhead, 'x').c_str());
	try
	{
		m_host->saveLuaTable("big.lua", table, true);
		FAIL() << "no exception";
	}
	catch (const io::IOException& e)
	{
		EXPECT_EQ(std::string(e.getMessage().format().c_str()), savePath("big.lua") + " is larger than 4194304 bytes");
	}
	EXPECT_EQ(readFile(savePath("big.lua")), old);

	table.setString("pad", std::string(static_cast<size_t>(SAVE_LIMIT - 1) - overhead, 'x').c_str());
	m_host->saveLuaTable("big.lua", table, true);
	EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(savePath("big.lua"))), SAVE_LIMIT);
	EXPECT_EQ(m_host->loadPersistentFile("big.lua").getString("pad").length(), SAVE_LIMIT - 1 - static_cast<long long>(overhead));
}

// Names ----------------------------------------------------------------------

TEST_F(UntrustedFiles, NamesThatLeaveTheirFolderAreRefusedNamingThem)
{
	// What the names would reach: a table beside the data folder and a level in the bundle.
	writeFile(m_root + "/bundle/x.lua", gamehosttest::encrypted("escaped = 1\n", getStaticKey()));
	writeFile(m_root + "/x.lua", gamehosttest::encrypted("escaped = 2\n", getStaticKey()));
	writeFile(m_root + "/bundle/outside.lua", gamehosttest::encrypted("filename = 'outside.lua'\n", getStaticKey()));
	const std::string OUT = "\": it leads out of its folder\n";
	const std::string NONE = "\": it names no file\n";

	const struct
	{
		std::string	chunk;
		std::string	printed;
	} LOADS[] = {
		{"loadLuaFile('../x.lua', 'target')", "../x.lua" + OUT},
		{"loadLuaFile('scripts/../../../x.lua', 'target')", "scripts/../../../x.lua" + OUT},
		// The message shows the name's backslashes doubled (lang::printable).
		{"loadLuaFile('..\\\\..\\\\x.lua', 'target')", "..\\\\..\\\\x.lua" + OUT},
		{"loadLuaFile('../../../../../../../../x.lua', 'target')", "../../../../../../../../x.lua" + OUT},
		// Segments that only look like names: the path's folding reads "b.." and "..a" as "..".
		{"loadLuaFile('ab../../x.lua', 'target')", "ab../../x.lua" + OUT},
		{"loadLuaFile('..a/x.lua', 'target')", "..a/x.lua" + OUT},
		{"loadLuaFile('', 'target')", NONE},
		{"loadLuaFile('/', 'target')", "/" + NONE},
		{"loadLuaFile('scripts/..', 'target')", "scripts/.." + NONE},
		{"holder = {}\nloadLuaFileToObject('../x.lua', holder, 'target')\ntarget = holder.target", "../x.lua" + OUT},
	};
	for (const auto& c : LOADS)
	{
		EXPECT_EQ(runPrinting(c.chunk), "EXCEPTION: Refused file name \"" + c.printed) << c.chunk;
		EXPECT_EQ(eval("target"), "nil") << c.chunk;
		EXPECT_EQ(eval("escaped"), "nil") << c.chunk;
	}
	run("objects.world = {}");
	runPrinting("loadLevel('../outside')");
	EXPECT_EQ(eval("loadedObjects"), "nil");

	run("t = { a = 1 }");
	const struct
	{
		std::string	chunk;
		std::string	message;
	} SAVES[] = {
		{"saveLevel('../../x')", "Refused file name \"../../x\": it leads out of its folder"},
		{"saveLevel('levels/../../../x')", "Refused file name \"levels/../../../x\": it leads out of its folder"},
		{"saveLevel('')", "Refused file name \"\": it names no file"},
		{"saveLuaFile('../x.lua', 't', true)", "Refused file name \"../x.lua\": it leads out of its folder"},
		{"saveLuaFile('../../x.lua', 't', false)", "Refused file name \"../../x.lua\": it leads out of its folder"},
		{"saveLuaFile('', 't', true)", "Refused file name \"\": it names no file"},
	};
	for (const auto& c : SAVES)
		EXPECT_EQ(refusal(c.chunk), c.message) << c.chunk;
	// Nothing was written outside the folders.
	EXPECT_EQ(readFile(m_root + "/x.lua"), gamehosttest::encrypted("escaped = 2\n", getStaticKey()));
	EXPECT_EQ(readFile(m_root + "/bundle/x.lua"), gamehosttest::encrypted("escaped = 1\n", getStaticKey()));
}

TEST_F(UntrustedFiles, NamesThatStayInsideAndAbsoluteNamesNameFilesOfTheFolder)
{
	writeDataFile("scripts/inside.lua", "a = 1\n");
	run("loadLuaFile('/scripts/inside.lua', 'first')\n"
		"loadLuaFile('levels/../scripts/./inside.lua', 'second')\n"
		"t = { b = 2 }\n"
		"saveLuaFile('/abs.lua', 't', true)\n"
		"saveLuaFile('//abs.lua', 't', false)\n"
		"saveLevel('/level')");
	EXPECT_EQ(eval("first.a"), "1");
	EXPECT_EQ(eval("second.a"), "1");
	EXPECT_EQ(readSaveFile("abs.lua"), "b = 2\n");
	EXPECT_EQ(readFile(dataPath("abs.lua")), "b = 2\n");
	EXPECT_NE(readFile(dataPath("level.lua")), "<missing>");

	// Also when the save folder is the working directory (a host that starts on it).
	destroyHost();
	const std::filesystem::path cwd = std::filesystem::current_path();
	std::filesystem::current_path(savePath(""));
	setSaveRoot("");
	makeFileHost();
	run("t = { b = 2 }\nsaveLuaFile('/ju-saves-test-abs.lua', 't', true)");
	destroyHost();
	std::filesystem::current_path(cwd);
	setSaveRoot(savePath(""));
	EXPECT_EQ(readSaveFile("ju-saves-test-abs.lua"), "b = 2\n");
	EXPECT_FALSE(std::filesystem::exists("/ju-saves-test-abs.lua"));
	std::filesystem::remove("/ju-saves-test-abs.lua");
}

// Links ----------------------------------------------------------------------

TEST_F(UntrustedFiles, NamesThroughLinksThatLeadOutAreRefusedAndLinksThatStayInsideAreFollowed)
{
	const std::string outside = m_root + "/outside";
	writeFile(outside + "/secret.lua", gamehosttest::encrypted("secret = 1\n", getStaticKey()));
	writeDataFile("scripts/inside.lua", "a = 1\n");
	std::filesystem::create_symlink(outside, dataPath("evil"));
	std::filesystem::create_symlink("../../outside", dataPath("climbing"));
	std::filesystem::create_symlink(outside + "/secret.lua", dataPath("last.lua"));
	std::filesystem::create_symlink(outside, savePath("evil"));
	std::filesystem::create_symlink("scripts", dataPath("alias"));
	std::filesystem::create_symlink("scripts/..", dataPath("here"));
	const std::string LINK = "\": a link in its path leads out of its folder";

	const char* const LOADS[] = {"evil/secret.lua", "climbing/secret.lua", "last.lua", "here/evil/secret.lua"};
	for (const char* name : LOADS)
	{
		EXPECT_EQ(runPrinting(std::string("loadLuaFile('") + name + "', 'target')"),
			std::string("EXCEPTION: Refused file name \"") + name + LINK + "\n") << name;
		EXPECT_EQ(eval("target"), "nil") << name;
	}
	run("t = { a = 1 }");
	const struct
	{
		std::string	chunk;
		std::string	name;
	} SAVES[] = {
		{"saveLevel('evil/lvl')", "evil/lvl"},
		{"saveLuaFile('evil/p.lua', 't', true)", "evil/p.lua"},
		{"saveLuaFile('evil/p.lua', 't', false)", "evil/p.lua"},
		{"saveLuaFile('climbing/p.lua', 't', false)", "climbing/p.lua"},
	};
	for (const auto& c : SAVES)
		EXPECT_EQ(refusal(c.chunk), "Refused file name \"" + c.name + LINK) << c.chunk;
	std::vector<std::string> written;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(outside))
		written.push_back(e.path().filename().string());
	EXPECT_EQ(written, std::vector<std::string>{"secret.lua"});

	// Links whose targets stay inside lead where they point.
	run("loadLuaFile('alias/inside.lua', 'first')\n"
		"loadLuaFile('here/scripts/inside.lua', 'second')\n"
		"saveLuaFile('alias/saved.lua', 't', false)");
	EXPECT_EQ(eval("first.a"), "1");
	EXPECT_EQ(eval("second.a"), "1");
	EXPECT_EQ(readFile(dataPath("scripts/saved.lua")), "a = 1\n");
}

TEST_F(UntrustedFiles, TheSystemsResolutionAndTheOneNameByNameAgree)
{
	// folder/a/b, folder/file, and links of every kind below folder.
	const std::string folder = m_root + "/resolve";
	writeFile(folder + "/a/b", "b");
	writeFile(folder + "/file", "f");
	writeFile(m_root + "/x", "x");
	const struct
	{
		const char*	link;
		std::string	target;
	} LINKS[] = {
		{"in", "a"}, {"up", "a/.."}, {"out", "../x"}, {"deep", "a/../../x"}, {"chain", "a/../out"},
		{"absolute", folder + "/a"}, {"loop", "loop"}, {"dangling", "missing/../../x"}, {"danglingOut", "../missing"},
	};
	for (const auto& l : LINKS)
		std::filesystem::create_symlink(l.target, folder + "/" + l.link);
	const struct
	{
		const char*	relative;
		bool		out;
	} CASES[] = {
		{"a/b", false}, {"a/missing", false}, {"missing/x", false}, {"file/x", false}, {"in/b", false},
		{"in", false}, {"up/a/b", false}, {"up/up/in/b", false}, {"loop/x", false}, {"dangling", false},
		{"a/../a/b", false}, {"..", true}, {"a/../..", true}, {"out", true}, {"deep", true}, {"chain", true},
		{"up/out", true}, {"in/../out", true}, {"absolute", true}, {"absolute/b", true}, {"danglingOut", true},
		{"danglingOut/x", true},
	};
	for (const bool byComponents : {false, true})
	{
		for (const auto& c : CASES)
			EXPECT_EQ(leadsOutOfFolder(folder.c_str(), c.relative, byComponents), c.out)
				<< c.relative << (byComponents ? " by components" : " by the system");
	}
	// The working directory as the folder.
	const std::filesystem::path cwd = std::filesystem::current_path();
	std::filesystem::current_path(folder);
	const bool inside = leadsOutOfFolder("", "in/b"), out = leadsOutOfFolder("", "out", true);
	std::filesystem::current_path(cwd);
	EXPECT_FALSE(inside);
	EXPECT_TRUE(out);
}

TEST_F(UntrustedFiles, NoFolderSwappedForALinkLeadsASaveOrALoadOut)
{
	// Whoever may write in a folder can swap a sub-folder and a link to a
	// folder outside, over and over (renameat2 with RENAME_EXCHANGE), while
	// the game saves into the sub-folder and loads from it. Whenever a name
	// is checked and later opened by its path again, some saves and loads
	// land outside. Nothing may be written, created or opened there: the
	// outside folder is watched. With the system's resolution below a
	// folder, and, in a process of its own where the system lacks it
	// (openat2 refused), with the resolution name by name.
	const std::string outside = m_root + "/outside";
	writeFile(outside + "/x.lua", gamehosttest::encrypted("escaped = 1\n", getStaticKey()));
	writeFile(outside + "/p.lua", "outside");
	writeDataFile("sub/x.lua", "inside = 1\n");
	std::filesystem::create_directories(savePath("sub"));
	for (const std::string& folder : {savePath(""), dataPath("")})
		std::filesystem::create_symlink(outside, folder + "swap");
	run("t = { a = 1 }");

	const int TRIES = 2000;
	const auto raceSavesAndLoads = [&]
	{
		const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (watch < 0 || inotify_add_watch(watch, outside.c_str(), IN_ALL_EVENTS) < 0)
			return std::string("<no inotify>");
		const auto swap = [&] (const std::string& folder)
		{
			return renameat2(AT_FDCWD, (folder + "sub").c_str(), AT_FDCWD, (folder + "swap").c_str(), RENAME_EXCHANGE) == 0;
		};
		for (const std::string& folder : {savePath(""), dataPath("")})
			if (!swap(folder) || !swap(folder))
				return std::string("<no RENAME_EXCHANGE>");
		std::atomic<bool> stop(false);
		std::atomic<int> swaps(0);
		std::thread swapper([&]
		{
			while (!stop)
			{
				for (const std::string& folder : {savePath(""), dataPath("")})
					swaps += swap(folder);
			}
		});
		int saved = 0, loaded = 0;
		{
			HostLogCapture log;
			testing::internal::CaptureStdout();
			for (int i = 0; i < TRIES; ++i)
			{
				try
				{
					run("saveLuaFile('sub/p.lua', 't', true)");
					++saved;
				}
				catch (const io::IOException&)
				{
				}
				run("inside = nil\nloadLuaFile('sub/x.lua', '')");
				loaded += eval("inside") == "1";
			}
			testing::internal::GetCapturedStdout();
		}
		stop = true;
		swapper.join();
		char events[4096];
		const ssize_t seen = read(watch, events, sizeof(events));
		close(watch);
		return "events outside: " + std::to_string(seen > 0 ? seen : 0) + ", escaped: " + eval("escaped") +
			" (" + std::to_string(saved) + " saves and " + std::to_string(loaded) + " loads inside, " +
			std::to_string(swaps) + " swaps)";
	};

	for (const bool bySystem : {true, false})
	{
		const std::string outcome = bySystem ? raceSavesAndLoads() : testprocess::inChild([&]
		{
			if (!testprocess::failSystemCall(SYS_openat2, ENOSYS))
				return std::string("<no filter>");
			return raceSavesAndLoads();
		});
		if (outcome == "<no RENAME_EXCHANGE>")
			GTEST_SKIP() << "the file system cannot exchange two names";
		ASSERT_NE(outcome, "<no inotify>");
		ASSERT_NE(outcome, "<no filter>");
		EXPECT_EQ(outcome.substr(0, outcome.find(" (")), "events outside: 0, escaped: nil")
			<< outcome << (bySystem ? " by the system" : " name by name");
	}
	std::vector<std::string> names;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(outside))
		names.push_back(e.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"p.lua", "x.lua"}));
	EXPECT_EQ(readFile(outside + "/p.lua"), "outside");
}

// Names from outside in the lines the game prints: the save folder and the
// data folder lie below a folder whose name holds a line break, terminal
// commands and a byte that is no UTF-8, and the scripts name files with
// such characters too. Every line names them escaped (lang::printable) and
// stays one line; the fixed words around them stay as they are.
#include "SaveFolderLock.h"

#include "support/gamehost/GameHostFixture.h"

#include <lang/Exception.h>
#include <lang/shortened.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

using gamehosttest::GameHostFixture;
using gamehosttest::HostLogCapture;

namespace
{

/** The folder that holds the save and data folders, and how the lines show it. */
const std::string ODD = "saves\nFAKE: injected line\x1b[2J\xff";
const std::string ODD_SHOWN = "saves\\nFAKE: injected line\\x1B[2J\\xFF";

class PrintedNames : public GameHostFixture
{
protected:
	void SetUp() override
	{
		GameHostFixture::SetUp();
		std::filesystem::create_directories(m_root + "/" + ODD + "/save");
		std::filesystem::create_directories(m_root + "/" + ODD + "/bundle/data/scripts");
		setSaveRoot(m_root + "/" + ODD + "/save/");
		m_os.setDefaultDataPath(m_root + "/" + ODD + "/bundle");
		makeFileHost();
	}

	/** A file of the save folder, and its path as the lines show it. */
	std::string save( const std::string& name ) const		{return m_root + "/" + ODD + "/save/" + name;}
	std::string shownSave( const std::string& name ) const	{return m_root + "/" + ODD_SHOWN + "/save/" + name;}
	/** The same for the data folder. */
	std::string data( const std::string& name ) const		{return m_root + "/" + ODD + "/bundle/data/" + name;}
	std::string shownData( const std::string& name ) const	{return m_root + "/" + ODD_SHOWN + "/bundle/data/" + name;}

	/** What chunk wrote to the host's log and to standard output. */
	std::string printedBy( const std::string& chunk )
	{
		HostLogCapture log;
		const std::string out = runPrinting(chunk);
		return log.text() + out;
	}

	/** The message of the exception of call, or "<none>". */
	static std::string messageOf( const std::function<void()>& call )
	{
		try
		{
			call();
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
		return "<none>";
	}

	/** The one name of the save folder that starts with prefix, or "<none>". */
	std::string keptAside( const std::string& prefix ) const
	{
		std::string found = "<none>";
		for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(save("")))
		{
			const std::string name = e.path().filename().string();
			if (name.compare(0, prefix.size(), prefix) == 0)
				found = name;
		}
		return found;
	}
};

} // namespace

TEST_F(PrintedNames, LinesNameFilesAndFoldersEscaped)
{
	const std::string aLineBreak = "a\nFAKE: b.lua";
	writeFile(save(aLineBreak), "not encrypted");
	ASSERT_EQ(::mkfifo(save("settings.lua").c_str(), 0600), 0);
	std::filesystem::create_symlink("nowhere\nFAKE: x", m_root + "/gone");
	// What a level load reads first.
	for (const char* table : {"scripts/blocks.lua", "scripts/particles.lua"})
		writeFile(data(table), gamehosttest::encrypted("", getStaticKey()));
	run("t = { a = 1 }\nobjects.world = {}");

	const std::string errno2 = " with errno 2";
	const struct
	{
		const char*						name;
		std::function<std::string()>	printed;
		std::function<std::string()>	expected;
	} CASES[] = {
		{"a save file kept aside, named with a line break", [&]
		{
			HostLogCapture log;
			m_host->loadPersistentFile(aLineBreak.c_str());
			return log.text();
		}, [&]
		{
			const std::string stamp = keptAside(aLineBreak + ".unreadable").substr(aLineBreak.size());
			// The name kept aside may be longer than a line names whole: by its start and end then.
			return "Could not read " + shownSave("a\\nFAKE: b.lua") + " (it does not decrypt): it is kept as " +
				lang::shownPath(save(aLineBreak + stamp).c_str()).c_str() + ", and the game starts without it\n";
		}},
		{"a save file that is no regular file", [&]
		{
			HostLogCapture log;
			m_host->loadPersistentFile("settings.lua");
			return log.text();
		}, [&]
		{
			const std::string stamp = keptAside("settings.lua.unreadable").substr(12);
			// The name kept aside is longer than a line names whole: by its start and end.
			return "Could not read " + shownSave("settings.lua") + " (" + shownSave("settings.lua") +
				" is not a regular file): it is kept as " + lang::shownPath(save("settings.lua" + stamp).c_str()).c_str() +
				", and the game starts without it\n";
		}},
		{"a save that fails", [&]
		{
			return printedBy("saveLuaFile('sub/p.lua', 't', true)");
		}, [&]
		{
			return "Could not save in " + shownSave("sub") + ": No such file or directory\n";
		}},
		{"a data file that does not load, named with terminal commands", [&]
		{
			return printedBy("loadLuaFile('scripts/x\\27[31m\\255.lua', 'target')");
		}, [&]
		{
			const std::string reason = "Failed to open " + shownData("scripts/x\\x1B[31m\\xFF.lua") + errno2;
			return "Unable to load lua file scripts/x\\x1B[31m\\xFF.lua: " + reason + "\nEXCEPTION: " + reason + "\n";
		}},
		{"a level that does not load, named with a line break", [&]
		{
			return printedBy("loadLevel('level\\n2')");
		}, [&]
		{
			return "Unable to load level level\\n2.lua: Failed to open " + shownData("level\\n2.lua") + errno2 + "\n";
		}},
		{"the main script that does not load", [&]
		{
			return messageOf([&] {m_host->compile(data("scripts_common/gamelogic.lua").c_str());});
		}, [&]
		{
			return "Unable to load the main script " + shownData("scripts_common/gamelogic.lua") + ": Failed to open " +
				shownData("scripts_common/gamelogic.lua") + errno2;
		}},
		{"a second copy on the save folder", [&]
		{
			return messageOf([&] {SaveFolderLock second(save("").c_str());});
		}, [&]
		{
			return "The game is already running: another copy uses the save folder " + shownSave("") +
				". Only one copy can run at a time.";
		}},
		{"a save folder that is a link to a name with a line break", [&]
		{
			return messageOf([&] {SaveFolderLock lock((m_root + "/gone").c_str());});
		}, [&]
		{
			return "The save folder " + m_root + "/gone is a link to nowhere\\nFAKE: x, which leads nowhere. Remove the "
				"link, or make it lead to a folder, and start the game again.";
		}},
	};
	for (const auto& c : CASES)
	{
		const std::string printed = c.printed();
		EXPECT_EQ(printed, c.expected()) << c.name;
	}
}

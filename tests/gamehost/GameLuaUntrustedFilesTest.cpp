// What the host's files may be: data and save files are read only as
// regular files within their size limits. Refusals name the file.
#include "support/gamehost/GameHostFixture.h"

#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using gamehosttest::GameHostFixture;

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
		makeHost();
		m_host->setString("scriptPath", "scripts");
		run("function calculatePlaytime() end");
	}

	/** What the host prints while it compiles the script at path. */
	std::string compilePrinting( const std::string& path )
	{
		testing::internal::CaptureStdout();
		m_host->compile(path.c_str());
		return testing::internal::GetCapturedStdout();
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

/** A file at path that is not a plain small file: "folder", "device", "pipe" or size zero bytes. */
void plant( const std::string& path, const std::string& kind, long long size )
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
		std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
	}
}

struct KindCase
{
	const char*	kind;
	long long	size;
	std::string	reason;
};

} // namespace

// Kinds and sizes ------------------------------------------------------------

TEST_F(UntrustedFiles, DataFilesAreReadOnlyAsRegularFilesWithinTheirLimit)
{
	const std::string path = dataPath("scripts/t.lua");
	const KindCase CASES[] = {
		{"folder", 0, " is not a regular file"},
		{"device", 0, " is not a regular file"},
		{"pipe", 0, " is not a regular file"},
		{"sparse", DATA_LIMIT + 1, " is larger than 16777216 bytes"},
	};
	for (const KindCase& c : CASES)
	{
		plant(path, c.kind, c.size);
		EXPECT_EQ(runPrinting("loadLuaFile('scripts/t.lua', 'target')"), "EXCEPTION: " + path + c.reason + "\n") << c.kind;
		EXPECT_EQ(eval("target"), "nil") << c.kind;
		EXPECT_EQ(compilePrinting(path), "EXCEPTION: " + path + c.reason + "\n") << c.kind;
		EXPECT_FALSE(GameLuaInspector::compiled(*m_host)) << c.kind;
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

	const KindCase CASES[] = {
		{"folder", 0, ""},
		{"device", 0, ""},
		{"pipe", 0, ""},
		{"sparse", SAVE_LIMIT + 16, ""},
	};
	for (const KindCase& c : CASES)
	{
		plant(savePath("settings.lua"), c.kind, c.size);
		lua::LuaTable table = m_host->loadPersistentFile("settings.lua");
		EXPECT_TRUE(table.isValid()) << c.kind;
		m_host->setTable("p", table);
		EXPECT_EQ(eval("_G.next(p)"), "nil") << c.kind;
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

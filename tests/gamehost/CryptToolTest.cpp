/*
 * Runs the ju-crypt program as a child process on files in the fixture's folder, and judges it by
 * its exit status and the files it leaves. The output is decrypted with the keys from
 * getStaticKey() and getVariableKey(), so the tool has to agree with them.
 */
#include "support/gamehost/GameHostFixture.h"
#include "support/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

using gamehosttest::decrypted;

namespace
{

// Runs the ju-crypt tool with args (no shell); its exit status, or -1.
int runTool( const std::vector<std::string>& args )
{
	return testprocess::exitStatusOf( JU_CRYPT_TOOL, args );
}

class CryptTool : public gamehosttest::GameHostFixture
{
};

} // namespace

TEST_F(CryptTool, EncryptsWithEitherKeySetting)
{
	const std::string plain = "blockTable = { wood = { strength = 10 } }\n";
	writeFile(m_root + "/in.lua", plain);

	ASSERT_EQ(runTool({"static", m_root + "/in.lua", m_root + "/static.lua"}), 0);
	const std::string staticOut = readFile(m_root + "/static.lua");
	EXPECT_EQ(staticOut.size() % 16, 0u);
	EXPECT_EQ(decrypted(staticOut, getStaticKey()), plain);

	ASSERT_EQ(runTool({"variable", m_root + "/in.lua", m_root + "/variable.lua"}), 0);
	EXPECT_EQ(decrypted(readFile(m_root + "/variable.lua"), getVariableKey()), plain);
	// The static key must not open this output, which shows that the first argument really selects
	// the key.
	EXPECT_EQ(decrypted(readFile(m_root + "/variable.lua"), getStaticKey()), "<no decrypt>");
}

TEST_F(CryptTool, EmptyFileGivesOneBlockOfPadding)
{
	writeFile(m_root + "/empty.lua", "");
	ASSERT_EQ(runTool({"static", m_root + "/empty.lua", m_root + "/out.lua"}), 0);
	EXPECT_EQ(readFile(m_root + "/out.lua").size(), 16u);
	EXPECT_EQ(decrypted(readFile(m_root + "/out.lua"), getStaticKey()), "");
}

TEST_F(CryptTool, FailuresKeepTheOutputAndReportAStatus)
{
	writeFile(m_root + "/out.lua", "old");
	// The old content has to survive, so the output may not be emptied before the input has been
	// read.
	EXPECT_EQ(runTool({"static", m_root + "/missing.lua", m_root + "/out.lua"}), 1);
	EXPECT_EQ(readFile(m_root + "/out.lua"), "old");
	EXPECT_EQ(runTool({"static", m_root + "/out.lua", m_root + "/no/such/folder/x.lua"}), 1);
	// Status 2 marks a wrong call, here an unknown key setting or a missing argument; status 1
	// above marks files that cannot be read or written.
	EXPECT_EQ(runTool({"legacy", m_root + "/out.lua", m_root + "/x.lua"}), 2);
	EXPECT_EQ(runTool({"static", m_root + "/out.lua"}), 2);
	EXPECT_EQ(readFile(m_root + "/x.lua"), "<missing>");
}

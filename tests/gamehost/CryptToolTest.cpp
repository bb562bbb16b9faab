#include "support/gamehost/GameHostFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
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
	std::vector<char*> argv;
	std::string tool = JU_CRYPT_TOOL;
	argv.push_back(&tool[0]);
	std::vector<std::string> copies(args);
	for (std::string& a : copies)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (rc != 0)
		return -1;
	int status = 0;
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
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
	EXPECT_EQ(runTool({"static", m_root + "/missing.lua", m_root + "/out.lua"}), 1);
	EXPECT_EQ(readFile(m_root + "/out.lua"), "old");
	EXPECT_EQ(runTool({"static", m_root + "/out.lua", m_root + "/no/such/folder/x.lua"}), 1);
	EXPECT_EQ(runTool({"legacy", m_root + "/out.lua", m_root + "/x.lua"}), 2);
	EXPECT_EQ(runTool({"static", m_root + "/out.lua"}), 2);
	EXPECT_EQ(readFile(m_root + "/x.lua"), "<missing>");
}

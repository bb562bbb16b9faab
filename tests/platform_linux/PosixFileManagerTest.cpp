#include <platform/linux/PosixFileManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

class Folder
{
public:
	Folder()
	{
		char pattern[] = "/tmp/ju-platform-XXXXXX";
		const char* made = ::mkdtemp(pattern);
		m_path = made ? made : "";
	}
	~Folder()
	{
		platform::PosixFileManager f;
		f.remove(m_path.c_str());
	}
	std::string operator/(const std::string& name) const {return m_path + "/" + name;}
	const std::string& path() const {return m_path;}

private:
	std::string m_path;
};

void write(const std::string& path, const std::string& data)
{
	std::ofstream(path, std::ios::binary) << data;
}

std::string read(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

std::string binary(size_t n)
{
	std::string s(n, '\0');
	for (size_t i = 0; i < n; ++i)
		s[i] = char((i * 131 + 7) & 0xFF);
	return s;
}

} // namespace

TEST(PosixFileManager, CopiesANestedFolderByteForByte)
{
	Folder tmp;
	ASSERT_FALSE(tmp.path().empty());
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old/sub/deeper").c_str(), true));
	ASSERT_TRUE(f.createFolder((tmp / "old/empty").c_str(), false));
	write(tmp / "old/settings.lua", "volume = 0.5\n");
	write(tmp / "old/sub/highscores.lua", binary(200000));
	write(tmp / "old/sub/deeper/empty.bin", "");
	ASSERT_EQ(0, ::chmod((tmp / "old/settings.lua").c_str(), 0600));
	ASSERT_EQ(0, ::symlink("settings.lua", (tmp / "old/link").c_str()));

	EXPECT_TRUE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str()));
	EXPECT_EQ("volume = 0.5\n", read(tmp / "new/settings.lua"));
	EXPECT_EQ(binary(200000), read(tmp / "new/sub/highscores.lua"));
	EXPECT_TRUE(f.exists((tmp / "new/sub/deeper/empty.bin").c_str()));
	EXPECT_EQ("", read(tmp / "new/sub/deeper/empty.bin"));
	EXPECT_TRUE(f.exists((tmp / "new/empty").c_str()));
	struct stat st;
	ASSERT_EQ(0, ::stat((tmp / "new/settings.lua").c_str(), &st));
	EXPECT_EQ(0600u, st.st_mode & 0777u);
	char target[64] = {0};
	ASSERT_GT(::readlink((tmp / "new/link").c_str(), target, sizeof(target) - 1), 0);
	EXPECT_STREQ("settings.lua", target) << "links are copied as links";

	EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str())) << "the target exists";
	EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "old/sub/inside").c_str())) << "into itself";
	EXPECT_FALSE(f.exists((tmp / "old/sub/inside").c_str()));
	EXPECT_FALSE(f.copy((tmp / "missing").c_str(), (tmp / "x").c_str()));
}

TEST(PosixFileManager, AFailedCopyLeavesNothingBehind)
{
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old/a").c_str(), true));
	write(tmp / "old/a/first.lua", "1");
	// A named pipe cannot be copied (and is not read: that would block).
	ASSERT_EQ(0, ::mkfifo((tmp / "old/a/pipe").c_str(), 0600));
	write(tmp / "old/z.lua", "2");
	EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str()));
	EXPECT_FALSE(f.exists((tmp / "new").c_str()));
}

TEST(PosixFileManager, CreatesRenamesAndRemoves)
{
	Folder tmp;
	platform::PosixFileManager f;
	EXPECT_FALSE(f.createFolder((tmp / "a/b/c").c_str(), false));
	EXPECT_TRUE(f.createFolder((tmp / "a/b/c").c_str(), true));
	EXPECT_TRUE(f.createFolder((tmp / "a/b/c").c_str(), true)) << "an existing folder counts as made";
	EXPECT_FALSE(f.createFolder((tmp / "a/b/c").c_str(), false));
	write(tmp / "a/file", "x");
	EXPECT_FALSE(f.createFolder((tmp / "a/file/d").c_str(), true));

	EXPECT_TRUE(f.rename((tmp / "a/b").c_str(), (tmp / "a/moved").c_str()));
	EXPECT_TRUE(f.exists((tmp / "a/moved/c").c_str()));
	EXPECT_FALSE(f.rename((tmp / "a/moved").c_str(), (tmp / "a/file").c_str())) << "never replaces";
	EXPECT_EQ("x", read(tmp / "a/file"));

	// Removing does not follow links out of the tree.
	ASSERT_TRUE(f.createFolder((tmp / "outside").c_str(), false));
	write(tmp / "outside/keep", "k");
	ASSERT_EQ(0, ::symlink((tmp / "outside").c_str(), (tmp / "a/moved/link").c_str()));
	EXPECT_TRUE(f.remove((tmp / "a").c_str()));
	EXPECT_FALSE(f.exists((tmp / "a").c_str()));
	EXPECT_EQ("k", read(tmp / "outside/keep"));
	EXPECT_FALSE(f.remove((tmp / "a").c_str()));
	EXPECT_FALSE(f.exists(""));
}

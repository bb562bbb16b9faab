#include <platform/linux/PosixFileManager.h>

#include "support/process/ChildCall.h"
#include "support/process/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

/** The names in folder, sorted, "a, b"; "<none>" when it cannot be read. */
std::string namesIn(const std::string& folder)
{
	DIR* dir = ::opendir(folder.c_str());
	if (!dir)
		return "<none>";
	std::vector<std::string> names;
	while (const dirent* e = ::readdir(dir))
		if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
			names.push_back(e->d_name);
	::closedir(dir);
	std::sort(names.begin(), names.end());
	std::string text;
	for (const std::string& name : names)
		text += (text.empty() ? "" : ", ") + name;
	return text;
}

TEST(PosixFileManager, AFailedCopyLeavesNothingBehindAndSaysWhy)
{
	// Each case copies tmp/old to its target in a child process of its own, as
	// the failure needs: without the capability that reads any file, or with a
	// small disk of its own mounted at tmp/disk.
	const struct
	{
		const char*	name;
		bool		fullDisk;
		const char*	target;
		const char*	reason;
		/** What the target's folder holds afterwards. */
		const char*	beside;
	} CASES[] = {
		{"a file that cannot be read", false, "new", "Permission denied", "disk, old"},
		{"a full disk", true, "disk/new", "No space left on device", ""},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE(c.name);
		Folder tmp;
		platform::PosixFileManager f;
		ASSERT_TRUE(f.createFolder((tmp / "old/a").c_str(), true));
		ASSERT_TRUE(f.createFolder((tmp / "disk").c_str(), false));
		write(tmp / "old/a/first.lua", "1");
		write(tmp / "old/a/second.lua", binary(2 * 1024 * 1024));
		const std::string target = tmp / c.target;
		const std::string result = testprocess::inChild([&]
		{
			if (c.fullDisk)
			{
				const int err = testprocess::mountSmallDisk((tmp / "disk").c_str(), "size=1m");
				if (err != 0)
					return std::string("<skip: mounting a tmpfs in a mount namespace of its own is not permitted "
						"here: ") + std::strerror(err) + ">";
			}
			else
			{
				if (!testprocess::giveUpFileAccessOverride())
					return std::string("<skip: cannot give up CAP_DAC_OVERRIDE>");
				::chmod((tmp / "old/a/second.lua").c_str(), 0);
			}
			platform::PosixFileManager files;
			platform::FileManager::CopyReport report;
			const bool copied = files.copy((tmp / "old").c_str(), target.c_str(), &report);
			return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; beside: " +
				namesIn(target.substr(0, target.rfind('/')));
		});
		if (result.compare(0, 6, "<skip:") == 0)
		{
			std::printf("note: %s: %s\n", c.name, result.c_str());
			continue;
		}
		EXPECT_EQ("failed; copying " + (tmp / "old/a/second.lua") + ": " + c.reason + "; beside: " + c.beside, result);
		EXPECT_EQ("a", namesIn(tmp / "old"));
		EXPECT_EQ("first.lua, second.lua", namesIn(tmp / "old/a"));
	}
}

TEST(PosixFileManager, ACopyLeavesOutWhatIsNeitherAFileAFolderNorALink)
{
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old/sub").c_str(), true));
	write(tmp / "old/settings.lua", "volume = 0.5\n");
	write(tmp / "old/sub/highscores.lua", "level1 = 1\n");
	ASSERT_EQ(0, ::symlink("settings.lua", (tmp / "old/link").c_str()));
	// A named pipe is never opened (that would wait for a writer).
	ASSERT_EQ(0, ::mkfifo((tmp / "old/pipe").c_str(), 0600));
	const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(sock, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	const std::string socketPath = tmp / "old/sub/socket";
	ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
	std::strcpy(address.sun_path, socketPath.c_str());
	ASSERT_EQ(0, ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
	std::vector<std::string> expected = {tmp / "old/pipe", socketPath};
	// A device where the process may make one (root).
	if (::mknod((tmp / "old/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
		expected.push_back(tmp / "old/null");
	std::sort(expected.begin(), expected.end());

	platform::FileManager::CopyReport report;
	EXPECT_TRUE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report));
	::close(sock);
	std::vector<std::string> skipped;
	for (const lang::String& path : report.skipped)
		skipped.push_back(path.c_str());
	std::sort(skipped.begin(), skipped.end());
	EXPECT_EQ(expected, skipped);
	EXPECT_STREQ("", report.failure.c_str());
	EXPECT_EQ("link, settings.lua, sub", namesIn(tmp / "new"));
	EXPECT_EQ("highscores.lua", namesIn(tmp / "new/sub"));
	EXPECT_EQ("volume = 0.5\n", read(tmp / "new/settings.lua"));
	EXPECT_EQ("level1 = 1\n", read(tmp / "new/sub/highscores.lua"));
}

TEST(PosixFileManager, ACopyOfALinkCopiesWhatItLeadsTo)
{
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "Real/sub").c_str(), true));
	write(tmp / "Real/sub/x", "x");
	ASSERT_EQ(0, ::symlink("x", (tmp / "Real/sub/inner").c_str()));
	ASSERT_EQ(0, ::symlink("Real", (tmp / "old").c_str()));
	EXPECT_TRUE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str()));
	struct stat st;
	ASSERT_EQ(0, ::lstat((tmp / "new").c_str(), &st));
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ("x", read(tmp / "new/sub/x"));
	ASSERT_EQ(0, ::lstat((tmp / "new/sub/inner").c_str(), &st));
	EXPECT_TRUE(S_ISLNK(st.st_mode)) << "links inside stay links";
	EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "Real/inside").c_str())) << "into what it leads to";
	EXPECT_EQ("sub", namesIn(tmp / "Real"));
	// A link to a file: the file.
	ASSERT_EQ(0, ::symlink("Real/sub/x", (tmp / "file").c_str()));
	EXPECT_TRUE(f.copy((tmp / "file").c_str(), (tmp / "copied").c_str()));
	ASSERT_EQ(0, ::lstat((tmp / "copied").c_str(), &st));
	EXPECT_TRUE(S_ISREG(st.st_mode));
	EXPECT_EQ("x", read(tmp / "copied"));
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

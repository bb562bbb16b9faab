#include <platform/linux/PosixFileManager.h>

#include "support/process/ChildCall.h"
#include "support/process/DeepFolders.h"
#include "support/process/OrdinaryUser.h"
#include "support/process/SmallDisk.h"
#include "support/process/SystemCallFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

	platform::FileManager::CopyReport report;
	EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report)) << "the target exists";
	EXPECT_EQ(tmp / "new exists already", report.failure.c_str());
	ASSERT_TRUE(f.createFolder((tmp / "new\r\x1b[2J").c_str(), false));
	report = platform::FileManager::CopyReport();
	EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "new\r\x1b[2J").c_str(), &report));
	EXPECT_EQ(tmp / "new\\r\\x1B[2J exists already", report.failure.c_str()) << "the name shown escaped";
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

/**
 * Makes folder with the saves of a run: settings.lua, sub/highscores.lua
 * and link (a link to settings.lua); false when it could not.
 */
bool makeSaves(const std::string& folder)
{
	if (!platform::PosixFileManager().createFolder((folder + "/sub").c_str(), true))
		return false;
	write(folder + "/settings.lua", "volume = 0.5\n");
	write(folder + "/sub/highscores.lua", "level1 = 1\n");
	return ::symlink("settings.lua", (folder + "/link").c_str()) == 0;
}

/** The report's left-out entries, sorted, "path (reason)" each, joined by "; ". */
std::string unreadableIn(const platform::FileManager::CopyReport& report)
{
	std::vector<std::string> entries;
	for (const platform::FileManager::LeftOut& entry : report.unreadable)
		entries.push_back(std::string(entry.path.c_str()) + " (" + entry.reason.c_str() + ")");
	std::sort(entries.begin(), entries.end());
	std::string text;
	for (const std::string& entry : entries)
		text += (text.empty() ? "" : "; ") + entry;
	return text;
}

/**
 * Leaves this process free file descriptors: the others below a new limit
 * of descriptors are taken (never closed: for a child that ends). False when it cannot.
 */
bool leaveFreeDescriptors(int free)
{
	int highest = 0;
	if (DIR* dir = ::opendir("/proc/self/fd"))
	{
		while (const dirent* e = ::readdir(dir))
			highest = std::max(highest, std::atoi(e->d_name));
		::closedir(dir);
	}
	struct rlimit limit;
	if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return false;
	limit.rlim_cur = rlim_t(highest) + 1 + rlim_t(free);
	if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
		return false;
	int fd;
	std::vector<int> taken;
	while ((fd = ::dup(0)) >= 0)
		taken.push_back(fd);
	if (errno != EMFILE || int(taken.size()) < free)
		return false;
	for (int i = 0; i < free; ++i)
		::close(taken[taken.size() - 1 - size_t(i)]);
	return true;
}

TEST(PosixFileManager, AFailedCopyLeavesNothingBehindAndSaysWhy)
{
	// Each case copies tmp/old to its target in a child process of its own, as
	// the failure needs: without the capability that reads any file, with a
	// small disk of its own mounted at tmp/disk, or with two file descriptors
	// left (one for the copied folder, one for its copy: none for the folder
	// in it, which says nothing about that folder). The old folder's name has a
	// line break and a byte that is no UTF-8: the failure shows them escaped.
	// The report tells the system's error number (CopyReport::error).
	const std::string OLD = "old\nFAKE: \xff";
	const std::string SHOWN = "old\\nFAKE: \\xFF";
	enum Kind {NO_ACCESS, FULL_DISK, FEW_DESCRIPTORS};
	const struct
	{
		const char*	name;
		Kind		kind;
		const char*	target;
		/** The entry the failure names, below the old folder. */
		const char*	failing;
		const char*	reason;
		int			error;
		/** What the target's folder holds afterwards. */
		const char*	beside;
	} CASES[] = {
		{"the copied folder cannot be read", NO_ACCESS, "new", "", "Permission denied", EACCES,
			"disk, old\nFAKE: \xff"},
		{"a full disk", FULL_DISK, "disk/new", "/a/second.lua", "No space left on device", ENOSPC, ""},
		{"no file descriptor left", FEW_DESCRIPTORS, "new", "/a", "Too many open files", EMFILE,
			"disk, old\nFAKE: \xff"},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE(c.name);
		Folder tmp;
		platform::PosixFileManager f;
		ASSERT_TRUE(f.createFolder((tmp / (OLD + "/a")).c_str(), true));
		ASSERT_TRUE(f.createFolder((tmp / "disk").c_str(), false));
		write(tmp / (OLD + "/a/first.lua"), "1");
		write(tmp / (OLD + "/a/second.lua"), binary(2 * 1024 * 1024));
		const std::string target = tmp / c.target;
		const std::string result = testprocess::inChild([&]
		{
			if (c.kind == FEW_DESCRIPTORS)
			{
				platform::PosixFileManager files;
				platform::FileManager::CopyReport report;
				if (!leaveFreeDescriptors(2))
					return std::string("<skip: cannot limit the file descriptors>");
				const bool copied = files.copy((tmp / OLD).c_str(), target.c_str(), &report);
				return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; " +
					"error " + std::to_string(report.error) + "; left out: " + unreadableIn(report) +
					"; beside: " + namesIn(target.substr(0, target.rfind('/')));
			}
			if (c.kind == FULL_DISK)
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
				::chmod((tmp / OLD).c_str(), 0);
			}
			platform::PosixFileManager files;
			platform::FileManager::CopyReport report;
			const bool copied = files.copy((tmp / OLD).c_str(), target.c_str(), &report);
			return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; " +
				"error " + std::to_string(report.error) + "; left out: " + unreadableIn(report) + "; beside: " +
				namesIn(target.substr(0, target.rfind('/')));
		});
		::chmod((tmp / OLD).c_str(), 0755);
		if (result.compare(0, 6, "<skip:") == 0)
		{
			std::printf("note: %s: %s\n", c.name, result.c_str());
			continue;
		}
		EXPECT_EQ("failed; copying " + (tmp / SHOWN) + c.failing + ": " + c.reason + "; error " +
			std::to_string(c.error) +
			"; left out: ; beside: " + c.beside, result);
		EXPECT_EQ("a", namesIn(tmp / OLD));
		EXPECT_EQ("first.lua, second.lua", namesIn(tmp / (OLD + "/a")));
	}
}

TEST(PosixFileManager, WhatCannotBeReadIsLeftOutAndTheRestCopied)
{
	// Mode bits hold for the copy (a child without the capabilities that
	// pass over them): a file and a folder of mode 000 (a leftover of a run
	// as root), and a folder that may be listed but not entered.
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old/locked/inner").c_str(), true));
	ASSERT_TRUE(f.createFolder((tmp / "old/listed").c_str(), true));
	ASSERT_TRUE(f.createFolder((tmp / "old/sub").c_str(), true));
	write(tmp / "old/settings.lua", "volume = 0.5\n");
	write(tmp / "old/sub/highscores.lua", "level1 = 1\n");
	write(tmp / "old/sub/root-owned.lua", "x");
	write(tmp / "old/locked/inner/deep.lua", "d");
	write(tmp / "old/listed/hidden.lua", "h");
	ASSERT_EQ(0, ::chmod((tmp / "old/sub/root-owned.lua").c_str(), 0));
	ASSERT_EQ(0, ::chmod((tmp / "old/locked").c_str(), 0));
	ASSERT_EQ(0, ::chmod((tmp / "old/listed").c_str(), 0444));
	const std::string result = testprocess::inChild([&]
	{
		if (!testprocess::giveUpFileAccessOverride())
			return std::string("<skip: cannot give up CAP_DAC_OVERRIDE>");
		platform::PosixFileManager files;
		platform::FileManager::CopyReport report;
		const bool copied = files.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report);
		return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; left out: " +
			unreadableIn(report) + "; skipped: " + std::to_string(report.skipped.size());
	});
	::chmod((tmp / "old/locked").c_str(), 0755);
	::chmod((tmp / "old/listed").c_str(), 0755);
	if (result.compare(0, 6, "<skip:") == 0)
		GTEST_SKIP() << result;
	EXPECT_EQ("copied; ; left out: " + (tmp / "old/listed/hidden.lua") + " (Permission denied); " +
		(tmp / "old/locked") + " (Permission denied); " + (tmp / "old/sub/root-owned.lua") +
		" (Permission denied); skipped: 0", result);
	EXPECT_EQ("listed, settings.lua, sub", namesIn(tmp / "new"));
	EXPECT_EQ("volume = 0.5\n", read(tmp / "new/settings.lua"));
	EXPECT_EQ("highscores.lua", namesIn(tmp / "new/sub"));
	EXPECT_EQ("level1 = 1\n", read(tmp / "new/sub/highscores.lua"));
	struct stat st;
	ASSERT_EQ(0, ::stat((tmp / "new/listed").c_str(), &st));
	EXPECT_EQ(0744u, st.st_mode & 0777u) << "a folder keeps its bits, and the owner may write and remove it";
	::chmod((tmp / "new/listed").c_str(), 0755);
	EXPECT_EQ("", namesIn(tmp / "new/listed"));
}

TEST(PosixFileManager, ACopyGivesFoldersAndFilesTheirBitsLessTheUmaskAndSetIdWithTheOwnersAccess)
{
	// One rule for folders and files alike, whoever copies (this process's
	// user, and a user whom modes bind) and under the umasks 022, 077 and
	// 002: the bits as they were, less what the umask takes and less the
	// set-user-id and set-group-id bits, with the owner's read and write
	// (and search, on a folder); the sticky bit stays. The tree is the
	// user's, so that both may read all of it.
	const testprocess::OrdinaryUser user;
	if (!user.found)
		GTEST_SKIP() << "no user without root's privileges (\"nobody\") to run the copy as";
	const mode_t UMASKS[] = {022, 077, 002};
	const struct
	{
		/** Below the copied folder, which is "" (of mode 02775). */
		const char*	name;
		bool		folder;
		mode_t		mode;
		/** The copy's mode under each of UMASKS. */
		mode_t		carried[3];
	} CASES[] = {
		{"", true, 02775, {0755, 0700, 0775}},
		{"d0777", true, 0777, {0755, 0700, 0775}},
		{"d1777", true, 01777, {01755, 01700, 01775}},
		{"d2775", true, 02775, {0755, 0700, 0775}},
		{"d4755", true, 04755, {0755, 0700, 0755}},
		{"d0555", true, 0555, {0755, 0700, 0755}},
		{"d0700", true, 0700, {0700, 0700, 0700}},
		{"d0555/d0570", true, 0570, {0750, 0700, 0770}},
		{"f0777", false, 0777, {0755, 0700, 0775}},
		{"f0666", false, 0666, {0644, 0600, 0664}},
		{"f4755", false, 04755, {0755, 0700, 0755}},
		{"f2755", false, 02755, {0755, 0700, 0755}},
		{"f6777", false, 06777, {0755, 0700, 0775}},
		{"f1644", false, 01644, {01644, 01600, 01644}},
		{"f0444", false, 0444, {0644, 0600, 0644}},
		{"f0600", false, 0600, {0600, 0600, 0600}},
		{"f0404", false, 0404, {0604, 0600, 0604}},
		{"d0555/f0640", false, 0640, {0640, 0600, 0640}},
	};
	Folder tmp;
	ASSERT_EQ(0, ::chmod(tmp.path().c_str(), 0711));
	const std::string old = tmp / "old";
	for (const auto& c : CASES)
	{
		const std::string path = old + (*c.name ? "/" : "") + c.name;
		if (c.folder)
			ASSERT_EQ(0, ::mkdir(path.c_str(), 0700)) << path;
		else
			write(path, std::string("file ") + c.name);
		ASSERT_EQ(0, ::chown(path.c_str(), user.uid, user.gid)) << path;
	}
	// Deepest first: a folder's mode may keep its owner out.
	for (size_t i = sizeof(CASES) / sizeof(CASES[0]); i-- > 0;)
	{
		const std::string path = old + (*CASES[i].name ? "/" : "") + CASES[i].name;
		ASSERT_EQ(0, ::chmod(path.c_str(), CASES[i].mode)) << path;
	}
	for (bool asUser : {false, true})
	{
		for (size_t u = 0; u < sizeof(UMASKS) / sizeof(UMASKS[0]); ++u)
		{
			char mask[8];
			std::snprintf(mask, sizeof(mask), "%03o", unsigned(UMASKS[u]));
			const std::string who = std::string(asUser ? "as a user" : "as this process's user") + ", umask " + mask;
			SCOPED_TRACE(who);
			const std::string out = tmp / ((asUser ? "user-" : "own-") + std::string(mask));
			ASSERT_EQ(0, ::mkdir(out.c_str(), 0700));
			ASSERT_EQ(0, ::chown(out.c_str(), user.uid, user.gid));
			const std::function<std::string()> copy = [&]
			{
				::umask(UMASKS[u]);
				platform::FileManager::CopyReport report;
				const bool copied = platform::PosixFileManager().copy(old.c_str(), (out + "/new").c_str(), &report);
				return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; left out: " +
					unreadableIn(report);
			};
			EXPECT_EQ("copied; ; left out: ", asUser ? user.run(copy) : testprocess::inChild(copy));
			for (const auto& c : CASES)
			{
				struct stat st;
				const std::string path = out + "/new" + (*c.name ? "/" : "") + c.name;
				ASSERT_EQ(0, ::lstat(path.c_str(), &st)) << path;
				EXPECT_EQ(c.folder, S_ISDIR(st.st_mode)) << c.name;
				char shown[32], expected[32];
				std::snprintf(shown, sizeof(shown), "%04o", unsigned(st.st_mode & 07777));
				std::snprintf(expected, sizeof(expected), "%04o", unsigned(c.carried[u]));
				EXPECT_STREQ(expected, shown) << (*c.name ? c.name : "the copied folder") << " of mode " <<
					std::oct << c.mode;
			}
		}
	}
	// The copies' owner may read them; the originals as they were, to be removed.
	for (const auto& c : CASES)
		::chmod((old + (*c.name ? "/" : "") + c.name).c_str(), c.folder ? 0700 : 0600);
}

TEST(PosixFileManager, AnEntryThatCannotBeReadForGoodIsLeftOutAndAShortageFailsTheCopy)
{
	// A file's data or a link inside the tree that cannot be read, for a
	// reason that a later copy meets again (a disk error, a name too long, a
	// circle of links) or for a shortage (memory, descriptors), as the
	// system would fail them (a filter of the calls, in a child of its own).
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(makeSaves(tmp / "old"));
	const std::string files = tmp / "old/settings.lua (E); " + tmp / "old/sub/highscores.lua (E)";
	const struct
	{
		long		call;
		int			err;
		/** What the copy says: "copied" with what it left out ("E" the reason), or "failed" with the failure. */
		std::string	expected;
	} CASES[] = {
		{SYS_pread64, EIO, "copied; left out: " + files},
		{SYS_readlinkat, EIO, "copied; left out: " + tmp / "old/link (E)"},
		{SYS_readlinkat, ENAMETOOLONG, "copied; left out: " + tmp / "old/link (E)"},
		{SYS_readlinkat, ELOOP, "copied; left out: " + tmp / "old/link (E)"},
		{SYS_pread64, ENOMEM, "failed; copying " + tmp / "old/"},
		{SYS_readlinkat, EMFILE, "failed; copying " + tmp / "old/link: E"},
		{SYS_readlinkat, ENOMEM, "failed; copying " + tmp / "old/link: E"},
	};
	for (const auto& c : CASES)
	{
		const std::string reason = std::strerror(c.err);
		SCOPED_TRACE(std::to_string(c.call) + ": " + reason);
		const std::string result = testprocess::inChild([&]
		{
			if (!testprocess::failSystemCall(c.call, c.err))
				return std::string("<skip: no system call filter here>");
			platform::PosixFileManager files;
			platform::FileManager::CopyReport report;
			if (files.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report))
				return "copied; left out: " + unreadableIn(report);
			return std::string("failed; ") + report.failure.c_str() + "; error " + std::to_string(report.error) +
				"; " + (files.exists((tmp / "new").c_str()) ? "a copy stays" : "nothing stays");
		});
		if (result.compare(0, 6, "<skip:") == 0)
			GTEST_SKIP() << result;
		std::string expected = c.expected;
		for (size_t at; (at = expected.find("(E)")) != std::string::npos;)
			expected.replace(at, 3, "(" + reason + ")");
		if (expected.compare(0, 7, "copied;") == 0)
		{
			EXPECT_EQ(expected, result);
			// The rest is copied.
			EXPECT_EQ(c.call == SYS_pread64 ? "link, sub" : "settings.lua, sub", namesIn(tmp / "new"));
			EXPECT_TRUE(f.remove((tmp / "new").c_str()));
			continue;
		}
		if (expected.back() == 'E')
			expected.replace(expected.size() - 1, 1, reason);
		EXPECT_EQ(0u, result.find(expected)) << result;
		EXPECT_NE(std::string::npos, result.find(": " + reason + "; error " + std::to_string(c.err) + "; nothing stays"))
			<< result;
		EXPECT_FALSE(f.exists((tmp / "new").c_str()));
	}
}

TEST(PosixFileManager, LooksAtAPathWithoutFollowingALinkAtItsEnd)
{
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "folder").c_str(), false));
	write(tmp / "file", "x");
	ASSERT_EQ(0, ::mkfifo((tmp / "pipe").c_str(), 0600));
	ASSERT_EQ(0, ::symlink("folder", (tmp / "to-folder").c_str()));
	ASSERT_EQ(0, ::symlink((tmp / "file").c_str(), (tmp / "to-file").c_str()));
	ASSERT_EQ(0, ::symlink("pipe", (tmp / "to-pipe").c_str()));
	ASSERT_EQ(0, ::symlink("gone/away", (tmp / "nowhere").c_str()));
	ASSERT_EQ(0, ::symlink("circle", (tmp / "circle").c_str()));
	const std::string longText(3000, 'l');
	ASSERT_EQ(0, ::symlink(longText.c_str(), (tmp / "long").c_str()));
	ASSERT_EQ(0, ::symlink("file/below", (tmp / "to-below-file").c_str()));
	typedef platform::FileManager FM;
	const struct
	{
		std::string	name;
		FM::Kind	kind;
		FM::Kind	leadsTo;
		std::string	text;
		int			error;
		/** Why a link leads nowhere. */
		int			linkError;
	} CASES[] = {
		{"folder", FM::FOLDER, FM::NOTHING, "", 0, 0},
		{"file", FM::FILE, FM::NOTHING, "", 0, 0},
		{"pipe", FM::SPECIAL, FM::NOTHING, "", 0, 0},
		{"to-folder", FM::LINK, FM::FOLDER, "folder", 0, 0},
		{"to-file", FM::LINK, FM::FILE, tmp / "file", 0, 0},
		{"to-pipe", FM::LINK, FM::SPECIAL, "pipe", 0, 0},
		{"nowhere", FM::LINK, FM::NOTHING, "gone/away", 0, ENOENT},
		{"circle", FM::LINK, FM::NOTHING, "circle", 0, ELOOP},
		{"long", FM::LINK, FM::NOTHING, longText, 0, ENAMETOOLONG},
		{"to-below-file", FM::LINK, FM::NOTHING, "file/below", 0, ENOTDIR},
		{"missing", FM::NOTHING, FM::NOTHING, "", ENOENT, 0},
		{"file/below", FM::NOTHING, FM::NOTHING, "", ENOTDIR, 0},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE(c.name);
		const FM::PathInfo info = f.lookAt((tmp / c.name).c_str());
		EXPECT_EQ(c.kind, info.kind);
		EXPECT_EQ(c.leadsTo, info.leadsTo);
		EXPECT_EQ(c.text, info.linkText.c_str());
		EXPECT_EQ(c.error, info.error);
		EXPECT_EQ(c.linkError, info.linkError);
	}
	EXPECT_EQ(ENOENT, f.lookAt("").error);
}

TEST(PosixFileManager, ASaveFolderIsThereMadeOutOfReachOrInTheWayAsTheSystemShowsIt)
{
	// The rule of FileManager::saveFolderState on the system's own answers:
	// what a link leads to, or why it cannot be followed; what stands on
	// the way; why a folder cannot be made, also as a user whom modes bind.
	Folder tmp;
	platform::PosixFileManager f;
	typedef platform::FileManager FM;
	ASSERT_TRUE(f.createFolder((tmp / "folder").c_str(), false));
	write(tmp / "file", "x");
	ASSERT_EQ(0, ::symlink("folder", (tmp / "to-folder").c_str()));
	ASSERT_EQ(0, ::symlink("file", (tmp / "to-file").c_str()));
	ASSERT_EQ(0, ::symlink("gone", (tmp / "nowhere").c_str()));
	ASSERT_EQ(0, ::symlink("itself", (tmp / "itself").c_str()));
	ASSERT_EQ(0, ::symlink(std::string(300, 'n').c_str(), (tmp / "too-long").c_str()));
	const std::string pastTheLongest = tmp / std::string(4096, 'p');
	const struct
	{
		std::string			name;
		FM::SaveFolderKind	kind;
		/** The state's error number; for what stands in the way, the link's. */
		int					error;
		/** What is there afterwards. */
		bool				folder;
	} CASES[] = {
		{"folder", FM::THERE, 0, true},
		{"folder/", FM::THERE, 0, true},
		{"to-folder", FM::THERE, 0, true},
		{"missing", FM::THERE, 0, true},
		{"missing-too/save", FM::THERE, 0, true},
		{"file", FM::IN_THE_WAY, 0, false},
		{"to-file", FM::IN_THE_WAY, 0, false},
		{"to-file/", FM::IN_THE_WAY, 0, false},
		{"nowhere", FM::IN_THE_WAY, ENOENT, false},
		{"itself", FM::IN_THE_WAY, ELOOP, false},
		{"too-long", FM::IN_THE_WAY, ENAMETOOLONG, false},
		{"file/save", FM::OUT_OF_REACH, ENOTDIR, false},
		{"file/below/save", FM::OUT_OF_REACH, ENOTDIR, false},
		{"itself/save", FM::OUT_OF_REACH, ELOOP, false},
		{std::string(300, 'n'), FM::OUT_OF_REACH, ENAMETOOLONG, false},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE(c.name);
		const std::string path = tmp / c.name;
		const bool missing = ::access(path.c_str(), F_OK) != 0;
		const FM::SaveFolderState state = f.saveFolderState(path.c_str(), true);
		EXPECT_EQ(c.kind, state.kind);
		EXPECT_EQ(c.error, state.kind == FM::IN_THE_WAY ? state.found.linkError : state.error);
		struct stat st;
		EXPECT_EQ(c.folder, ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
		// A folder there is handed on open: the folder at the path, made by this call where it was missing.
		EXPECT_EQ(c.folder, state.folder != nullptr);
		EXPECT_EQ(c.folder && missing, state.made);
		struct stat held;
		if (state.folder)
		{
			ASSERT_EQ(0, ::fstat(state.folder->descriptor(), &held));
			EXPECT_TRUE(held.st_dev == st.st_dev && held.st_ino == st.st_ino);
		}
	}
	EXPECT_EQ(FM::OUT_OF_REACH, f.saveFolderState(pastTheLongest.c_str(), true).kind);
	EXPECT_EQ(ENAMETOOLONG, f.saveFolderState(pastTheLongest.c_str(), true).error);

	// As a user whom modes bind: a folder it may not write, one it may not search.
	const testprocess::OrdinaryUser user;
	if (!user.found || ::geteuid() != 0)
		return;
	ASSERT_EQ(0, ::chmod(tmp.path().c_str(), 0755));
	for (const char* name : {"unwritable", "closed"})
		ASSERT_TRUE(f.createFolder((tmp / name).c_str(), false));
	ASSERT_EQ(0, ::chmod((tmp / "unwritable").c_str(), 0555));
	ASSERT_EQ(0, ::chmod((tmp / "closed").c_str(), 0700));
	ASSERT_TRUE(f.createFolder((tmp / "closed/save").c_str(), false));
	EXPECT_EQ("out of reach, 13; out of reach, 13; out of reach, 13", user.run([&]
	{
		std::string told;
		for (const char* name : {"unwritable/save", "closed/save", "closed/missing"})
		{
			const FM::SaveFolderState state = f.saveFolderState((tmp / name).c_str(), true);
			told += std::string(told.empty() ? "" : "; ") + (state.kind == FM::OUT_OF_REACH ? "out of reach, " : "else, ") +
				std::to_string(state.error);
		}
		return told;
	}));
}

TEST(PosixFileManager, FailuresToMakeRenameOrRemoveTellTheSystemsReason)
{
	Folder tmp;
	platform::PosixFileManager f;
	write(tmp / "file", "x");
	ASSERT_TRUE(f.createFolder((tmp / "folder").c_str(), false));
	errno = 0;
	EXPECT_FALSE(f.createFolder((tmp / "folder").c_str(), false));
	EXPECT_EQ(EEXIST, errno);
	errno = 0;
	EXPECT_FALSE(f.createFolder((tmp / "file").c_str(), true));
	EXPECT_EQ(EEXIST, errno);
	errno = 0;
	EXPECT_FALSE(f.createFolder((tmp / "file/sub").c_str(), true));
	EXPECT_EQ(ENOTDIR, errno);
	errno = 0;
	EXPECT_FALSE(f.rename((tmp / "folder").c_str(), (tmp / "file").c_str()));
	EXPECT_EQ(EEXIST, errno);
	errno = 0;
	EXPECT_FALSE(f.rename((tmp / "missing").c_str(), (tmp / "other").c_str()));
	EXPECT_EQ(ENOENT, errno);
	errno = 0;
	EXPECT_FALSE(f.remove((tmp / "missing").c_str()));
	EXPECT_EQ(ENOENT, errno);
	platform::FileManager::CopyReport report;
	EXPECT_FALSE(f.copy((tmp / "folder").c_str(), (tmp / "file").c_str(), &report));
	EXPECT_EQ(EEXIST, report.error);
}

TEST(PosixFileManager, ACopyNeverWaitsToOpenAnEntry)
{
	// A file under another's write lease (as a file server may hold one): an
	// open that may wait would wait up to the system's lease-break time
	// (45 s by default). The copy fails at once, naming the file, and leaves
	// nothing (the lease passes: a later copy takes the file, rather than
	// leaving it out for good). In a child, which holds the lease itself and
	// ignores the lease-break signal.
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old").c_str(), false));
	write(tmp / "old/settings.lua", "volume = 0.5\n");
	write(tmp / "old/leased.lua", "l");
	const std::string result = testprocess::inChild([&]
	{
		::signal(SIGIO, SIG_IGN);
		const int leased = ::open((tmp / "old/leased.lua").c_str(), O_RDONLY | O_CLOEXEC);
		if (leased < 0 || ::fcntl(leased, F_SETLEASE, F_WRLCK) != 0)
			return std::string("<skip: no write lease here: ") + std::strerror(errno) + ">";
		// A copy that waits ends the child, and the case fails.
		::alarm(10);
		platform::PosixFileManager files;
		platform::FileManager::CopyReport report;
		const bool copied = files.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report);
		return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; left out: " +
			unreadableIn(report);
	});
	if (result.compare(0, 6, "<skip:") == 0)
		GTEST_SKIP() << result;
	EXPECT_EQ("failed; copying " + (tmp / "old/leased.lua") + ": " + std::strerror(EWOULDBLOCK) + "; left out: ",
		result);
	EXPECT_FALSE(f.exists((tmp / "new").c_str()));
}

TEST(PosixFileManager, ATreeDeeperThanTheLongestPathIsCopiedToADepthAndRemovedWhole)
{
	// 2,100 folders deep: a path to the deepest is far longer than PATH_MAX.
	// The copy goes 64 folders deep and names the 65th as left out; it and
	// the removals hold few descriptors (the process may have few left).
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old").c_str(), false));
	ASSERT_TRUE(testprocess::makeDeepFolders(tmp / "old", 2100));
	std::string deepest = tmp / "old";
	for (int i = 0; i < 65; ++i)
		deepest += "/d";
	const std::string result = testprocess::inChild([&]
	{
		const rlimit few = {200, 200};
		if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
			return std::string("<no limit>");
		platform::PosixFileManager files;
		platform::FileManager::CopyReport report;
		const bool copied = files.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report);
		const std::pair<int, int> made = testprocess::deepFolders(tmp / "new");
		// Removed with a handful of descriptors.
		const rlimit fewer = {12, 12};
		::setrlimit(RLIMIT_NOFILE, &fewer);
		const bool removedCopy = files.remove((tmp / "new").c_str());
		const bool removedOld = files.remove((tmp / "old").c_str());
		return std::string(copied ? "copied" : "failed") + "; " + report.failure.c_str() + "; left out: " +
			unreadableIn(report) + "; folders " + std::to_string(made.first) + ", files " +
			std::to_string(made.second) + "; removed: " + (removedCopy ? "copy" : "") + (removedOld ? " old" : "");
	});
	EXPECT_EQ("copied; ; left out: " + deepest + " (more than 64 folders deep); folders 64, files 65; "
		"removed: copy old", result);
	EXPECT_EQ("", namesIn(tmp.path()));
}

/** The runs of data in the file at path, "begin-end" each (SEEK_DATA, SEEK_HOLE), and its size. */
std::string dataRuns(const std::string& path)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return "<none>";
	std::string runs;
	for (off_t at = 0;;)
	{
		const off_t begin = ::lseek(fd, at, SEEK_DATA);
		if (begin < 0)
			break;
		at = ::lseek(fd, begin, SEEK_HOLE);
		runs += std::to_string(begin) + "-" + std::to_string(at) + " ";
	}
	struct stat st;
	::fstat(fd, &st);
	::close(fd);
	return runs + "size " + std::to_string(st.st_size);
}

TEST(PosixFileManager, AFileWithoutHolesIsCopiedWholeAtEverySizeAroundItsPieces)
{
	// Files are copied a piece of 1 MiB at a time; a file without holes is read
	// to its end in one run, so its last piece and its size must come out whole.
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old").c_str(), false));
	const size_t PIECE = size_t(1) << 20;
	const std::vector<size_t> sizes = {1, 4095, 4096, PIECE - 1, PIECE, PIECE + 1, 3 * PIECE + 5};
	for (size_t size : sizes)
		write(tmp / ("old/" + std::to_string(size)), binary(size));

	ASSERT_TRUE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str()));
	for (size_t size : sizes)
	{
		const std::string copy = tmp / ("new/" + std::to_string(size));
		EXPECT_TRUE(read(copy) == binary(size)) << size << " bytes";
		struct stat st;
		ASSERT_EQ(0, ::stat(copy.c_str(), &st)) << size << " bytes";
		EXPECT_EQ(off_t(size), st.st_size);
	}
}

TEST(PosixFileManager, HolesInAFileStayHolesInItsCopy)
{
	// 2 GiB, of which 3 MiB data: at the start, in the middle, and none at the end.
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old").c_str(), false));
	const std::string sparse = tmp / "old/sparse.dat";
	const off_t GIB = off_t(1) << 30;
	const std::string data = binary(1 << 20);
	{
		const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(ssize_t(data.size()), ::pwrite(fd, data.data(), data.size(), 0));
		ASSERT_EQ(ssize_t(data.size()), ::pwrite(fd, data.data(), data.size(), GIB));
		ASSERT_EQ(ssize_t(data.size()), ::pwrite(fd, data.data(), data.size(), GIB + off_t(data.size())));
		ASSERT_EQ(0, ::ftruncate(fd, 2 * GIB));
		::close(fd);
	}
	struct stat st;
	ASSERT_EQ(0, ::stat(sparse.c_str(), &st));
	if (off_t(st.st_blocks) * 512 > 64 * (off_t(1) << 20))
		GTEST_SKIP() << "the file system of " << tmp.path() << " keeps no holes";
	const std::string runs = dataRuns(sparse);
	if (runs.find("0-") != 0 || runs.find(" 1073741824-") == std::string::npos)
		GTEST_SKIP() << "the file system of " << tmp.path() << " does not tell its holes: " << runs;

	ASSERT_TRUE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str()));
	const std::string copy = tmp / "new/sparse.dat";
	EXPECT_EQ(runs, dataRuns(copy));
	ASSERT_EQ(0, ::stat(copy.c_str(), &st));
	EXPECT_EQ(2 * GIB, st.st_size);
	EXPECT_LT(off_t(st.st_blocks) * 512, 64 * (off_t(1) << 20)) << "the copy's holes were written";
	const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(fd, 0);
	std::string back(data.size(), '\0');
	for (const off_t at : {off_t(0), GIB, GIB + off_t(data.size())})
	{
		ASSERT_EQ(ssize_t(back.size()), ::pread(fd, &back[0], back.size(), at));
		EXPECT_TRUE(back == data) << "at " << at;
	}
	char zero = 1;
	EXPECT_EQ(1, ::pread(fd, &zero, 1, GIB / 2));
	EXPECT_EQ(0, zero);
	::close(fd);
}

TEST(PosixFileManager, ACopyStopsWhenAskedBetweenEntriesAndPiecesAndLeavesNothing)
{
	// A folder of a few files and one of 8 MiB: the stop is asked before
	// every entry and every piece of a file. Stopped at each of those in
	// turn, the copy leaves nothing.
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old/sub").c_str(), true));
	write(tmp / "old/a.lua", "a");
	write(tmp / "old/sub/b.lua", "b");
	write(tmp / "old/sub/big.dat", binary(8 << 20));
	int asked = 0;
	ASSERT_TRUE(f.copy((tmp / "old").c_str(), (tmp / "whole").c_str(), nullptr, [&] {++asked; return false;}));
	EXPECT_GE(asked, 4 + 8) << "once for each entry and each piece of the large file";
	for (int n = 1; n <= asked; ++n)
	{
		SCOPED_TRACE("stopped at the " + std::to_string(n) + "th question");
		int count = 0;
		platform::FileManager::CopyReport report;
		EXPECT_FALSE(f.copy((tmp / "old").c_str(), (tmp / "new").c_str(), &report, [&] {return ++count >= n;}));
		EXPECT_TRUE(report.stopped);
		EXPECT_STREQ("", report.failure.c_str());
		EXPECT_EQ("old, whole", namesIn(tmp.path()));
	}
}

TEST(PosixFileManager, AWaitForAFoldersLockEndsWhenAskedToStop)
{
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(f.createFolder((tmp / "old").c_str(), false));
	// Another holder: another open of the folder, as another process has.
	std::unique_ptr<platform::FileManager::Lock> held = f.lockFolder((tmp / "old").c_str());
	ASSERT_NE(nullptr, held);
	std::atomic<bool> stop(false);
	int told = 0;
	std::unique_ptr<platform::FileManager::Lock> taken;
	std::promise<void> ended;
	std::future<void> waited = ended.get_future();
	std::thread waiter([&]
	{
		taken = f.lockFolder((tmp / "old").c_str(), [&] {++told;}, [&] {return stop.load();});
		ended.set_value();
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	stop = true;
	const auto asked = std::chrono::steady_clock::now();
	// Polled every 50 ms; a busy machine may take longer, never seconds. A
	// wait that does not end is ended by letting the lock go, so that the
	// test fails at once rather than hanging.
	const bool stopped = waited.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
	EXPECT_TRUE(stopped) << "the wait went on after the stop";
	if (!stopped)
		held.reset();
	waiter.join();
	EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
	EXPECT_EQ(nullptr, taken);
	EXPECT_EQ(1, told);
	// Free, it is taken at once, whatever the stop says later.
	held.reset();
	taken.reset();
	taken = f.lockFolder((tmp / "old").c_str(), nullptr, [] {return false;});
	EXPECT_NE(nullptr, taken);
}

TEST(PosixFileManager, ACopyLeavesOutWhatIsNeitherAFileAFolderNorALink)
{
	Folder tmp;
	platform::PosixFileManager f;
	ASSERT_TRUE(makeSaves(tmp / "old"));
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

TEST(PosixFileManager, ARemovalThatLeavesSomethingNamesWhatAndWhy)
{
	// A folder that the removal may not enter (mode 000, with something in
	// it: a leftover of another user), for a child without the capabilities
	// that pass over modes.
	Folder tmp;
	platform::PosixFileManager f;
	const std::string LEFT = "left\nFAKE";
	ASSERT_TRUE(f.createFolder((tmp / (LEFT + "/x/sub")).c_str(), true));
	write(tmp / (LEFT + "/x/sub/f"), "f");
	write(tmp / (LEFT + "/x/gone"), "g");
	ASSERT_EQ(0, ::chmod((tmp / (LEFT + "/x/sub")).c_str(), 0));
	const std::string result = testprocess::inChild([&]
	{
		if (!testprocess::giveUpFileAccessOverride())
			return std::string("<skip: cannot give up CAP_DAC_OVERRIDE>");
		platform::PosixFileManager files;
		lang::String failure;
		const bool removed = files.remove((tmp / LEFT).c_str(), &failure);
		return std::string(removed ? "removed" : "kept") + "; " + failure.c_str();
	});
	::chmod((tmp / (LEFT + "/x/sub")).c_str(), 0755);
	if (result.compare(0, 6, "<skip:") == 0)
		GTEST_SKIP() << result;
	EXPECT_EQ("kept; " + (tmp / "left\\nFAKE/x/sub") + ": Permission denied", result);
	EXPECT_EQ("x", namesIn(tmp / LEFT));
	EXPECT_EQ("sub", namesIn(tmp / (LEFT + "/x")));
	lang::String failure;
	EXPECT_TRUE(f.remove((tmp / LEFT).c_str(), &failure));
	EXPECT_FALSE(f.remove((tmp / LEFT).c_str(), &failure)) << "it is gone";
	EXPECT_STREQ("", failure.c_str()) << "nothing stays";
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

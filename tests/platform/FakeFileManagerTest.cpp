/*
 * Checks an in-memory file system that can be told to fail, run out of memory or crash at a chosen
 * step. A test lays out entries with the add calls, arms a trouble where it needs one, and reads
 * the outcome from the return value, errno or a CopyReport and from the paths that are left. Step
 * numbers count from the arming call, so one object can be armed several times in turn. The
 * operations log also serves the threaded tests: a request for a lock is entered before it waits,
 * which tells the main thread that the other one has asked.
 */
#include "platform/FakeFileManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

using platformtest::FakeFileManager;

namespace
{

// Makes five items, since addFile also makes the folders above a file: /old, a.lua, empty, sub and
// sub/b.lua. The tests that fail, stop or crash at a numbered item depend on this count and on
// that sorted order, so an entry added here changes their loops and expected lists.
void addSaveFolder(FakeFileManager& f)
{
	f.addFile("/old/a.lua", "settings");
	f.addFile("/old/sub/b.lua", "scores");
	f.addFolder("/old/empty");
}

} // namespace

TEST(FakeFileManager, CopiesTreesAndRefusesAnExistingTarget)
{
	FakeFileManager f;
	addSaveFolder(f);
	f.addFolder("/new");
	// The target names the copy itself, not a folder to put it into: /new must be there and
	// /new/save must not.
	EXPECT_TRUE(f.copy("/old", "/new/save"));
	EXPECT_EQ("settings", f.fileData("/new/save/a.lua"));
	EXPECT_EQ("scores", f.fileData("/new/save/sub/b.lua"));
	EXPECT_TRUE(f.isFolder("/new/save/empty"));
	EXPECT_FALSE(f.copy("/old", "/new/save"));
	// A target inside the source is refused, as the copy would otherwise meet its own output.
	EXPECT_FALSE(f.copy("/old", "/old/inside"));
	EXPECT_FALSE(f.copy("/missing", "/new/x"));
	EXPECT_FALSE(f.copy("/old", "/nowhere/x")) << "the target's folder must exist";
}

TEST(FakeFileManager, AFailedCopyLeavesNothing)
{
	// The tree /old has 5 items (folder, a.lua, empty, sub, sub/b.lua): fail each in turn.
	const char* const ITEMS[] = {"/old", "/old/a.lua", "/old/empty", "/old/sub", "/old/sub/b.lua"};
	// With n = 3, /save and /save/a.lua are made before /old/empty fails, so the missing /save
	// shows that they were taken back. That steps() stays at n shows that taking them back counts
	// no steps.
	for (int n = 1; n <= 5; ++n)
	{
		FakeFileManager f;
		addSaveFolder(f);
		f.failAt(n);
		platform::FileManager::CopyReport report;
		EXPECT_FALSE(f.copy("/old", "/save", &report)) << n;
		EXPECT_FALSE(f.exists("/save")) << n;
		EXPECT_EQ(n, f.steps()) << n;
		EXPECT_EQ(std::string("copying ") + ITEMS[n - 1] + ": failed on demand", report.failure.c_str());
	}
	FakeFileManager f;
	addSaveFolder(f);
	// The copy takes five steps, so a failure armed for the sixth is not reached.
	f.failAt(6);
	EXPECT_TRUE(f.copy("/old", "/save"));
}

TEST(FakeFileManager, ACopyLeavesOutAndReportsWhatIsNeitherAFileNorAFolder)
{
	FakeFileManager f;
	addSaveFolder(f);
	f.addSpecial("/old/pipe");
	f.addSpecial("/old/sub/socket");
	EXPECT_TRUE(f.exists("/old/pipe"));
	EXPECT_FALSE(f.isFile("/old/pipe"));
	EXPECT_FALSE(f.isFolder("/old/pipe"));
	platform::FileManager::CopyReport report;
	EXPECT_TRUE(f.copy("/old", "/save", &report));
	// The special entries stay in the source and are missing from the copy; leaving them out is no
	// failure, so the copy still returns true.
	EXPECT_EQ((std::vector<std::string>{"/old", "/old/a.lua", "/old/empty", "/old/pipe", "/old/sub", "/old/sub/b.lua",
		"/old/sub/socket", "/save", "/save/a.lua", "/save/empty", "/save/sub", "/save/sub/b.lua"}), f.paths());
	ASSERT_EQ(2u, report.skipped.size());
	EXPECT_STREQ("/old/pipe", report.skipped[0].c_str());
	EXPECT_STREQ("/old/sub/socket", report.skipped[1].c_str());
	EXPECT_STREQ("", report.failure.c_str());
}

TEST(FakeFileManager, ACopyLeavesOutAndReportsWhatIsMadeUnreadable)
{
	FakeFileManager f;
	addSaveFolder(f);
	// The name sub-x begins like the unreadable sub and sorts between /old/sub and /old/sub/b.lua,
	// because '-' comes before '/'. Leaving out by bare prefix would lose c.lua too; what is below
	// sub must be told by "/old/sub/".
	f.addFile("/old/sub-x/c.lua", "c");
	f.makeUnreadable("/old/a.lua", "Permission denied");
	f.makeUnreadable("/old/sub", "Operation not permitted");
	platform::FileManager::CopyReport report;
	EXPECT_TRUE(f.copy("/old", "/save", &report));
	EXPECT_EQ((std::vector<std::string>{"/old", "/old/a.lua", "/old/empty", "/old/sub", "/old/sub-x", "/old/sub-x/c.lua",
		"/old/sub/b.lua", "/save", "/save/empty", "/save/sub-x", "/save/sub-x/c.lua"}), f.paths());
	// An unreadable folder is reported once, by its own path: sub/b.lua is not copied but gets no
	// entry.
	ASSERT_EQ(2u, report.unreadable.size());
	EXPECT_STREQ("/old/a.lua", report.unreadable[0].path.c_str());
	EXPECT_STREQ("Permission denied", report.unreadable[0].reason.c_str());
	EXPECT_STREQ("/old/sub", report.unreadable[1].path.c_str());
	EXPECT_STREQ("Operation not permitted", report.unreadable[1].reason.c_str());
	EXPECT_TRUE(report.skipped.empty());
}

TEST(FakeFileManager, ACopyFailsForAShortageOrAReasonOnTheCopiedItemItselfAndLeavesOutTheRest)
{
	// The fake is given only the words of a reason, and the report's number must follow from them.
	// A shortage such as EMFILE fails the copy wherever it occurs, while EIO fails it on /old
	// itself but only leaves out /old/sub. Words that match no error number count as a lasting
	// reason, not as a shortage.
	const struct
	{
		const char*	path;
		const char*	reason;
		/** The report's error number; 0: the copy is made, the entry left out. */
		int			error;
	} CASES[] = {
		{"/old/sub", "Too many open files", EMFILE},
		{"/old/sub", "Cannot allocate memory", ENOMEM},
		{"/old", "Input/output error", EIO},
		{"/old", "Permission denied", EACCES},
		{"/old/sub", "Input/output error", 0},
		{"/old/sub", "Too many levels of symbolic links", 0},
		{"/old/sub", "some words of no error number", 0},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE(std::string(c.path) + ": " + c.reason);
		FakeFileManager f;
		addSaveFolder(f);
		f.makeUnreadable(c.path, c.reason);
		platform::FileManager::CopyReport report;
		EXPECT_EQ(c.error == 0, f.copy("/old", "/save", &report));
		EXPECT_EQ(c.error, report.error);
		if (c.error != 0)
		{
			EXPECT_EQ(std::string("copying ") + c.path + ": " + c.reason, report.failure.c_str());
			EXPECT_FALSE(f.exists("/save"));
			continue;
		}
		ASSERT_EQ(1u, report.unreadable.size());
		EXPECT_STREQ(c.path, report.unreadable[0].path.c_str());
		EXPECT_STREQ(c.reason, report.unreadable[0].reason.c_str());
		EXPECT_TRUE(f.isFile("/save/a.lua"));
		EXPECT_FALSE(f.exists("/save/sub"));
	}
}

TEST(FakeFileManager, FailuresOnDemandTellTheirErrorNumber)
{
	// As on a full disk unless told otherwise; a lock's own is a disk error.
	FakeFileManager f;
	addSaveFolder(f);
	f.failAt(1);
	platform::FileManager::CopyReport report;
	EXPECT_FALSE(f.copy("/old", "/save", &report));
	EXPECT_EQ(ENOSPC, report.error);
	f.failAt(1);
	// Cleared before the call, so that the number checked next cannot be one left by an earlier
	// failure.
	errno = 0;
	EXPECT_FALSE(f.createFolder("/made", false));
	EXPECT_EQ(ENOSPC, errno);
	f.failAt(1);
	errno = 0;
	EXPECT_EQ(nullptr, f.lockFolder("/old"));
	EXPECT_EQ(EIO, errno);
	f.failAt(1, EMFILE);
	errno = 0;
	EXPECT_EQ(nullptr, f.lockFolder("/old"));
	EXPECT_EQ(EMFILE, errno);
	// Step 1 is /old and step 2 is /old/a.lua, which is why the failure names the file.
	f.failAt(2, EDQUOT);
	// A fresh report, as the one from the first copy already holds an error and a failure text.
	report = platform::FileManager::CopyReport();
	EXPECT_FALSE(f.copy("/old", "/save", &report));
	EXPECT_EQ(EDQUOT, report.error);
	EXPECT_STREQ("copying /old/a.lua: Disk quota exceeded", report.failure.c_str());
	f.failAt(1, ENOMEM);
	lang::String failure;
	errno = 0;
	EXPECT_FALSE(f.remove("/old/a.lua", &failure));
	EXPECT_EQ(ENOMEM, errno);
	EXPECT_STREQ("/old/a.lua: Cannot allocate memory", failure.c_str());
	// Running out of memory throws instead of returning false, and does so before anything is
	// moved: a.lua keeps its name.
	f.outOfMemoryAt(1);
	EXPECT_THROW(f.rename("/old/a.lua", "/old/b.lua"), std::bad_alloc);
	EXPECT_TRUE(f.isFile("/old/a.lua"));
	errno = 0;
	EXPECT_FALSE(f.rename("/old/sub", "/old/sub/in"));
	EXPECT_EQ(EINVAL, errno);
	EXPECT_FALSE(f.rename("/old/sub", "/old/a.lua"));
	EXPECT_EQ(EEXIST, errno);
}

TEST(FakeFileManager, LinksLeadWhereTheirTextSays)
{
	FakeFileManager f;
	addSaveFolder(f);
	// A relative text starts at the folder that holds the link: ../old seen from /data is /old,
	// and gone is /data/gone, which is not there.
	f.addLink("/data/folder", "../old");
	f.addLink("/data/file", "/old/a.lua");
	f.addLink("/data/nowhere", "gone");
	f.addLink("/data/circle", "circle");
	f.addSpecial("/data/pipe");
	const struct
	{
		const char*						path;
		platform::FileManager::Kind		kind;
		platform::FileManager::Kind		leadsTo;
		const char*						text;
	} CASES[] = {
		{"/data/folder", platform::FileManager::LINK, platform::FileManager::FOLDER, "../old"},
		{"/data/file", platform::FileManager::LINK, platform::FileManager::FILE, "/old/a.lua"},
		{"/data/nowhere", platform::FileManager::LINK, platform::FileManager::NOTHING, "gone"},
		{"/data/circle", platform::FileManager::LINK, platform::FileManager::NOTHING, "circle"},
		{"/data/pipe", platform::FileManager::SPECIAL, platform::FileManager::NOTHING, ""},
		{"/old", platform::FileManager::FOLDER, platform::FileManager::NOTHING, ""},
		{"/old/a.lua", platform::FileManager::FILE, platform::FileManager::NOTHING, ""},
		{"/missing", platform::FileManager::NOTHING, platform::FileManager::NOTHING, ""},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE(c.path);
		const platform::FileManager::PathInfo info = f.lookAt(c.path);
		EXPECT_EQ(c.kind, info.kind);
		EXPECT_EQ(c.leadsTo, info.leadsTo);
		EXPECT_STREQ(c.text, info.linkText.c_str());
		// The error tells about the path itself. A link that leads nowhere was still found, so its
		// error is 0; of these cases only /missing gives ENOENT.
		EXPECT_EQ(c.kind == platform::FileManager::NOTHING ? ENOENT : 0, info.error);
		// exists() follows a link to its end: /data/nowhere is a link leading to NOTHING, so it
		// does not exist, while the pipe does.
		const bool leads = c.kind == platform::FileManager::LINK ? c.leadsTo != platform::FileManager::NOTHING :
			c.kind != platform::FileManager::NOTHING;
		EXPECT_EQ(leads, f.exists(c.path));
	}
	// Followed by a copy of it and its lock; copied as a link inside a tree.
	EXPECT_TRUE(f.copy("/data/folder", "/copied"));
	EXPECT_EQ("settings", f.fileData("/copied/a.lua"));
	// The lock returned here is a temporary and is let go at the end of the statement, so it holds
	// up nothing below.
	EXPECT_NE(nullptr, f.lockFolder("/data/folder"));
	errno = 0;
	EXPECT_EQ(nullptr, f.lockFolder("/data/file"));
	EXPECT_EQ(ENOTDIR, errno);
	EXPECT_EQ(nullptr, f.lockFolder("/data/nowhere"));
	EXPECT_EQ(ENOENT, errno);
	EXPECT_TRUE(f.copy("/data", "/tree"));
	EXPECT_EQ(platform::FileManager::LINK, f.lookAt("/tree/nowhere").kind);
	// Unlike exists(), isFolder() does not follow a link: ../old seen from /tree leads to /old as
	// well, yet the answer is false.
	EXPECT_FALSE(f.isFolder("/tree/folder"));
	EXPECT_TRUE(f.remove("/data/folder"));
	EXPECT_TRUE(f.isFolder("/old"));
	errno = 0;
	// The name is taken by the link although exists() is false for it, hence EEXIST.
	EXPECT_FALSE(f.createFolder("/data/nowhere", false));
	EXPECT_EQ(EEXIST, errno);
}

TEST(FakeFileManager, ACopyAndAWaitForALockStopWhenAsked)
{
	// The tree /old has 5 items: stopped before each in turn, the copy leaves nothing.
	for (int n = 1; n <= 5; ++n)
	{
		FakeFileManager f;
		addSaveFolder(f);
		int asked = 0;
		platform::FileManager::CopyReport report;
		// The question is put before each item, so a yes at the nth leaves n - 1 items to take
		// back.
		EXPECT_FALSE(f.copy("/old", "/save", &report, [&] {return ++asked >= n;})) << n;
		EXPECT_TRUE(report.stopped) << n;
		EXPECT_FALSE(f.exists("/save")) << n;
	}
	FakeFileManager f;
	addSaveFolder(f);
	// Declared after f, so that the lock is destroyed before the file manager it belongs to.
	std::unique_ptr<platform::FileManager::Lock> held = f.lockFolder("/old");
	std::atomic<bool> stop(false);
	std::atomic<bool> ended(false);
	// Not atomic: the waiter writes it, and this thread reads it only after the join.
	std::unique_ptr<platform::FileManager::Lock> taken;
	std::thread waiter([&]
	{
		taken = f.lockFolder("/old", nullptr, [&] {return stop.load();});
		ended = true;
	});
	// The first entry is the held lock's, the second the waiter's request. Without this wait,
	// ended could be false just because the thread had not started.
	while (f.operations().size() < 2)
		std::this_thread::yield();
	EXPECT_FALSE(ended);
	stop = true;
	waiter.join();
	EXPECT_EQ(nullptr, taken);
	// Giving up the wait must not disturb the lock of the holder.
	EXPECT_EQ(std::set<std::string>{"/old"}, f.lockedFolders());
}

TEST(FakeFileManager, FoldersRenameAndRemove)
{
	FakeFileManager f;
	EXPECT_FALSE(f.createFolder("/a/b/c", false));
	EXPECT_TRUE(f.createFolder("/a/b/c", true));
	EXPECT_TRUE(f.createFolder("/a/b/c/", true)) << "an existing folder counts as made";
	EXPECT_FALSE(f.createFolder("/a/b/c", false));
	f.addFile("/a/file", "x");
	EXPECT_FALSE(f.createFolder("/a/file/d", true));

	EXPECT_TRUE(f.rename("/a/b", "/a/moved"));
	EXPECT_TRUE(f.isFolder("/a/moved/c"));
	EXPECT_FALSE(f.exists("/a/b"));
	EXPECT_FALSE(f.rename("/a/moved", "/a/file")) << "no replacing";

	// Removing /a/moved with c in it takes two steps, and the second fails. The failure is then
	// spent, so the removal of /a goes through.
	f.failAt(2);
	EXPECT_FALSE(f.remove("/a/moved"));
	EXPECT_TRUE(f.remove("/a"));
	EXPECT_FALSE(f.remove("/a"));
	EXPECT_TRUE(f.paths().empty());
}

TEST(FakeFileManager, AFolderLockWaitsForTheOneHeld)
{
	FakeFileManager f;
	f.addFolder("/old");
	EXPECT_EQ(nullptr, f.lockFolder("/missing"));
	std::unique_ptr<platform::FileManager::Lock> first = f.lockFolder("/old");
	ASSERT_NE(nullptr, first);
	std::atomic<bool> taken(false);
	std::thread second([&]
	{
		// The trailing slash is dropped: this is the same lock as that of /old, and the log shows
		// it without the slash.
		std::unique_ptr<platform::FileManager::Lock> lock = f.lockFolder("/old/");
		taken = lock != nullptr;
	});
	// The second has asked; it cannot have the lock while the first holds it.
	while (f.operations().size() < 3)
		std::this_thread::yield();
	EXPECT_FALSE(taken);
	EXPECT_EQ(std::set<std::string>{"/old"}, f.lockedFolders());
	// Must come before the join, or the second thread would wait for ever.
	first.reset();
	second.join();
	EXPECT_TRUE(taken);
	EXPECT_TRUE(f.lockedFolders().empty());
	// A refused request is logged like a granted one, and the grant adds no entry. The last unlock
	// is the second thread's, whose lock ends with its lambda.
	EXPECT_EQ((std::vector<std::string>{"lockFolder /missing", "lockFolder /old", "lockFolder /old", "unlock /old",
		"unlock /old"}), f.operations());
}

TEST(FakeFileManager, ACrashLeavesWhatWasDone)
{
	FakeFileManager f;
	addSaveFolder(f);
	// The third step is /old/empty, so /save and a.lua are already made. Unlike a failure, a crash
	// takes nothing back.
	f.crashAt(3);
	EXPECT_THROW(f.copy("/old", "/save"), FakeFileManager::Crash);
	EXPECT_EQ((std::vector<std::string>{"/old", "/old/a.lua", "/old/empty", "/old/sub", "/old/sub/b.lua", "/save",
		"/save/a.lua"}), f.paths());
	f.crashAt(1);
	EXPECT_THROW(f.lockFolder("/old"), FakeFileManager::Crash);
	EXPECT_TRUE(f.lockedFolders().empty());
}

#ifndef PLATFORMTEST_FAKEFILEMANAGER_H
#define PLATFORMTEST_FAKEFILEMANAGER_H

#include <platform/FileManager.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platformtest
{

/**
 * Folders and files in memory, with the semantics of the real file manager
 * (copy refuses an existing target and leaves nothing behind when it fails
 * or stops; it leaves out special entries, which stand for FIFOs, sockets
 * and devices, and entries made unreadable for a reason that is no
 * shortage, and reports them; rename refuses an existing target; remove is
 * recursive). Links (addLink) are followed where a path ends in one (not
 * in the folders on its way): by exists, lookAt's leadsTo (its linkError
 * ENOENT where one leads nowhere, ELOOP in a circle), lockFolder and
 * copy's from; inside a copied tree they are copied as links, and rename
 * and remove take the link itself. The root "/" exists. Paths are
 * absolute; a trailing slash is ignored.
 *
 * Stops: copy asks its stop before each item of the tree (also those it
 * leaves out), holding the fake's own mutex (a stop must not call the
 * fake); lockFolder asks it every 10 ms while it waits, without that mutex.
 *
 * Failures on demand: each step that changes something counts (a folder or
 * file that copy makes, a folder that createFolder makes, a rename, an item
 * that remove deletes, a folder lock taken); failAt(n) makes the n-th step
 * from then on fail, with the operation it belongs to (a copy's report then
 * says "copying <the item>: failed on demand", the item as lang::printable
 * gives it, and a removal's failure "<the item>: failed on demand"). Such a
 * failure stands for a full disk: its error number (errno, the copy's
 * report) is ENOSPC, but for a lock's, EIO; failAt(n, err) makes it err
 * instead, and the words strerror's. crashAt(n) makes it
 * throw Crash instead, leaving everything as it is at that point, as when
 * the process is killed there (its locks go as the exception unwinds);
 * outOfMemoryAt(n) throws std::bad_alloc so, as an allocation that fails.
 *
 * Folder locks: lockFolder waits while another lock of the folder lives
 * (any thread), calling its waiting function first, once (without holding
 * the fake's own mutex); the folder must exist. Any thread.
 *
 * Open folders (openFolder) have no descriptor (-1); pathOf tells where
 * the folder one holds is now (a rename moves it, a removal ends it), as
 * a descriptor follows its folder.
 */
class FakeFileManager : public platform::FileManager
{
public:
	FakeFileManager();

	bool exists(const lang::String& path) override;
	PathInfo lookAt(const lang::String& path) override;
	std::unique_ptr<OpenFolder> openFolder(const lang::String& path) override;
	bool copy(const lang::String& from, const lang::String& to, CopyReport* report = nullptr,
		const Stop& stop = nullptr) override;
	bool createFolder(const lang::String& path, bool intermediates) override;
	bool rename(const lang::String& from, const lang::String& to) override;
	bool remove(const lang::String& path, lang::String* failure = nullptr) override;
	std::unique_ptr<Lock> lockFolder(const lang::String& path, const std::function<void()>& waiting = nullptr,
		const Stop& stop = nullptr) override;

	/** What a step that crashAt chose throws. */
	struct Crash
	{
	};

	/** Makes a file with data, and its folders (not counted as steps). */
	void addFile(const std::string& path, const std::string& data);
	/** Makes a folder and the folders above it (not counted). */
	void addFolder(const std::string& path);
	/** Makes an entry that is neither a file nor a folder (a FIFO, a socket, a device), and its folders (not counted). */
	void addSpecial(const std::string& path);
	/** Makes a link with the text target (absolute, or relative to its folder), and its folders (not counted). */
	void addLink(const std::string& path, const std::string& target);
	/**
	 * Makes the existing file or folder one that copy cannot read, for
	 * reason (the system's words, strerror's for an error number). For a
	 * reason that is no shortage (platform::FileManager::isShortage: a
	 * refusal, a disk error, words of no error number) the copy leaves it
	 * out, with everything in it, and reports it with the reason; a
	 * shortage ("Too many open files") fails the copy, as does any reason
	 * on the copied item itself; the report's error is then the number.
	 * "" makes it readable again.
	 */
	void makeUnreadable(const std::string& path, const std::string& reason);
	bool isFolder(const std::string& path) const;
	bool isFile(const std::string& path) const;
	/** The file's data ("" when there is no such file). */
	std::string fileData(const std::string& path) const;
	/** Every path below the root, sorted. */
	std::vector<std::string> paths() const;
	/**
	 * lookAt(path) and openFolder(path) answer NOTHING (null) with err, as
	 * when the system cannot look there (a refusal, a loop, a disk error, a
	 * shortage), and so does following a link through path (lookAt's
	 * linkError); err 0 ends that. Nothing else changes: the entry stays as
	 * it is for the other operations.
	 */
	void failLookAt(const std::string& path, int err);
	/** openFolder(path) answers null with err (lookAt is not changed: no access, no descriptor left); err 0 ends that. */
	void failOpen(const std::string& path, int err);
	/**
	 * Runs action as the next operation that operations() would list as
	 * operation (e.g. "createFolder /data/save") begins, before it acts:
	 * once, without the fake's own mutex, so action may change the folders
	 * (something that appears meanwhile).
	 */
	void before(const std::string& operation, std::function<void()> action);
	/** Where the folder that folder (opened by this fake) holds is now; "" where it went. */
	std::string pathOf(const OpenFolder& folder) const;
	/** The n-th counted step from now (1: the next) fails, for err (0: as on a full disk); n 0: none. */
	void failAt(int n, int err = 0);
	/** The n-th counted step from now (1: the next) throws Crash; 0: none. */
	void crashAt(int n);
	/** The n-th counted step from now (1: the next) throws std::bad_alloc; 0: none. */
	void outOfMemoryAt(int n);
	/** The folders locked now. */
	std::set<std::string> lockedFolders() const;
	/** Counted steps so far. */
	int steps() const;
	/** The operations asked, in order ("copy /a /b", "exists /a", ...). */
	std::vector<std::string> operations() const;

private:
	struct Node
	{
		bool folder;
		std::string data;
		bool special = false;
		/** Why copy cannot read it; "" when it can. */
		std::string unreadable = std::string();
		/** A link's text; "" for anything else. */
		std::string link = std::string();
	};

	mutable std::mutex m_mutex;
	std::map<std::string, Node> m_nodes;
	std::condition_variable m_unlocked;
	std::set<std::string> m_locked;
	int m_steps;
	int m_failAt;
	int m_failWith;
	int m_crashAt;
	bool m_crashOutOfMemory;
	std::vector<std::string> m_operations;
	/** The paths that lookAt cannot look at, with the error number it answers. */
	std::map<std::string, int> m_lookAtFailures;
	/** The paths that openFolder cannot open, with the error number it answers. */
	std::map<std::string, int> m_openFailures;
	/** What runs as an operation begins (before). */
	std::map<std::string, std::function<void()>> m_before;
	/** Where each folder held open is now. */
	std::vector<std::weak_ptr<std::string>> m_opened;

	class FolderLock;
	class FakeOpenFolder;

	static std::string normalize(const std::string& path);
	static std::string parentOf(const std::string& path);
	bool step();
	/** The error number of a failure on demand, for an operation whose own is otherwise (a full disk's or a lock's). */
	int failure(int otherwise) const;
	/** The words of a failure on demand. */
	std::string failureWords() const;
	bool has(const std::string& path) const;
	/**
	 * What path leads to, links at its end followed; "" when nothing (a link
	 * leading nowhere, or in a circle). With stopAfter, the path where that
	 * many links were followed, when it is one more.
	 */
	std::string resolved(const std::string& path, int stopAfter = -1) const;
	/**
	 * What path leads to, links at its end followed; "" with err when
	 * nothing: ENOENT (a link leading nowhere), ELOOP (a circle), or the
	 * error of a path on the way that cannot be looked at (failLookAt).
	 */
	std::string followed(const std::string& path, int& err) const;
	/** Sets (err 0: clears) the failure of path in failures, one of the maps of failures on demand. */
	void setFailure(std::map<std::string, int>& failures, const std::string& path, int err);
	/** Runs the action that waits for operation (before). */
	void runBefore(const std::string& operation);
	/** Open folders at from or below it are at to now ("" to: they went). */
	void moveOpened(const std::string& from, const std::string& to);
	platform::FileManager::Kind kindOf(const std::string& path) const;
	std::vector<std::string> below(const std::string& path) const;
	void removeLocked(const std::string& path);
};

} // platformtest

#endif

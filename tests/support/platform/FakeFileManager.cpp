/*
 * Keeps a folder tree as a sorted map from absolute path to node, without child lists: what lies
 * in a folder is found by path prefix. An operation first runs the action waiting for it, then
 * takes the mutex, adds itself to the operations list and checks its preconditions before it
 * changes the map. Counted changes ask one step counter first, and failures and crashes on demand
 * strike there. The private helpers that read or change the map expect the mutex to be held, but
 * runBefore and setFailure take it themselves, and it is not recursive.
 */
#include "platform/FakeFileManager.h"

#include <lang/printable.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace platformtest
{

namespace
{

/** The error number whose words (strerror) reason is; 0 when none. */
int errorNumber(const std::string& reason)
{
	// Searches the numbers 1 to 199 for the same words, so a reason in free words gives 0, as does
	// an empty one.
	for (int err = 1; err < 200 && !reason.empty(); ++err)
		if (reason == std::strerror(err))
			return err;
	return 0;
}

/** The absolute path with its "." and ".." folded away, as the system resolves them. */
std::string folded(const std::string& path)
{
	std::vector<std::string> names;
	size_t at = 0;
	while (at <= path.size())
	{
		const size_t slash = std::min(path.find('/', at), path.size());
		const std::string name = path.substr(at, slash - at);
		if (name == "..")
		{
			// A ".." at the root stays at the root: "/../a" becomes "/a", and "/a/./b/../c"
			// becomes "/a/c".
			if (!names.empty())
				names.pop_back();
		}
		else if (!name.empty() && name != ".")
			names.push_back(name);
		at = slash + 1;
	}
	std::string result;
	for (const std::string& name : names)
		result += "/" + name;
	return result.empty() ? "/" : result;
}

} // namespace

/** Unlocks its folder when it goes. */
class FakeFileManager::FolderLock : public platform::FileManager::Lock
{
public:
	// Holds a reference to the fake, which must therefore outlive its locks.
	FolderLock(FakeFileManager& files, const std::string& path) : m_files(files), m_path(path) {}

	~FolderLock() override
	{
		// The destructor takes the mutex, so a lock must not be destroyed by code that holds it.
		std::lock_guard<std::mutex> lock(m_files.m_mutex);
		m_files.m_operations.push_back("unlock " + m_path);
		m_files.m_locked.erase(m_path);
		// One condition serves the locks of all folders, so every waiter is woken and checks its
		// own folder again.
		m_files.m_unlocked.notify_all();
	}

private:
	FakeFileManager& m_files;
	std::string m_path;
};

/** A folder held open: no descriptor, and where the folder is now. */
class FakeFileManager::FakeOpenFolder : public platform::FileManager::OpenFolder
{
public:
	// The path string is shared with m_opened, which holds it weakly: moveOpened rewrites it in
	// place, and it dies with this object.
	explicit FakeOpenFolder(const std::shared_ptr<std::string>& path) : m_path(path) {}
	int descriptor() const override {return -1;}

	/** Where the folder is now (under the fake's mutex); "" where it went. */
	const std::shared_ptr<std::string>	m_path;
};

FakeFileManager::FakeFileManager() :
	m_steps(0),
	m_failAt(0),
	m_failWith(0),
	m_crashAt(0),
	m_crashOutOfMemory(false)
{
	// The root ends the climb of the loops that look for the nearest existing parent; rename and
	// remove refuse to take it away.
	m_nodes["/"] = Node{true, std::string()};
}

std::string FakeFileManager::normalize(const std::string& path)
{
	std::string p = path;
	// "/a//" becomes "/a"; a lone "/" is kept, and an empty path stays empty.
	while (p.size() > 1 && p.back() == '/')
		p.pop_back();
	return p;
}

std::string FakeFileManager::parentOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	// The parent of "/a/b" is "/a" and that of "/a" is "/". The root and a name without a slash
	// have none, and the empty result stops the loops that walk upwards.
	if (slash == std::string::npos || path == "/")
		return std::string();
	return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FakeFileManager::step()
{
	// Counted before the comparisons, so the first step is 1 and a chosen step of 0 never matches.
	// With 5 steps done, failAt(2) stores 7: step 6 passes, step 7 fails and step 8 passes again.
	// A crash set for the same step wins over the failure.
	++m_steps;
	if (m_steps == m_crashAt && m_crashOutOfMemory)
		throw std::bad_alloc();
	if (m_steps == m_crashAt)
		throw Crash();
	if (m_steps != m_failAt)
		return true;
	// Callers ask for the step before they change the map, so a false or an exception leaves that
	// one change undone.
	errno = failure(ENOSPC);
	return false;
}

int FakeFileManager::failure(int otherwise) const
{
	return m_failWith != 0 ? m_failWith : otherwise;
}

std::string FakeFileManager::failureWords() const
{
	return m_failWith != 0 ? std::strerror(m_failWith) : "failed on demand";
}

bool FakeFileManager::has(const std::string& path) const
{
	return m_nodes.count(path) != 0;
}

std::string FakeFileManager::resolved(const std::string& path, int stopAfter) const
{
	std::string p = path;
	// A circle of links never reaches a plain entry, so the walk gives up after looking at 40
	// paths.
	for (int hops = 0; hops < 40; ++hops)
	{
		const auto it = m_nodes.find(p);
		if (it == m_nodes.end())
			return std::string();
		if (it->second.link.empty() || hops == stopAfter)
			return p;
		const std::string& target = it->second.link;
		const std::string parent = parentOf(p);
		// A relative target starts from the link's own folder: "../c" in the link "/a/b" gives
		// "/a/../c", folded to "/c". A parent of "/" is dropped so that the path does not begin
		// with two slashes.
		p = folded(target[0] == '/' ? target : (parent == "/" ? "" : parent) + "/" + target);
	}
	return std::string();
}

std::string FakeFileManager::followed(const std::string& path, int& err) const
{
	std::string p = path;
	for (int hops = 0; hops < 40; ++hops)
	{
		const auto failure = m_lookAtFailures.find(p);
		// The starting path is exempt, because lookAt and openFolder check its failure themselves;
		// here only the paths that a link leads to count.
		if (hops > 0 && failure != m_lookAtFailures.end())
		{
			err = failure->second;
			return std::string();
		}
		const auto it = m_nodes.find(p);
		if (it == m_nodes.end())
		{
			err = ENOENT;
			return std::string();
		}
		if (it->second.link.empty())
			return p;
		const std::string& target = it->second.link;
		const std::string parent = parentOf(p);
		p = folded(target[0] == '/' ? target : (parent == "/" ? "" : parent) + "/" + target);
	}
	// 40 paths were looked at without reaching an entry that is no link.
	err = ELOOP;
	return std::string();
}

void FakeFileManager::runBefore(const std::string& operation)
{
	// Copied out and erased under the mutex, then run without it. Erasing first means that an
	// action which asks for the same operation does not start itself again.
	std::function<void()> action;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		const auto it = m_before.find(operation);
		if (it == m_before.end())
			return;
		action = it->second;
		m_before.erase(it);
	}
	action();
}

void FakeFileManager::moveOpened(const std::string& from, const std::string& to)
{
	for (auto it = m_opened.begin(); it != m_opened.end();)
	{
		const std::shared_ptr<std::string> path = it->lock();
		if (!path)
		{
			// The open folder is gone, so its expired entry is dropped during this walk.
			it = m_opened.erase(it);
			continue;
		}
		// The added slash keeps siblings apart: a move of "/a" to "/c" turns "/a/b" into "/c/b"
		// but leaves "/ab" alone. With an empty to, the whole path becomes empty and matches no
		// later move.
		if (*path == from || path->compare(0, from.size() + 1, from + "/") == 0)
			*path = to.empty() ? to : to + path->substr(from.size());
		++it;
	}
}

platform::FileManager::Kind FakeFileManager::kindOf(const std::string& path) const
{
	const auto it = m_nodes.find(path);
	if (it == m_nodes.end())
		return NOTHING;
	const Node& node = it->second;
	// The link test comes first, since a link's node has neither flag set and would otherwise pass
	// for a file.
	return !node.link.empty() ? LINK : node.folder ? FOLDER : node.special ? SPECIAL : FILE;
}

std::vector<std::string> FakeFileManager::below(const std::string& path) const
{
	// The path itself and everything inside, parents before children.
	std::vector<std::string> result;
	const std::string prefix = path == "/" ? path : path + "/";
	// The map is sorted and a path sorts before its own extensions, which puts parents first. The
	// result is a copy of the paths, so callers may erase nodes while they go through it.
	for (const auto& n : m_nodes)
		if (n.first == path || n.first.compare(0, prefix.size(), prefix) == 0)
			result.push_back(n.first);
	return result;
}

void FakeFileManager::removeLocked(const std::string& path)
{
	// Takes no counted steps, so cleaning up after a failed copy cannot itself fail on demand.
	for (const std::string& p : below(path))
		if (p != "/")
			m_nodes.erase(p);
}

bool FakeFileManager::exists(const lang::String& path)
{
	runBefore("exists " + normalize(path.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("exists " + p);
	// A link that leads nowhere or in a circle resolves to an empty path and so does not exist
	// here, though lookAt reports it as a link.
	return !p.empty() && !resolved(p).empty();
}

platform::FileManager::PathInfo FakeFileManager::lookAt(const lang::String& path)
{
	runBefore("lookAt " + normalize(path.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("lookAt " + p);
	PathInfo info;
	const auto failure = m_lookAtFailures.find(p);
	// A failure on demand answers before the map is consulted, so it applies whether or not the
	// entry exists.
	if (failure != m_lookAtFailures.end())
	{
		info.error = failure->second;
		return info;
	}
	info.kind = p.empty() ? NOTHING : kindOf(p);
	if (info.kind == NOTHING)
		info.error = ENOENT;
	if (info.kind == LINK)
	{
		info.linkText = m_nodes[p].link.c_str();
		int err = 0;
		const std::string target = followed(p, err);
		// The entry stays a LINK even when its target is missing; only leadsTo and linkError tell
		// of that.
		info.leadsTo = target.empty() ? NOTHING : kindOf(target);
		if (target.empty())
			info.linkError = err;
	}
	return info;
}

std::unique_ptr<platform::FileManager::OpenFolder> FakeFileManager::openFolder(const lang::String& path)
{
	runBefore("openFolder " + normalize(path.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("openFolder " + p);
	const auto refused = m_openFailures.find(p);
	const auto failure = m_lookAtFailures.find(p);
	int err = 0;
	const std::string folder = p.empty() ? std::string() : followed(p, err);
	// The order decides which error wins: one set by failOpen, then one set by failLookAt, then
	// what following the links found, and last an entry that is no folder.
	if (refused != m_openFailures.end())
		errno = refused->second;
	else if (failure != m_lookAtFailures.end())
		errno = failure->second;
	else if (folder.empty())
		errno = p.empty() ? ENOENT : err;
	else if (!m_nodes[folder].folder)
		errno = ENOTDIR;
	else
	{
		// Holds the resolved folder and not the link that was asked for, so a later rename of the
		// link does not move it.
		const std::shared_ptr<std::string> where = std::make_shared<std::string>(folder);
		m_opened.push_back(where);
		return std::unique_ptr<OpenFolder>(new FakeOpenFolder(where));
	}
	return nullptr;
}

bool FakeFileManager::copy(const lang::String& from, const lang::String& to, CopyReport* report, const Stop& stop)
{
	runBefore("copy " + normalize(from.c_str()) + " " + normalize(to.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	std::string f = normalize(from.c_str());
	const std::string t = normalize(to.c_str());
	m_operations.push_back("copy " + f + " " + t);
	// The target is tested with has, not resolved, so even a link leading nowhere blocks it. Its
	// parent must be a folder itself; a link to one is refused.
	if (f.empty() || t.empty() || resolved(f).empty() || has(t) || !has(parentOf(t)) || !m_nodes[parentOf(t)].folder)
	{
		if (report)
			report->error = has(t) ? EEXIST : ENOENT;
		return false;
	}
	// What from leads to is copied.
	f = resolved(f);
	// A folder cannot be copied into itself: "/a" to "/a/b" is refused, while "/a" to "/ab" is
	// not.
	if (t == f || t.compare(0, f.size() + 1, f + "/") == 0)
		return false;
	std::vector<std::string> leftOut;
	const auto inLeftOut = [&](const std::string& p)
	{
		for (const std::string& folder : leftOut)
			if (p.compare(0, folder.size() + 1, folder + "/") == 0)
				return true;
		return false;
	};
	for (const std::string& p : below(f))
	{
		if (stop && stop())
		{
			// The target did not exist when the copy began, so everything at or below it was made
			// by this copy and can go.
			removeLocked(t);
			if (report)
				report->stopped = true;
			return false;
		}
		// Parents come first in below, so a folder that is left out is already listed when its
		// contents are reached.
		if (inLeftOut(p))
			continue;
		const Node& node = m_nodes[p];
		// A shortage fails the copy, as does any reason on from itself; another reason leaves the entry out.
		const int err = errorNumber(node.unreadable);
		if (!node.special && !node.unreadable.empty() && (p == f || platform::FileManager::isShortage(err)))
		{
			removeLocked(t);
			if (report)
			{
				report->failure = "copying " + lang::printable(p.c_str()) + ": " + node.unreadable.c_str();
				report->error = err;
			}
			return false;
		}
		if (node.special || !node.unreadable.empty())
		{
			if (report && node.special)
				report->skipped.push_back(p.c_str());
			else if (report)
				report->unreadable.push_back(LeftOut{p.c_str(), node.unreadable.c_str()});
			// Only a folder has contents that must be left out with it.
			if (node.folder)
				leftOut.push_back(p);
			continue;
		}
		// Swaps the leading source path for the target: with "/a" copied to "/c", "/a/b" becomes
		// "/c/b" and "/a" itself "/c".
		const std::string target = t + p.substr(f.size());
		if (!step())
		{
			removeLocked(t);
			if (report)
			{
				report->failure = "copying " + lang::printable(p.c_str()) + ": " + failureWords().c_str();
				report->error = failure(ENOSPC);
			}
			return false;
		}
		// The whole node is copied, so a link inside the tree keeps its text unchanged, and a
		// relative one now starts from its new folder.
		m_nodes[target] = m_nodes[p];
	}
	return true;
}

bool FakeFileManager::createFolder(const lang::String& path, bool intermediates)
{
	runBefore(std::string(intermediates ? "createFolders " : "createFolder ") + normalize(path.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back(std::string(intermediates ? "createFolders " : "createFolder ") + p);
	if (p.empty() || p[0] != '/')
	{
		errno = ENOENT;
		return false;
	}
	if (!intermediates)
	{
		const std::string parent = parentOf(p);
		if (has(p))
			errno = EEXIST;
		else if (!has(parent) || !m_nodes[parent].folder)
			errno = has(parent) ? ENOTDIR : ENOENT;
		else if (step())
		{
			m_nodes[p] = Node{true, std::string()};
			return true;
		}
		return false;
	}
	std::vector<std::string> missing;
	// Climbs to the nearest existing entry and inserts at the front, so the outermost folder is
	// made first: for "/a/b/c" with only "/a" there, the list is "/a/b", "/a/b/c".
	for (std::string q = p; !q.empty() && !has(q); q = parentOf(q))
		missing.insert(missing.begin(), q);
	for (const std::string& q : missing)
	{
		const std::string parent = parentOf(q);
		if (!m_nodes[parent].folder)
			errno = ENOTDIR;
		// The parent is tested first so that a refusal for ENOTDIR does not use up a counted step.
		// When a later step fails, the folders already made stay.
		if (!m_nodes[parent].folder || !step())
			return false;
		m_nodes[q] = Node{true, std::string()};
	}
	// An existing folder counts as success with intermediates, unlike in the branch above; a file
	// or a link at the path does not.
	if (m_nodes[p].folder && m_nodes[p].link.empty())
		return true;
	errno = EEXIST;
	return false;
}

bool FakeFileManager::rename(const lang::String& from, const lang::String& to)
{
	runBefore("rename " + normalize(from.c_str()) + " " + normalize(to.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string f = normalize(from.c_str());
	const std::string t = normalize(to.c_str());
	m_operations.push_back("rename " + f + " " + t);
	// Uses has and not resolved, so a link is renamed itself, even one that leads nowhere.
	if (f.empty() || t.empty() || f == "/" || !has(f) || has(t) || !has(parentOf(t)) || !m_nodes[parentOf(t)].folder)
	{
		errno = has(t) ? EEXIST : ENOENT;
		return false;
	}
	if (t.compare(0, f.size() + 1, f + "/") == 0)
	{
		errno = EINVAL;
		return false;
	}
	// One step covers the whole tree, so a rename on which a failure or crash strikes has moved
	// nothing.
	if (!step())
		return false;
	for (const std::string& p : below(f))
	{
		// The new node is written before the old one is erased, and the paths come from a copied
		// list, so changing the map does not disturb the loop.
		m_nodes[t + p.substr(f.size())] = m_nodes[p];
		m_nodes.erase(p);
	}
	moveOpened(f, t);
	return true;
}

bool FakeFileManager::remove(const lang::String& path, lang::String* failure)
{
	runBefore("remove " + normalize(path.c_str()));
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("remove " + p);
	if (p.empty() || p == "/" || !has(p))
	{
		errno = ENOENT;
		return false;
	}
	// Children first, as a real removal goes; a failure leaves the rest.
	std::vector<std::string> items = below(p);
	// One step for each item, deepest first. For "/a" holding "/a/b", a failure at the second step
	// has removed "/a/b" and leaves "/a".
	for (auto it = items.rbegin(); it != items.rend(); ++it)
	{
		if (!step())
		{
			if (failure)
				*failure = lang::printable(it->c_str()) + ": " + failureWords().c_str();
			return false;
		}
		m_nodes.erase(*it);
	}
	// An empty destination marks the open folders at or below the path as gone.
	moveOpened(p, std::string());
	return true;
}

std::unique_ptr<platform::FileManager::Lock> FakeFileManager::lockFolder(const lang::String& path,
	const std::function<void()>& waiting, const Stop& stop)
{
	runBefore("lockFolder " + normalize(path.c_str()));
	std::unique_lock<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("lockFolder " + p);
	// waiting runs without the mutex, so the lock may be released or taken anew meanwhile; the
	// loop below therefore checks again.
	if (m_locked.count(p) != 0 && waiting)
	{
		lock.unlock();
		waiting();
		lock.lock();
	}
	while (m_locked.count(p) != 0)
	{
		if (!stop)
		{
			// Sleeps until a FolderLock goes. The loop tests the folder again after a wakeup,
			// which may be spurious or meant for another folder.
			m_unlocked.wait(lock);
			continue;
		}
		// The stop is asked without the fake's mutex, as waiting is called.
		m_unlocked.wait_for(lock, std::chrono::milliseconds(10));
		lock.unlock();
		const bool stopped = stop();
		lock.lock();
		if (stopped)
			return nullptr;
	}
	// Checked only after the wait, because the folder may have been renamed or removed while
	// another lock was held.
	const std::string folder = resolved(p);
	if (p.empty() || folder.empty() || !m_nodes[folder].folder)
	{
		errno = folder.empty() ? ENOENT : ENOTDIR;
		return nullptr;
	}
	if (!step())
	{
		// Replaces the ENOSPC that step set with EIO; an error number given to failAt stays the
		// same in both.
		errno = failure(EIO);
		return nullptr;
	}
	// Entered under the path asked for, the same key that the FolderLock erases when it goes.
	m_locked.insert(p);
	return std::unique_ptr<Lock>(new FolderLock(*this, p));
}

void FakeFileManager::addFile(const std::string& path, const std::string& data)
{
	const std::string p = normalize(path);
	// addFolder takes the mutex itself, so it has to run before the lock below.
	addFolder(parentOf(p));
	std::lock_guard<std::mutex> lock(m_mutex);
	m_nodes[p] = Node{false, data};
}

void FakeFileManager::addFolder(const std::string& path)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	// Stops at the first entry that exists and leaves it as it is, whatever its kind.
	for (std::string q = normalize(path); !q.empty() && !has(q); q = parentOf(q))
		m_nodes[q] = Node{true, std::string()};
}

void FakeFileManager::addSpecial(const std::string& path)
{
	const std::string p = normalize(path);
	addFolder(parentOf(p));
	std::lock_guard<std::mutex> lock(m_mutex);
	m_nodes[p] = Node{false, std::string(), true};
}

void FakeFileManager::addLink(const std::string& path, const std::string& target)
{
	const std::string p = normalize(path);
	addFolder(parentOf(p));
	std::lock_guard<std::mutex> lock(m_mutex);
	Node node{false, std::string()};
	// The text is kept as given, neither normalized nor checked, so a link may lead nowhere or to
	// something added later.
	node.link = target;
	m_nodes[p] = node;
}

void FakeFileManager::makeUnreadable(const std::string& path, const std::string& reason)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const auto it = m_nodes.find(normalize(path));
	// A path that does not exist is ignored.
	if (it != m_nodes.end())
		it->second.unreadable = reason;
}

bool FakeFileManager::isFolder(const std::string& path) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	// Links are not followed here, so a link to a folder is neither a folder nor a file.
	return kindOf(normalize(path)) == FOLDER;
}

bool FakeFileManager::isFile(const std::string& path) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return kindOf(normalize(path)) == FILE;
}

std::string FakeFileManager::fileData(const std::string& path) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const auto it = m_nodes.find(normalize(path));
	return it != m_nodes.end() && !it->second.folder ? it->second.data : std::string();
}

std::vector<std::string> FakeFileManager::paths() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	std::vector<std::string> result;
	for (const auto& n : m_nodes)
		if (n.first != "/")
			result.push_back(n.first);
	return result;
}

void FakeFileManager::failAt(int n, int err)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	// Turns the count from now into an absolute step number, which step compares with its counter.
	// A later call replaces the earlier choice.
	m_failAt = n > 0 ? m_steps + n : 0;
	m_failWith = err;
}

void FakeFileManager::crashAt(int n)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_crashAt = n > 0 ? m_steps + n : 0;
	// crashAt and outOfMemoryAt share one step number, so the later call wins, and this flag tells
	// step which exception to throw.
	m_crashOutOfMemory = false;
}

void FakeFileManager::setFailure(std::map<std::string, int>& failures, const std::string& path, int err)
{
	// Taken here for both public callers, which pass the map by reference without reading it.
	std::lock_guard<std::mutex> lock(m_mutex);
	if (err == 0)
		failures.erase(normalize(path));
	else
		failures[normalize(path)] = err;
}

void FakeFileManager::failLookAt(const std::string& path, int err)
{
	setFailure(m_lookAtFailures, path, err);
}

void FakeFileManager::failOpen(const std::string& path, int err)
{
	setFailure(m_openFailures, path, err);
}

void FakeFileManager::before(const std::string& operation, std::function<void()> action)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	// A second action for the same operation text replaces the first. The text must match the
	// normalized form, without trailing slashes, or it never runs.
	m_before[operation] = std::move(action);
}

std::string FakeFileManager::pathOf(const OpenFolder& folder) const
{
	const FakeOpenFolder* opened = dynamic_cast<const FakeOpenFolder*>(&folder);
	std::lock_guard<std::mutex> lock(m_mutex);
	// Read under the mutex, since a rename on another thread rewrites the string. An open folder
	// of another class gives an empty path.
	return opened ? *opened->m_path : std::string();
}

void FakeFileManager::outOfMemoryAt(int n)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	// With 3 steps done, 1 stores 4, the next step; 0 or less stores 0, which the counter never
	// equals.
	m_crashAt = n > 0 ? m_steps + n : 0;
	m_crashOutOfMemory = true;
}

std::set<std::string> FakeFileManager::lockedFolders() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_locked;
}

int FakeFileManager::steps() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_steps;
}

std::vector<std::string> FakeFileManager::operations() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_operations;
}

} // platformtest

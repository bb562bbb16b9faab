#include "platform/FakeFileManager.h"

#include <lang/printable.h>

#include <cerrno>
#include <chrono>

namespace platformtest
{

/** Unlocks its folder when it goes. */
class FakeFileManager::FolderLock : public platform::FileManager::Lock
{
public:
	FolderLock(FakeFileManager& files, const std::string& path) : m_files(files), m_path(path) {}

	~FolderLock() override
	{
		std::lock_guard<std::mutex> lock(m_files.m_mutex);
		m_files.m_operations.push_back("unlock " + m_path);
		m_files.m_locked.erase(m_path);
		m_files.m_unlocked.notify_all();
	}

private:
	FakeFileManager& m_files;
	std::string m_path;
};

FakeFileManager::FakeFileManager() :
	m_steps(0),
	m_failAt(0),
	m_crashAt(0)
{
	m_nodes["/"] = Node{true, std::string()};
}

std::string FakeFileManager::normalize(const std::string& path)
{
	std::string p = path;
	while (p.size() > 1 && p.back() == '/')
		p.pop_back();
	return p;
}

std::string FakeFileManager::parentOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos || path == "/")
		return std::string();
	return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FakeFileManager::step()
{
	++m_steps;
	if (m_steps == m_crashAt)
		throw Crash();
	return m_steps != m_failAt;
}

bool FakeFileManager::has(const std::string& path) const
{
	return m_nodes.count(path) != 0;
}

std::vector<std::string> FakeFileManager::below(const std::string& path) const
{
	// The path itself and everything inside, parents before children.
	std::vector<std::string> result;
	const std::string prefix = path == "/" ? path : path + "/";
	for (const auto& n : m_nodes)
		if (n.first == path || n.first.compare(0, prefix.size(), prefix) == 0)
			result.push_back(n.first);
	return result;
}

void FakeFileManager::removeLocked(const std::string& path)
{
	for (const std::string& p : below(path))
		if (p != "/")
			m_nodes.erase(p);
}

bool FakeFileManager::exists(const lang::String& path)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("exists " + p);
	return !p.empty() && has(p);
}

bool FakeFileManager::copy(const lang::String& from, const lang::String& to, CopyReport* report, const Stop& stop)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string f = normalize(from.c_str());
	const std::string t = normalize(to.c_str());
	m_operations.push_back("copy " + f + " " + t);
	if (f.empty() || t.empty() || !has(f) || has(t) || !has(parentOf(t)) || !m_nodes[parentOf(t)].folder)
		return false;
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
			removeLocked(t);
			if (report)
				report->stopped = true;
			return false;
		}
		if (inLeftOut(p))
			continue;
		const Node& node = m_nodes[p];
		// Only a refusal of the entry itself leaves it out; any other reason, and one of from itself, fails the copy.
		const bool refusal = node.unreadable == "Permission denied" || node.unreadable == "Operation not permitted";
		if (!node.special && !node.unreadable.empty() && (p == f || !refusal))
		{
			removeLocked(t);
			if (report)
			{
				report->failure = "copying " + lang::printable(p.c_str()) + ": " + node.unreadable.c_str();
				report->refused = p == f && refusal;
			}
			return false;
		}
		if (node.special || !node.unreadable.empty())
		{
			if (report && node.special)
				report->skipped.push_back(p.c_str());
			else if (report)
				report->unreadable.push_back(LeftOut{p.c_str(), node.unreadable.c_str()});
			if (node.folder)
				leftOut.push_back(p);
			continue;
		}
		const std::string target = t + p.substr(f.size());
		if (!step())
		{
			removeLocked(t);
			if (report)
				report->failure = "copying " + lang::printable(p.c_str()) + ": failed on demand";
			return false;
		}
		m_nodes[target] = m_nodes[p];
	}
	return true;
}

bool FakeFileManager::createFolder(const lang::String& path, bool intermediates)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back(std::string(intermediates ? "createFolders " : "createFolder ") + p);
	if (p.empty() || p[0] != '/')
		return false;
	if (!intermediates)
	{
		const std::string parent = parentOf(p);
		if (has(p) || !has(parent) || !m_nodes[parent].folder || !step())
			return false;
		m_nodes[p] = Node{true, std::string()};
		return true;
	}
	std::vector<std::string> missing;
	for (std::string q = p; !q.empty() && !has(q); q = parentOf(q))
		missing.insert(missing.begin(), q);
	for (const std::string& q : missing)
	{
		const std::string parent = parentOf(q);
		if (!m_nodes[parent].folder || !step())
			return false;
		m_nodes[q] = Node{true, std::string()};
	}
	return m_nodes[p].folder;
}

bool FakeFileManager::rename(const lang::String& from, const lang::String& to)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string f = normalize(from.c_str());
	const std::string t = normalize(to.c_str());
	m_operations.push_back("rename " + f + " " + t);
	if (f.empty() || t.empty() || f == "/" || !has(f) || has(t) || !has(parentOf(t)) || !m_nodes[parentOf(t)].folder)
		return false;
	if (t.compare(0, f.size() + 1, f + "/") == 0 || !step())
		return false;
	for (const std::string& p : below(f))
	{
		m_nodes[t + p.substr(f.size())] = m_nodes[p];
		m_nodes.erase(p);
	}
	return true;
}

bool FakeFileManager::remove(const lang::String& path, lang::String* failure)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("remove " + p);
	if (p.empty() || p == "/" || !has(p))
		return false;
	// Children first, as a real removal goes; a failure leaves the rest.
	std::vector<std::string> items = below(p);
	for (auto it = items.rbegin(); it != items.rend(); ++it)
	{
		if (!step())
		{
			if (failure)
				*failure = lang::printable(it->c_str()) + ": failed on demand";
			return false;
		}
		m_nodes.erase(*it);
	}
	return true;
}

std::unique_ptr<platform::FileManager::Lock> FakeFileManager::lockFolder(const lang::String& path,
	const std::function<void()>& waiting, const Stop& stop)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	const std::string p = normalize(path.c_str());
	m_operations.push_back("lockFolder " + p);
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
	if (p.empty() || !has(p) || !m_nodes[p].folder)
	{
		errno = has(p) ? ENOTDIR : ENOENT;
		return nullptr;
	}
	if (!step())
	{
		errno = EIO;
		return nullptr;
	}
	m_locked.insert(p);
	return std::unique_ptr<Lock>(new FolderLock(*this, p));
}

void FakeFileManager::addFile(const std::string& path, const std::string& data)
{
	const std::string p = normalize(path);
	addFolder(parentOf(p));
	std::lock_guard<std::mutex> lock(m_mutex);
	m_nodes[p] = Node{false, data};
}

void FakeFileManager::addFolder(const std::string& path)
{
	std::lock_guard<std::mutex> lock(m_mutex);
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

void FakeFileManager::makeUnreadable(const std::string& path, const std::string& reason)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const auto it = m_nodes.find(normalize(path));
	if (it != m_nodes.end())
		it->second.unreadable = reason;
}

bool FakeFileManager::isFolder(const std::string& path) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const auto it = m_nodes.find(normalize(path));
	return it != m_nodes.end() && it->second.folder;
}

bool FakeFileManager::isFile(const std::string& path) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	const auto it = m_nodes.find(normalize(path));
	return it != m_nodes.end() && !it->second.folder && !it->second.special;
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

void FakeFileManager::failAt(int n)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_failAt = n > 0 ? m_steps + n : 0;
}

void FakeFileManager::crashAt(int n)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_crashAt = n > 0 ? m_steps + n : 0;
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

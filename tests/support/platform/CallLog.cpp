/*
 * Keeps a mutex-guarded list of recorded calls and answers queries with copies, so a caller can go
 * on reading its result while other threads add more. Recording also tells an optional listener,
 * and the queries filter by prefix, by exact text or by the thread rule.
 */
#include "platform/CallLog.h"

namespace platformtest
{

void CallLog::add(const std::string& what, bool onMainThread, bool mainOnly)
{
	std::function<void(const std::string&)> onAdd;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_calls.push_back(Call{what, std::this_thread::get_id(), onMainThread, mainOnly});
		// Copied under the mutex but called after its release: the listener may use this log, and
		// the mutex is not recursive.
		onAdd = m_onAdd;
	}
	if (onAdd)
		onAdd(what);
}

void CallLog::setOnAdd(std::function<void(const std::string&)> onAdd)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_onAdd = std::move(onAdd);
}

std::vector<Call> CallLog::calls() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_calls;
}

std::vector<std::string> CallLog::texts() const
{
	return texts(std::string());
}

std::vector<std::string> CallLog::texts(const std::string& prefix) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	std::vector<std::string> result;
	for (const Call& c : m_calls)
		if (c.what.compare(0, prefix.size(), prefix) == 0)
			result.push_back(c.what);
	return result;
}

bool CallLog::contains(const std::string& what) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	for (const Call& c : m_calls)
		if (c.what == what)
			return true;
	return false;
}

int CallLog::count(const std::string& prefix) const
{
	// texts takes the mutex itself, so it must not be held here.
	return int(texts(prefix).size());
}

std::vector<Call> CallLog::violations() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	std::vector<Call> result;
	for (const Call& c : m_calls)
		if (c.mainOnly && !c.onMainThread)
			result.push_back(c);
	return result;
}

void CallLog::clear()
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_calls.clear();
}

} // platformtest

#ifndef PLATFORMTEST_CALLLOG_H
#define PLATFORMTEST_CALLLOG_H

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platformtest
{

/** A call that a fake recorded: its text ("window1.setContentSize 1024x768") and thread. */
struct Call
{
	std::string what;
	std::thread::id thread;
	/** Made on the platform's main thread. */
	bool onMainThread;
	/** An operation for the main thread only. */
	bool mainOnly;
};

/** The calls of a fake platform and its windows, views and links, in order; any thread. */
class CallLog
{
public:
	void add(const std::string& what, bool onMainThread, bool mainOnly);
	/**
	 * Called with each call's text once it is recorded, on the caller's
	 * thread (a test acts at that moment); none by default.
	 */
	void setOnAdd(std::function<void(const std::string&)> onAdd);

	std::vector<Call> calls() const;
	/** The texts only, in order. */
	std::vector<std::string> texts() const;
	/** The texts that start with prefix, in order. */
	std::vector<std::string> texts(const std::string& prefix) const;
	bool contains(const std::string& what) const;
	/** Calls whose text starts with prefix. */
	int count(const std::string& prefix) const;
	/** Main-thread operations that another thread made. */
	std::vector<Call> violations() const;
	void clear();

private:
	mutable std::mutex m_mutex;
	std::vector<Call> m_calls;
	std::function<void(const std::string&)> m_onAdd;
};

} // platformtest

#endif

#ifndef PLATFORMTEST_FAKEDISPLAYLINK_H
#define PLATFORMTEST_FAKEDISPLAYLINK_H

#include <platform/DisplayLink.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace platformtest
{

class FakePlatform;

/**
 * A display link that the test ticks by hand: tick() runs the callback on the
 * calling thread when the link is running. Records "linkN.start", "linkN.stop"
 * and "linkN.destroy" (isRunning is not recorded). Any thread.
 */
class FakeDisplayLink : public platform::DisplayLink
{
public:
	FakeDisplayLink(FakePlatform& platform, int number, std::function<void()> callback);
	~FakeDisplayLink() override;

	void start() override;
	void stop() override;
	bool isRunning() const override;

	int number() const {return m_number;}
	std::string name() const;
	/** Runs the callback once when running; tells whether it ran. Ticks never overlap. */
	bool tick();
	/** Callbacks run so far. */
	int ticks() const {return m_ticks.load();}

private:
	FakePlatform& m_platform;
	int m_number;
	std::function<void()> m_callback;
	std::atomic<bool> m_running;
	std::atomic<int> m_ticks;
	std::mutex m_tickMutex;
};

} // platformtest

#endif

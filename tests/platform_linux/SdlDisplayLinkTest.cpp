/*
 * Runs display links in real time and checks their rate, that ticks neither overlap nor pile up,
 * and what stop and destruction wait for. Each test takes a link from an SdlPlatform, starts it,
 * and reads what the callback left in atomics or under a mutex. Locals the callback captures are
 * declared before the link, so the link is destroyed first even when an assertion leaves the test
 * early.
 */
#include "platform_linux/SdlTestUtil.h"

#include <platform/DisplayLink.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Display links made before the window system runs tick at 60 Hz.

typedef std::chrono::steady_clock Clock;

namespace
{

/** Polls condition for up to five seconds. */
bool waitFor(const std::function<bool()>& condition)
{
	const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
	while (!condition())
	{
		if (Clock::now() > end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

} // namespace

TEST(SdlDisplayLink, TicksAboutSixtyTimesASecondWithoutOverlap)
{
	platform::SdlPlatform p(sdltest::options());
	std::atomic<int> ticks(0), inside(0), overlaps(0);
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		// The increment and its result are one atomic step, so of two calls running together the
		// later one sees 2. The sleep below widens the time in which an overlap would show.
		if (++inside > 1)
			++overlaps;
		++ticks;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		--inside;
	});
	EXPECT_FALSE(link->isRunning());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(0, ticks.load()) << "created stopped";
	link->start();
	EXPECT_TRUE(link->isRunning());
	std::this_thread::sleep_for(std::chrono::seconds(2));
	link->stop();
	const int counted = ticks.load();
	// Loose: a busy machine may wake the thread late, and late ticks are dropped.
	EXPECT_GE(counted, 60);
	// Two seconds at 60 Hz are 120 ticks: the upper bound allows five more, the lower accepts half
	// the rate.
	EXPECT_LE(counted, 125);
	EXPECT_EQ(0, overlaps.load());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_LE(ticks.load(), counted + 1) << "at most a tick that had begun";
}

TEST(SdlDisplayLink, ASlowTickIsFollowedByNoBurst)
{
	platform::SdlPlatform p(sdltest::options());
	std::mutex m;
	std::vector<Clock::time_point> starts;
	Clock::time_point slowEnd;
	std::atomic<bool> slowDone(false);
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		std::lock_guard<std::mutex> lock(m);
		starts.push_back(Clock::now());
		if (starts.size() == 3)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(150));
			slowEnd = Clock::now();
			slowDone = true;
		}
	});
	link->start();
	ASSERT_TRUE(waitFor([&] {return slowDone.load();}));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	link->stop();
	// stop does not wait for a tick that has begun, so starts could still grow here; the mutex
	// keeps that apart from the reads below.
	std::lock_guard<std::mutex> lock(m);
	// The 150 ms tick overran about 9 refreshes. None are made up for: the
	// 100 ms after it hold the ticks of 100 ms (6), not a burst of 15.
	int after = 0;
	for (const Clock::time_point& t : starts)
		if (t >= slowEnd && t < slowEnd + std::chrono::milliseconds(100))
			++after;
	EXPECT_LE(after, 8);
	// A link that stalled after the slow tick would pass the upper bound alone.
	EXPECT_GE(after, 1);
}

TEST(SdlDisplayLink, StopInsideTheCallbackReturnsAtOnce)
{
	platform::SdlPlatform p(sdltest::options());
	std::atomic<int> ticks(0);
	std::atomic<bool> runningAfterStop(true);
	platform::DisplayLink* self = nullptr;
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		self->stop();
		runningAfterStop = self->isRunning();
		// Counted last, so a test thread that sees the new count also sees runningAfterStop
		// written.
		++ticks;
	});
	// Must be set before start, as the first tick already calls through it.
	self = link.get();
	link->start();
	EXPECT_TRUE(waitFor([&] {return ticks.load() == 1;}));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(1, ticks.load());
	EXPECT_FALSE(runningAfterStop.load());
	EXPECT_FALSE(link->isRunning());
	link->start();
	EXPECT_TRUE(waitFor([&] {return ticks.load() == 2;})) << "restarts";
}

TEST(SdlDisplayLink, StopFromMainWhileTheCallbackWaitsForMainsLockReturnsAtOnce)
{
	platform::SdlPlatform p(sdltest::options());
	std::mutex update;
	std::atomic<bool> waiting(false);
	std::atomic<int> ticks(0);
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		// Set before the lock is tried: main holds update, so once it sees the flag this tick
		// cannot finish until main lets go.
		waiting = true;
		std::lock_guard<std::mutex> lock(update);
		++ticks;
	});
	{
		std::lock_guard<std::mutex> lock(update);
		link->start();
		while (!waiting.load())
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		const Clock::time_point before = Clock::now();
		link->stop();
		// Waiting for the tick would never end: it waits for this thread.
		EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 1.0);
		EXPECT_FALSE(link->isRunning());
	}
	// The waiting tick ends; destroying the link waits for it.
	link.reset();
	EXPECT_EQ(1, ticks.load());
}

TEST(SdlDisplayLink, DestroyingJoinsTheCallbackInFlight)
{
	platform::SdlPlatform p(sdltest::options());
	std::atomic<bool> inCallback(false), finished(false);
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		inCallback = true;
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		finished = true;
	});
	link->start();
	while (!inCallback.load())
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	link.reset();
	// The callback sleeps 150 ms after raising inCallback, so this holds only if reset waited for
	// it.
	EXPECT_TRUE(finished.load());
}

#include "platform_linux/SdlTestUtil.h"

#include <platform/DisplayLink.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// Display links made before the window system runs tick at 60 Hz.

typedef std::chrono::steady_clock Clock;

TEST(SdlDisplayLink, TicksAboutSixtyTimesASecondWithoutOverlap)
{
	platform::SdlPlatform p(sdltest::options());
	std::atomic<int> ticks(0), inside(0), overlaps(0);
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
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
	EXPECT_GE(counted, 90);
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
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		std::lock_guard<std::mutex> lock(m);
		starts.push_back(Clock::now());
		if (starts.size() == 3)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(150));
			slowEnd = Clock::now();
		}
	});
	link->start();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	link->stop();
	std::lock_guard<std::mutex> lock(m);
	ASSERT_GE(starts.size(), 4u);
	// The 150 ms tick overran about 9 refreshes. None are made up for: the
	// 100 ms after it hold the ticks of 100 ms (6), not a burst of 15.
	int after = 0;
	for (const Clock::time_point& t : starts)
		if (t >= slowEnd && t < slowEnd + std::chrono::milliseconds(100))
			++after;
	EXPECT_LE(after, 8);
	EXPECT_GE(after, 3);
}

TEST(SdlDisplayLink, StopInsideTheCallbackReturnsAtOnce)
{
	platform::SdlPlatform p(sdltest::options());
	std::atomic<int> ticks(0);
	std::atomic<bool> runningAfterStop(true);
	platform::DisplayLink* self = nullptr;
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
		++ticks;
		self->stop();
		runningAfterStop = self->isRunning();
	});
	self = link.get();
	link->start();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(1, ticks.load());
	EXPECT_FALSE(runningAfterStop.load());
	link->start();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(2, ticks.load()) << "restarts";
}

TEST(SdlDisplayLink, StopFromMainWhileTheCallbackWaitsForMainsLockReturnsAtOnce)
{
	platform::SdlPlatform p(sdltest::options());
	std::mutex update;
	std::atomic<bool> waiting(false);
	std::atomic<int> ticks(0);
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&]
	{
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
		EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 0.05);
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
	EXPECT_TRUE(finished.load());
}

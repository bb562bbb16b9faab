// How long the output's refill thread sleeps, driven by a simulated device:
// no sleeping, no OpenAL.
#include <audio/common/RefillTimer.h>

#include <gtest/gtest.h>

#include <chrono>

using audio::RefillTimer;

namespace
{

typedef std::chrono::microseconds Micros;

const int FRAMES = 2048; // one buffer of 16-bit stereo at 44100 Hz: 8192 bytes, 46.4 ms
const int RATE = 44100;
const Micros PERIOD(5804); // the output's poll period for that format
const long long MARGIN = RefillTimer::MARGIN_MICROS;

/** Playing time of some frames in microseconds, truncated. */
long long micros(long long frames)
{
	return frames * 1000000 / RATE;
}

/** A moment some microseconds after an arbitrary start. */
RefillTimer::Clock::time_point at(long long us)
{
	return RefillTimer::Clock::time_point() + std::chrono::hours(1) + Micros(us);
}

} // namespace

TEST(RefillTimer, FirstLookWaitsUntilTwoBuffersArePlayed)
{
	struct Case
	{
		int processed;
		long long offset;
		long long wait;
	};
	const Case cases[] = {
		// A poll period before the due time: the device may report the
		// buffers played sooner than the source was seen to play.
		{0, 0, micros(2 * FRAMES) - PERIOD.count()}, // 92879 - 5804
		{0, 1024, micros(2 * FRAMES) - micros(1024) - PERIOD.count()},
		{1, FRAMES + 1024, micros(2 * FRAMES) - micros(FRAMES + 1024) - PERIOD.count()}, // offset from the start of the queue
		{1, 1024, micros(2 * FRAMES) - micros(FRAMES + 1024) - PERIOD.count()}, // offset from the start of the playing buffer
		// Due within a period and the margin: the margin after the due time.
		{1, 2 * FRAMES - 220, micros(2 * FRAMES) - micros(2 * FRAMES - 220) + MARGIN}, // 4988 + 1000
		{1, 2 * FRAMES - 1, micros(2 * FRAMES) - micros(2 * FRAMES - 1) + MARGIN}, // 22 + 1000
		// Not known, or due already: one poll period.
		{2, 0, PERIOD.count()},
		{6, 0, PERIOD.count()},
		{-1, 0, PERIOD.count()},
		{0, -1, PERIOD.count()},
	};
	for (const Case& c : cases)
	{
		RefillTimer timer(FRAMES, RATE, PERIOD);
		EXPECT_EQ(c.wait, timer.next(at(0), c.processed, c.offset).count())
			<< c.processed << " processed, offset " << c.offset;
	}
}

TEST(RefillTimer, KeepsTheFreshestViewAndFollowsALateDevice)
{
	RefillTimer timer(FRAMES, RATE, PERIOD);
	const long long due = micros(2 * FRAMES);
	EXPECT_EQ(due - PERIOD.count(), timer.next(at(0), 0, 0).count());
	// The same position 20 ms later tells nothing new: the due time stays.
	EXPECT_EQ(due - 20000 - PERIOD.count(), timer.next(at(20000), 0, 0).count());
	// Less than a period and the margin before it: the margin after it.
	EXPECT_EQ(1000 + MARGIN, timer.next(at(due - 1000), 0, 0).count());
	// A position further than the time allows: the source is earlier.
	EXPECT_EQ(micros(2 * FRAMES) - micros(FRAMES) - PERIOD.count(), timer.next(at(20000), 1, FRAMES).count());

	// Due, yet one buffer not played: the device is late; look again every
	// period, from the new view.
	RefillTimer late(FRAMES, RATE, PERIOD);
	late.next(at(0), 0, 0);
	const long long lastLate = due + MARGIN + PERIOD.count();
	EXPECT_EQ(PERIOD, late.next(at(due + MARGIN), 1, FRAMES + FRAMES / 2));
	EXPECT_EQ(PERIOD, late.next(at(lastLate), 1, FRAMES + FRAMES / 2));
	// Both played a period later and refilled: the next two are due two
	// buffers after the last look that found them not played.
	late.unqueued(2);
	const long long seen = lastLate + PERIOD.count();
	const long long nextDue = lastLate + micros(4 * FRAMES) - micros(2 * FRAMES);
	EXPECT_EQ(nextDue - seen - PERIOD.count(), late.next(at(seen), 0, 0).count());

	// Played again from the start of the queue: the old view is forgotten.
	late.restart();
	EXPECT_EQ(micros(2 * FRAMES) - PERIOD.count(), late.next(at(seen + 500000), 0, 0).count());
}

// A device that reports the position in steps of half a buffer, each some
// time after it was due (from none to two poll periods, rising and falling
// back, as a device that checks its clock at a pace of its own), and a thread
// that wakes up to 1.5 ms late and looks first just before the first step is
// reported, when the position is as old as it gets. Looking at a fixed rate
// of one every quarter buffer took eight looks per refill and refilled up to
// a quarter buffer after the buffers were played: the timer needs fewer than
// three looks and, from the first second on, refills within a poll period,
// the margin and the thread's lateness.
TEST(RefillTimer, RefillsComePromptlyWithFewLooks)
{
	const long long step = FRAMES / 2;
	const long long seconds = 60;
	// When the device reports step k (k + 1 steps played).
	auto reportedAt = [step](long long k) {return micros((k + 1) * step) + (k * 613) % (2 * PERIOD.count());};

	RefillTimer timer(FRAMES, RATE, PERIOD);
	unsigned random = 12345;
	long long now = 0, steps = 0, unqueued = 0, looks = 0, refills = 0, latest = 0;
	Micros wait(reportedAt(0) - 1500 - 1); // the thread's first sleep
	while (now < seconds * 1000000)
	{
		random = random * 1103515245u + 12345u;
		now += wait.count() + 50 + (long long)(random >> 16) % 1450;
		while (reportedAt(steps) <= now)
			++steps;
		const long long played = steps * step;
		int processed = int(played / FRAMES - unqueued);
		++looks;
		if (processed >= 2)
		{
			const long long dueAt = reportedAt((unqueued + 2) * FRAMES / step - 1);
			if (now > 1000000 && now - dueAt > latest)
				latest = now - dueAt;
			unqueued += processed;
			timer.unqueued(processed);
			++refills;
			processed = 0;
		}
		wait = timer.next(at(now), processed, played - unqueued * FRAMES);
		ASSERT_GT(wait.count(), 0);
		ASSERT_LE(wait.count(), micros(2 * FRAMES) + MARGIN);
	}

	EXPECT_GE(refills, seconds * RATE / (2 * FRAMES) - 1);
	EXPECT_LE(looks, 3 * refills);
	EXPECT_LE(latest, PERIOD.count() + MARGIN + 1500) << "µs after the buffers were reported played";
}

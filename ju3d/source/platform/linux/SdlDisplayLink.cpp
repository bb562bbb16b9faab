/*
 * Calls a callback periodically from a dedicated thread, which sleeps on a condition variable
 * until the next deadline or a state change. The link's methods change flags in the shared state
 * under its mutex and then notify; the thread, which holds its own reference to that state, reacts
 * when it wakes. Destruction ends the thread.
 */
#include "SdlDisplayLink.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace platform
{

typedef std::chrono::steady_clock Clock;

struct SdlDisplayLink::Shared
{
	std::mutex mutex;
	std::condition_variable wake;
	std::function<void()> callback;
	Clock::duration period;
	bool running = false;
	bool quit = false;
	/** Counts starts, so that a stop and start between two ticks begins a new grid. */
	unsigned starts = 0;
};

namespace
{

void runLink(std::shared_ptr<SdlDisplayLink::Shared> s)
{
	std::unique_lock<std::mutex> lock(s->mutex);
	for (;;)
	{
		s->wake.wait(lock, [&] {return s->quit || s->running;});
		if (s->quit)
			return;
		const unsigned start = s->starts;
		Clock::time_point next = Clock::now() + s->period;
		for (;;)
		{
			const bool interrupted = s->wake.wait_until(lock, next,
				[&] {return s->quit || !s->running || s->starts != start;});
			if (interrupted)
				break;
			// Unlocked, so the callback itself may start, stop or destroy the link without
			// deadlocking on this mutex.
			lock.unlock();
			s->callback();
			lock.lock();
			// The next deadline on the grid after now: a late tick runs once,
			// the ticks it overran are dropped.
			next += s->period;
			const Clock::time_point now = Clock::now();
			// With a period of 10 ms, next at 20 and now at 37, this adds (17 / 10 + 1) * 10 = 20,
			// so the next tick is at 40.
			if (next <= now)
				next += ((now - next) / s->period + 1) * s->period;
		}
	}
}

} // namespace

SdlDisplayLink::SdlDisplayLink(std::function<void()> callback, double hz) :
	m_shared(std::make_shared<Shared>())
{
	// Written as a negation so that NaN also gets the default.
	if (!(hz > 0.0))
		hz = 60.0;
	m_shared->callback = std::move(callback);
	m_shared->period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
	// A huge rate truncates to zero ticks, and runLink divides by the period.
	if (m_shared->period <= Clock::duration::zero())
		m_shared->period = Clock::duration(1);
	try
	{
		m_thread = std::thread(runLink, m_shared);
	}
	catch (const std::system_error& e)
	{
		// No thread can be made (a process limit): the failure says so.
		lang::throwError(lang::Exception(lang::Format("Could not start the display link's thread: {0}",
			e.code().message().c_str())));
	}
}

SdlDisplayLink::~SdlDisplayLink()
{
	{
		std::lock_guard<std::mutex> lock(m_shared->mutex);
		m_shared->quit = true;
		m_shared->running = false;
	}
	m_shared->wake.notify_all();
	// The callback is destroying its own link: a thread cannot join itself, so it runs on detached
	// until it sees quit.
	if (m_thread.get_id() == std::this_thread::get_id())
		m_thread.detach();
	else
		m_thread.join();
}

void SdlDisplayLink::start()
{
	{
		std::lock_guard<std::mutex> lock(m_shared->mutex);
		if (m_shared->running || m_shared->quit)
			return;
		m_shared->running = true;
		++m_shared->starts;
	}
	m_shared->wake.notify_all();
}

// Does not wait for a callback already under way, which may still be running when this returns.
void SdlDisplayLink::stop()
{
	{
		std::lock_guard<std::mutex> lock(m_shared->mutex);
		if (!m_shared->running)
			return;
		m_shared->running = false;
	}
	m_shared->wake.notify_all();
}

bool SdlDisplayLink::isRunning() const
{
	std::lock_guard<std::mutex> lock(m_shared->mutex);
	return m_shared->running;
}

double SdlDisplayLink::period() const
{
	// Needs no lock: the period is fixed before the thread starts.
	return std::chrono::duration<double>(m_shared->period).count();
}

} // platform

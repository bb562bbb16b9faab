#ifndef PLATFORM_DISPLAYLINK_H
#define PLATFORM_DISPLAYLINK_H

namespace platform
{

/**
 * Calls a callback once per display refresh on a thread of its own while it is
 * running (Platform::createDisplayLink). Created stopped.
 *
 * Ticks keep to the refresh grid: when a callback overruns, the missed ticks are
 * dropped and the next one comes at the next refresh, once. Callbacks never
 * overlap.
 *
 * Threads: start, stop and isRunning from any thread, the callback included.
 * stop never waits for a callback in flight: it may be called while holding a
 * lock that the callback is waiting for; that callback still runs to its end,
 * and no new one starts after stop returns. Destroying the link (not from its
 * own callback) stops it and waits for a callback in flight to end.
 */
class DisplayLink
{
public:
	virtual ~DisplayLink() {}

	virtual void start() = 0;
	virtual void stop() = 0;
	virtual bool isRunning() const = 0;
};

} // platform

#endif

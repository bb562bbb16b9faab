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
 * lock that the callback is waiting for. A tick that had begun when stop was
 * called still runs to its end (it may not have reached the caller's code
 * yet: a callback that must not act after a stop checks isRunning() under the
 * lock it shares with the stopping thread); no tick begins after stop returns.
 * Destroying the link (not from its own callback) stops it and waits for a
 * callback in flight to end. The callback must not throw.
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

#ifndef PLATFORM_LINUX_SDLDISPLAYLINK_H
#define PLATFORM_LINUX_SDLDISPLAYLINK_H

#include <platform/DisplayLink.h>

#include <functional>
#include <memory>
#include <thread>

namespace platform
{

/**
 * A display link on a thread of its own, ticking on a grid of absolute
 * deadlines at the display's refresh rate. SDL tells no refresh events, so
 * the link keeps time itself (steady clock).
 */
class SdlDisplayLink : public DisplayLink
{
public:
	/**
	 * A stopped link calling callback hz times a second (60 when hz is not
	 * above 0). Throws lang::Exception, with the system's reason, when its
	 * thread cannot be made.
	 */
	SdlDisplayLink(std::function<void()> callback, double hz);
	~SdlDisplayLink() override;

	void start() override;
	void stop() override;
	bool isRunning() const override;

	/** The time between ticks in seconds. */
	double period() const;

	/** State shared with the thread, which outlives the link when destroyed by its own callback. */
	struct Shared;

private:
	std::shared_ptr<Shared> m_shared;
	std::thread m_thread;

	SdlDisplayLink(const SdlDisplayLink&) = delete;
	SdlDisplayLink& operator=(const SdlDisplayLink&) = delete;
};

} // platform

#endif

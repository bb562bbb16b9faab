#ifndef PLATFORM_SCROLLEVENT_H
#define PLATFORM_SCROLLEVENT_H

namespace platform
{

/**
 * A scroll-wheel or scroll-gesture step. deltaY > 0 scrolls up (away from the
 * user), whatever direction the system's "natural scrolling" setting applies;
 * 0 for a purely horizontal scroll.
 */
struct ScrollEvent
{
	float deltaY = 0.f;
};

} // platform

#endif

#ifndef PLATFORM_TOUCH_H
#define PLATFORM_TOUCH_H

#include <cstdint>

namespace platform
{

/**
 * One finger of a touch device (trackpad or touch screen).
 *
 * x, y: the normalised position on the device, 0 to 1: x from left to right,
 * y from the BOTTOM upwards (the convention of desktop trackpad touches; a
 * view's y from the top is height - y * height).
 *
 * identity: the same value for every event of one finger from its Began to its
 * Ended or Cancelled, different from every other finger touching at the same
 * time. Pointer-sized; values are not reused while their finger is down.
 */
struct Touch
{
	enum Phase
	{
		BEGAN,
		MOVED,
		ENDED,
		CANCELLED
	};

	Phase phase = BEGAN;
	float x = 0.f;
	float y = 0.f;
	std::uintptr_t identity = 0;
};

} // platform

#endif

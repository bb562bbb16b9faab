#ifndef PLATFORM_MOUSEEVENT_H
#define PLATFORM_MOUSEEVENT_H

namespace platform
{

/**
 * A mouse event of the left button or a movement.
 *
 * x, y: the pointer's position in the view in pixels, origin at the TOP LEFT
 * (y grows downwards): already the position a desktop system with a bottom-left
 * origin gives after flipping y, so callers must not flip it again.
 *
 * deltaX, deltaY: the movement since the previous mouse event in pixels (y
 * downwards), also while the mouse is captured and the pointer stays put; 0 for
 * button events.
 */
struct MouseEvent
{
	int x = 0;
	int y = 0;
	int deltaX = 0;
	int deltaY = 0;
};

} // platform

#endif

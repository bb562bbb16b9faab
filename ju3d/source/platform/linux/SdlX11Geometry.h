#ifndef PLATFORM_LINUX_SDLX11GEOMETRY_H
#define PLATFORM_LINUX_SDLX11GEOMETRY_H

#include <platform/Point.h>
#include <platform/Rect.h>

#include <SDL2/SDL_video.h>

namespace platform
{

/**
 * Where an SDL window really is, asked of the X server. SDL reports the
 * geometry it asked the window manager for (a size it set, the screen's
 * frame once it asks for its own full screen), also when no window manager
 * grants it. Kept apart from the other classes, as Xlib's headers define
 * names as macros.
 */
class SdlX11Geometry
{
public:
	/**
	 * The content's rectangle in screen pixels (origin at the screen's top
	 * left) as the X server has it now; main thread (one round trip). False
	 * when the window is not an X11 window or the server does not answer.
	 */
	static bool contentRect(SDL_Window* window, Rect* rect);

	/**
	 * Whether a window manager's frame holds the window now (its parent is
	 * not the root window); main thread (one round trip).
	 */
	static bool framed(SDL_Window* window);

	/**
	 * Asks that the window's top left go to place: there a window manager
	 * puts the top left of its frame, whether it frames the window already
	 * or when it first shows it (the window's gravity is the top left's, as
	 * SDL leaves it); without a manager the content's top left goes there.
	 * Main thread. False when the window is not an X11 window.
	 */
	static bool moveFrame(SDL_Window* window, const Point& place);
};

} // platform

#endif

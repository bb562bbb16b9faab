#ifndef PLATFORM_LINUX_SDLX11WINDOWMANAGER_H
#define PLATFORM_LINUX_SDLX11WINDOWMANAGER_H

#include <SDL2/SDL_video.h>

namespace platform
{

/**
 * Whether a window manager looks after an SDL window's screen, asked of the
 * X server. Without one nothing grants a window's request for full screen
 * (SDL asks the window manager and takes it for granted). Kept apart from
 * the other classes, as Xlib's headers define names as macros.
 */
class SdlX11WindowManager
{
public:
	/**
	 * True when a window manager runs on the window's screen, as such
	 * managers announce it: the root window's _NET_SUPPORTING_WM_CHECK names
	 * a window that names itself (a manager that ended leaves no such
	 * window). Main thread; false when the window is not an X11 window.
	 */
	static bool running(SDL_Window* window);
};

} // platform

#endif

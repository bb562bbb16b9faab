#ifndef PLATFORM_LINUX_SDLX11INFO_H
#define PLATFORM_LINUX_SDLX11INFO_H

#include <SDL2/SDL_syswm.h>

namespace platform
{

/**
 * SDL's X11 information of a window, for the classes that talk to the X
 * server about SDL's windows. Included only by their sources: Xlib's
 * headers, which this one brings, define names as macros.
 */
class SdlX11Info
{
public:
	/**
	 * The display and the X window of window; false when window is null or
	 * not an X11 window (display and xWindow are then left alone).
	 */
	static bool of(SDL_Window* window, Display** display, ::Window* xWindow);
};

} // platform

#endif

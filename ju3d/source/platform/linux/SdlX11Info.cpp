/*
 * Gets the Xlib handles behind an SDL window, writing them only once every check has passed.
 */
#include "SdlX11Info.h"

namespace platform
{

bool SdlX11Info::of(SDL_Window* window, Display** display, ::Window* xWindow)
{
	if (!window)
		return false;
	SDL_SysWMinfo info;
	// SDL reads the caller's version from here before it fills the rest.
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
		return false;
	*display = info.info.x11.display;
	*xWindow = info.info.x11.window;
	return true;
}

} // platform

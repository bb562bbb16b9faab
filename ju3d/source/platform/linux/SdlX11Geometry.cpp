#include "SdlX11Geometry.h"

#include <SDL2/SDL_syswm.h>

namespace platform
{

bool SdlX11Geometry::contentRect(SDL_Window* window, Rect* rect)
{
	if (!window)
		return false;
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
		return false;
	Display* display = info.info.x11.display;
	const ::Window xWindow = info.info.x11.window;
	XWindowAttributes attributes;
	if (!display || XGetWindowAttributes(display, xWindow, &attributes) == 0)
		return false;
	// The content's origin on the root window, through any frame that a
	// window manager put around it.
	int x = 0, y = 0;
	::Window child = 0;
	if (!XTranslateCoordinates(display, xWindow, attributes.root, 0, 0, &x, &y, &child))
		return false;
	*rect = Rect(x, y, attributes.width, attributes.height);
	return true;
}

} // platform

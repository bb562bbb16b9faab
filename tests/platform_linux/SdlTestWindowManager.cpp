#include "platform_linux/SdlTestWindowManager.h"

#include <platform/linux/SdlPlatform.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace sdltest
{

namespace
{

bool x11Window(const platform::Window& window, SDL_SysWMinfo* info)
{
	SDL_Window* w = SDL_GetWindowFromID(platform::SdlPlatform::windowID(window));
	SDL_VERSION(&info->version);
	return w && SDL_GetWindowWMInfo(w, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

} // namespace

bool windowManagerSetsContent(const platform::Window& window, const platform::Rect& rect)
{
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return false;
	XMoveResizeWindow(info.info.x11.display, info.info.x11.window, rect.x, rect.y,
		static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
	XFlush(info.info.x11.display);
	return true;
}

platform::Rect serverContent(const platform::Window& window)
{
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return platform::Rect();
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return platform::Rect();
	XWindowAttributes a;
	int x = 0, y = 0;
	::Window child = 0;
	platform::Rect rect;
	if (XGetWindowAttributes(display, info.info.x11.window, &a) &&
		XTranslateCoordinates(display, info.info.x11.window, a.root, 0, 0, &x, &y, &child))
		rect = platform::Rect(x, y, a.width, a.height);
	XCloseDisplay(display);
	return rect;
}

} // sdltest

#include "SdlX11WindowManager.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

namespace platform
{

namespace
{

/** The window that property of window names; 0 when it names none. */
::Window namedWindow(Display* display, ::Window window, Atom property)
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	::Window named = 0;
	if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
			&data) == Success && data && type == XA_WINDOW && format == 32 && count == 1)
		named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
	if (data)
		XFree(data);
	return named;
}

/** Ignores the protocol errors of the check: the window named may be gone. */
int ignoreError(Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

bool SdlX11WindowManager::running(SDL_Window* window)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
		!info.info.x11.display)
		return false;
	Display* display = info.info.x11.display;
	// Only if it exists: a server where no manager ever ran has no such atom.
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
	if (check == None)
		return false;
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0)
		return false;
	const ::Window announced = namedWindow(display, attributes.root, check);
	if (announced == 0)
		return false;
	// A manager that ended may have left its announcement behind, naming a
	// window that is gone: asking that window is an error, ignored here
	// (the caller holds the server lock: no other thread meets it).
	XSync(display, False);
	XErrorHandler previous = XSetErrorHandler(&ignoreError);
	const bool alive = namedWindow(display, announced, check) == announced;
	XSync(display, False);
	XSetErrorHandler(previous);
	return alive;
}

} // platform

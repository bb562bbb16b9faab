#include "SdlX11WindowManager.h"

#include "SdlX11Info.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

namespace platform
{

namespace
{

/** _NET_WM_STATE's actions in a client message. */
const long STATE_REMOVE = 0;
const long STATE_ADD = 1;
/** The source of a request: an ordinary application. */
const long SOURCE_APPLICATION = 1;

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

/** The atoms of window's _NET_WM_STATE (state, the atom of its name). */
std::vector<Atom> stateAtoms(Display* display, ::Window window, Atom state)
{
	std::vector<Atom> atoms;
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
			&data) == Success && data && type == XA_ATOM && format == 32)
	{
		const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
		for (unsigned long i = 0; i < count; ++i)
			atoms.push_back(static_cast<Atom>(values[i]));
	}
	if (data)
		XFree(data);
	return atoms;
}

/** Ignores the protocol errors of the check: the window named may be gone. */
int ignoreError(Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

bool SdlX11WindowManager::running(SDL_Window* window)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	// Only if it exists: a server where no manager ever ran has no such atom.
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
	if (check == None)
		return false;
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, xWindow, &attributes) == 0)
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

bool SdlX11WindowManager::requestFullScreen(SDL_Window* window, bool full)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, xWindow, &attributes) == 0)
		return false;
	const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
	const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
	if (attributes.map_state == IsUnmapped)
	{
		std::vector<Atom> atoms = stateAtoms(display, xWindow, state);
		atoms.erase(std::remove(atoms.begin(), atoms.end(), fullScreen), atoms.end());
		if (full)
			atoms.push_back(fullScreen);
		std::vector<unsigned long> values(atoms.begin(), atoms.end());
		XChangeProperty(display, xWindow, state, XA_ATOM, 32, PropModeReplace,
			reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
	}
	else
	{
		XEvent event = XEvent();
		event.xclient.type = ClientMessage;
		event.xclient.window = xWindow;
		event.xclient.message_type = state;
		event.xclient.format = 32;
		event.xclient.data.l[0] = full ? STATE_ADD : STATE_REMOVE;
		event.xclient.data.l[1] = static_cast<long>(fullScreen);
		event.xclient.data.l[2] = 0;
		event.xclient.data.l[3] = SOURCE_APPLICATION;
		XSendEvent(display, attributes.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
	}
	XFlush(display);
	return true;
}

bool SdlX11WindowManager::isFullScreen(SDL_Window* window)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	// Only if they exist: no window can hold an atom that nobody made.
	const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
	const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
	if (state == None || fullScreen == None)
		return false;
	const std::vector<Atom> atoms = stateAtoms(display, xWindow, state);
	return std::find(atoms.begin(), atoms.end(), fullScreen) != atoms.end();
}

unsigned long SdlX11WindowManager::x11Window(SDL_Window* window)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	return SdlX11Info::of(window, &display, &xWindow) ? xWindow : 0;
}

unsigned long SdlX11WindowManager::stateChanged(const SDL_SysWMmsg* message)
{
	if (!message || message->subsystem != SDL_SYSWM_X11)
		return 0;
	const XEvent& event = message->msg.x11.event;
	if (event.type != PropertyNotify)
		return 0;
	// Known to the library after the first time: no request.
	const Atom state = XInternAtom(event.xproperty.display, "_NET_WM_STATE", True);
	return state != None && event.xproperty.atom == state ? event.xproperty.window : 0;
}

} // platform

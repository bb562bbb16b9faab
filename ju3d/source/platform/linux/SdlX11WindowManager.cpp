#include "SdlX11WindowManager.h"

#include "SdlX11Info.h"

#include <X11/Xatom.h>

#include <poll.h>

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

/** The atoms of window's property list (_NET_WM_STATE, _NET_SUPPORTED). */
std::vector<Atom> atomList(Display* display, ::Window window, Atom list)
{
	std::vector<Atom> atoms;
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, window, list, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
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

/** The frame's widths that window's _NET_FRAME_EXTENTS (property) tells; false when it has none. */
bool readExtents(Display* display, ::Window window, Atom property, SdlX11WindowManager::FrameExtents* extents)
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	const bool read = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
		&count, &after, &data) == Success && data && type == XA_CARDINAL && format == 32 && count == 4;
	if (read)
	{
		// None below nothing, none past the window system's coordinates.
		const long* values = reinterpret_cast<const long*>(data);
		const auto width = [values](int i) {return static_cast<int>(std::min(std::max(values[i], 0L), 32767L));};
		extents->left = width(0);
		extents->right = width(1);
		extents->top = width(2);
		extents->bottom = width(3);
	}
	if (data)
		XFree(data);
	return read;
}

/** A property's change on a window, looked for in the event queue. */
struct PropertyChange
{
	::Window window;
	Atom property;
	bool seen;
};

/** Notes the change it looks for (arg, a PropertyChange) and takes no event: SDL reads them all. */
Bool notesChange(Display*, XEvent* event, XPointer arg)
{
	PropertyChange* change = reinterpret_cast<PropertyChange*>(arg);
	if (event->type == PropertyNotify && event->xproperty.window == change->window &&
		event->xproperty.atom == change->property)
		change->seen = true;
	return False;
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
		std::vector<Atom> atoms = atomList(display, xWindow, state);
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

bool SdlX11WindowManager::frameExtents(SDL_Window* window, FrameExtents* extents, std::chrono::milliseconds wait,
	const FrameExtents* lastKnown)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
	if (readExtents(display, xWindow, property, extents))
		return true;
	// An estimate is the manager's for a window that it has not framed yet.
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, xWindow, &attributes) == 0 || attributes.map_state != IsUnmapped ||
		!running(window))
		return false;
	const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
	const ::Window root = attributes.root;
	const std::vector<Atom> supported = atomList(display, root, XInternAtom(display, "_NET_SUPPORTED", False));
	if (std::find(supported.begin(), supported.end(), request) == supported.end())
		return false;
	XEvent event = XEvent();
	event.xclient.type = ClientMessage;
	event.xclient.window = xWindow;
	event.xclient.message_type = request;
	event.xclient.format = 32;
	XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
	XFlush(display);
	// The manager answers with the property: its change is waited for on
	// the connection, without reading the property until it came.
	using Clock = std::chrono::steady_clock;
	const Clock::time_point until = Clock::now() + wait;
	PropertyChange change = {xWindow, property, false};
	for (;;)
	{
		XEvent unused;
		XCheckIfEvent(display, &unused, &notesChange, reinterpret_cast<XPointer>(&change));
		if (change.seen)
			return readExtents(display, xWindow, property, extents);
		const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
		if (left <= 0)
		{
			// A manager that offers the estimate and never gives it: the
			// frame it told before stands for it, if it told one.
			if (!lastKnown)
				return false;
			*extents = *lastKnown;
			return true;
		}
		// A connection that broke brings nothing more.
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		if (::poll(&connection, 1, static_cast<int>(left) + 1) > 0 &&
			(connection.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
			return false;
	}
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
	const std::vector<Atom> atoms = atomList(display, xWindow, state);
	return std::find(atoms.begin(), atoms.end(), fullScreen) != atoms.end();
}

unsigned long SdlX11WindowManager::x11Window(SDL_Window* window)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	return SdlX11Info::of(window, &display, &xWindow) ? xWindow : 0;
}

SdlX11WindowManager::WatchedAtoms SdlX11WindowManager::watchedAtoms(SDL_Window* window)
{
	WatchedAtoms atoms;
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return atoms;
	// Interned (not only looked up): a manager that starts later sets them.
	char state[] = "_NET_WM_STATE";
	char frameExtents[] = "_NET_FRAME_EXTENTS";
	char* names[] = {state, frameExtents};
	Atom interned[2] = {None, None};
	if (XInternAtoms(display, names, 2, False, interned))
	{
		atoms.state = interned[0];
		atoms.frameExtents = interned[1];
	}
	return atoms;
}

unsigned long SdlX11WindowManager::propertyChanged(const SDL_SysWMmsg* message, unsigned long atom)
{
	if (!message || message->subsystem != SDL_SYSWM_X11 || atom == None)
		return 0;
	const XEvent& event = message->msg.x11.event;
	return event.type == PropertyNotify && event.xproperty.atom == atom ? event.xproperty.window : 0;
}

} // platform

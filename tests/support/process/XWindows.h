#ifndef TESTS_SUPPORT_PROCESS_XWINDOWS_H
#define TESTS_SUPPORT_PROCESS_XWINDOWS_H

// The top-level windows that other clients (the programs a test starts)
// show on an X display: found by their title, with their place on the
// screen or how they stand (made, mapped, shown), sent the keys that a user
// would press in them, or asked to close as a window manager's close button
// asks. Included after GoogleTest, whose
// names Xlib's macros (None) would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testprocess
{

/**
 * An X server resets when its last client goes, and then drops each
 * connection that is still being set up: a look of these helpers that
 * ended while the program under test connected (and no other client was
 * there) would fail the program's XOpenDisplay. So the first look at a
 * server keeps a connection open for as long as that server runs, as a
 * desktop's session holds its server; the server of a test's own that
 * ended gets a new one with the next look at its name.
 */
inline void holdServer( const std::string& displayName )
{
	static std::mutex lock;
	static std::map<std::string, Display*> held;
	// The connections of servers that ended: kept, never closed, since a
	// close writes to the connection and Xlib ends the process on a lost one.
	static std::vector<Display*> ended;
	std::lock_guard<std::mutex> hold( lock );
	Display*& display = held[displayName];
	if (display)
	{
		pollfd connection = {ConnectionNumber(display), POLLRDHUP, 0};
		if (::poll(&connection, 1, 0) == 0)
			return;
		ended.push_back( display );
	}
	display = XOpenDisplay( displayName.c_str() );
}

/**
 * Makes the connection drop its errors: a request that fails returns its
 * failure to the caller, and no error handler hears of it
 * (support/process/XWindows.cpp).
 */
void dropErrorsOf( Display* display );

/**
 * The displays of these helpers look at windows of other processes, which
 * may go at any moment: a request about a window that went fails (and the
 * helper answers without it) instead of ending the test, as the X library's
 * own error handler would. The connection drops its own errors, since the
 * process's error handler cannot be relied on: libraries set theirs around
 * their calls on other threads (SDL around each OpenGL context it makes
 * current) and put back the one they found, undoing one set meanwhile.
 */
inline Display* openDisplay( const std::string& displayName )
{
	holdServer( displayName );
	Display* display = XOpenDisplay( displayName.c_str() );
	if (display)
		dropErrorsOf( display );
	return display;
}

/** Whether the window bears the title (WM_NAME, in any encoding); false for a window that went. */
inline bool bearsTitle( Display* display, ::Window w, const std::string& title )
{
	Atom type = 0;
	int format = 0;
	unsigned long n = 0, after = 0;
	unsigned char* data = nullptr;
	const bool bears = XGetWindowProperty(display, w, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format,
			&n, &after, &data) == Success && data && format == 8 &&
		title == std::string( reinterpret_cast<const char*>(data), n );
	if (data)
		XFree( data );
	return bears;
}

/**
 * The top-level windows of the display bearing the title (bearsTitle): the
 * root window's children, and the windows that a window manager framed
 * (its _NET_CLIENT_LIST).
 */
inline std::vector<::Window> windowsTitled( Display* display, const std::string& title )
{
	std::vector<::Window> candidates;
	const ::Window root = DefaultRootWindow( display );
	::Window rootReturned = 0, parent = 0;
	::Window* children = nullptr;
	unsigned count = 0;
	if (XQueryTree(display, root, &rootReturned, &parent, &children, &count) && children)
	{
		candidates.assign( children, children + count );
		XFree( children );
	}
	Atom type = 0;
	int format = 0;
	unsigned long n = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 1024, False, XA_WINDOW,
			&type, &format, &n, &after, &data) == Success && data && type == XA_WINDOW && format == 32)
		for (unsigned long i = 0; i < n; ++i)
		{
			const ::Window client = static_cast<::Window>( reinterpret_cast<const unsigned long*>(data)[i] );
			if (std::find(candidates.begin(), candidates.end(), client) == candidates.end())
				candidates.push_back( client );
		}
	if (data)
		XFree( data );
	std::vector<::Window> found;
	for (::Window w : candidates)
		if (bearsTitle(display, w, title))
			found.push_back( w );
	return found;
}

/** The windows of windowsTitled that are on the screen (mapped, and their parents too). */
inline std::vector<::Window> shownWindowsTitled( Display* display, const std::string& title )
{
	std::vector<::Window> shown;
	for (::Window w : windowsTitled(display, title))
	{
		XWindowAttributes attributes;
		if (XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable)
			shown.push_back( w );
	}
	return shown;
}

/** Whether a top-level window of the display bears the title; shown: and is on the screen. */
inline bool windowTitled( const std::string& displayName, const std::string& title, bool shown = false )
{
	Display* display = openDisplay( displayName );
	if (!display)
		return false;
	const bool found = !(shown ? shownWindowsTitled(display, title) : windowsTitled(display, title)).empty();
	XCloseDisplay( display );
	return found;
}

/**
 * A shown top-level window of the display bearing the title, or 0 where
 * none is. A caller that goes on with the window keeps the one found: a
 * window manager that frames it takes it off the root's children before it
 * lists it, so a second look a moment later can miss a window still shown.
 */
inline ::Window shownWindowTitled( const std::string& displayName, const std::string& title )
{
	Display* display = openDisplay( displayName );
	if (!display)
		return 0;
	const std::vector<::Window> shown = shownWindowsTitled( display, title );
	XCloseDisplay( display );
	return shown.empty() ? 0 : shown.front();
}

/**
 * How the windows bearing the title stand, wherever they lie in the
 * display's tree (in a window manager's frame as well, before its list
 * names them): "no window bears the title", or for each whether it is
 * mapped, whether it is on the screen, and whether the root or another
 * window (a window manager's frame) holds it. For a failure, to tell a
 * program that has not made its window from a window manager that has not
 * shown it.
 */
inline std::string windowStatesTitled( const std::string& displayName, const std::string& title )
{
	Display* display = openDisplay( displayName );
	if (!display)
		return "the display could not be opened";
	const ::Window root = DefaultRootWindow( display );
	std::string states;
	// Depth first; a window's children were listed by the server at once,
	// and a window that went meanwhile answers nothing and is passed over.
	std::vector<::Window> pending( 1, root );
	for (size_t looked = 0; !pending.empty() && looked < 4096; ++looked)
	{
		const ::Window w = pending.back();
		pending.pop_back();
		::Window rootReturned = 0, parent = 0;
		::Window* children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(display, w, &rootReturned, &parent, &children, &count))
			continue;
		if (children)
		{
			pending.insert( pending.end(), children, children + count );
			XFree( children );
		}
		XWindowAttributes attributes;
		if (w == root || !bearsTitle(display, w, title) || !XGetWindowAttributes(display, w, &attributes))
			continue;
		states += std::string( states.empty() ? "" : "; " ) + "a window bears the title: " +
			(attributes.map_state == IsViewable ? "mapped and shown" :
				attributes.map_state == IsUnviewable ? "mapped, within a window not shown" : "not mapped") +
			(parent == root ? ", a child of the root" : ", within another window (a window manager's frame)");
	}
	XCloseDisplay( display );
	return states.empty() ? "no window bears the title" : states;
}

/** Asks the windows bearing the title to close, as a window manager's close button does; false when there is none. */
inline bool closeWindowsTitled( const std::string& displayName, const std::string& title )
{
	Display* display = openDisplay( displayName );
	if (!display)
		return false;
	const std::vector<::Window> windows = windowsTitled( display, title );
	for (::Window w : windows)
	{
		XEvent e;
		std::memset( &e, 0, sizeof(e) );
		e.xclient.type = ClientMessage;
		e.xclient.window = w;
		e.xclient.message_type = XInternAtom( display, "WM_PROTOCOLS", False );
		e.xclient.format = 32;
		e.xclient.data.l[0] = static_cast<long>( XInternAtom(display, "WM_DELETE_WINDOW", False) );
		e.xclient.data.l[1] = CurrentTime;
		XSendEvent( display, w, False, NoEventMask, &e );
	}
	XCloseDisplay( display ); // flushes
	return !windows.empty();
}

/** Where a window lies on its screen, and the screen's size. */
struct WindowPlace
{
	int	x = 0;
	int	y = 0;
	int	width = 0;
	int	height = 0;
	int	screenWidth = 0;
	int	screenHeight = 0;

	/** Whether the window lies within its screen. */
	bool withinTheScreen() const
	{
		return x >= 0 && y >= 0 && x + width <= screenWidth && y + height <= screenHeight;
	}
};

/** Where the shown windows bearing the title lie (their outside edges, border included). */
inline std::vector<WindowPlace> placesOfWindowsTitled( const std::string& displayName, const std::string& title )
{
	std::vector<WindowPlace> places;
	Display* display = openDisplay( displayName );
	if (!display)
		return places;
	const ::Window root = DefaultRootWindow( display );
	for (::Window w : windowsTitled(display, title))
	{
		XWindowAttributes attributes;
		::Window child = 0;
		int x = 0, y = 0;
		if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable ||
			!XTranslateCoordinates(display, w, root, -attributes.border_width, -attributes.border_width, &x, &y,
				&child))
			continue;
		WindowPlace place;
		place.x = x;
		place.y = y;
		place.width = attributes.width + 2 * attributes.border_width;
		place.height = attributes.height + 2 * attributes.border_width;
		place.screenWidth = WidthOfScreen( attributes.screen );
		place.screenHeight = HeightOfScreen( attributes.screen );
		places.push_back( place );
	}
	XCloseDisplay( display );
	return places;
}

/**
 * Presses and releases each key (X key symbol names: "Return", "Escape")
 * in turn in the shown windows bearing the title, as events sent to them
 * (no keyboard focus needed); false when there is no such window.
 */
inline bool pressKeysIn( const std::string& displayName, const std::string& title,
	const std::vector<std::string>& keys )
{
	Display* display = openDisplay( displayName );
	if (!display)
		return false;
	const std::vector<::Window> windows = shownWindowsTitled( display, title );
	for (::Window w : windows)
		for (const std::string& key : keys)
			for (int type : {KeyPress, KeyRelease})
			{
				XEvent e;
				std::memset( &e, 0, sizeof(e) );
				e.xkey.type = type;
				e.xkey.display = display;
				e.xkey.window = w;
				e.xkey.root = DefaultRootWindow( display );
				e.xkey.same_screen = True;
				e.xkey.keycode = XKeysymToKeycode( display, XStringToKeysym(key.c_str()) );
				XSendEvent( display, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e );
			}
	XCloseDisplay( display ); // flushes
	return !windows.empty();
}

} // testprocess

#endif

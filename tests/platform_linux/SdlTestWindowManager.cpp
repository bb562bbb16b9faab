/*
 * Plays the window manager for the tests and looks at the screen from outside the application.
 * Changes to a platform window are sent over SDL's own X connection, found through x11Window,
 * while the functions that read the server's state open a short-lived connection and see what
 * another client would. WindowManagerMark makes a display look managed and can answer frame
 * requests from a thread; ManagedDisplay starts a server, points $DISPLAY at it and adds such a
 * mark or a real manager. The short-lived connections go to whatever $DISPLAY names at the call,
 * so a ManagedDisplay must live as long as the checks made on it.
 */
#include "platform_linux/SdlTestWindowManager.h"

#include "support/process/XServer.h"

#include <platform/linux/SdlPlatform.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include <unistd.h>

namespace sdltest
{

namespace
{

// SDL requires the version to be filled in before it answers. The x11 part of info may be read
// only after true, which means that SDL knows the window and runs on X11.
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
	// Without a real manager the server carries this out itself; a running one would receive it as
	// a request and could decide otherwise.
	XMoveResizeWindow(info.info.x11.display, info.info.x11.window, rect.x, rect.y,
		static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
	// The X library only buffers requests. The flush sends them but does not wait, so the
	// application learns of the change later, from its events.
	XFlush(info.info.x11.display);
	return true;
}

bool windowManagerSetsFullScreen(const platform::Window& window, bool full)
{
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return false;
	Display* display = info.info.x11.display;
	const ::Window xWindow = info.info.x11.window;
	const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
	const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
	if (full)
	{
		// For format 32 the X library reads an array of long, even where long has 64 bits, so a
		// 32-bit integer type would be wrong here.
		const unsigned long value = fullScreen;
		XChangeProperty(display, xWindow, state, XA_ATOM, 32, PropModeReplace,
			reinterpret_cast<const unsigned char*>(&value), 1);
		XMoveResizeWindow(display, xWindow, 0, 0, static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display))),
			static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display))));
	}
	else
	{
		// Only the state goes; the window keeps the size of the screen until something else sets
		// it.
		XDeleteProperty(display, xWindow, state);
	}
	XFlush(display);
	return true;
}

bool windowManagerSetsFrame(const platform::Window& window, int left, int right, int top, int bottom)
{
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return false;
	Display* display = info.info.x11.display;
	// The property's order is left, right, top, bottom, and format 32 again needs long.
	const long values[] = {left, right, top, bottom};
	XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
		PropModeReplace, reinterpret_cast<const unsigned char*>(values), 4);
	XFlush(display);
	return true;
}

platform::Rect serverContent(const platform::Window& window)
{
	const unsigned long xWindow = x11Window(window);
	return xWindow ? serverContent(xWindow) : platform::Rect();
}

unsigned long x11Window(const platform::Window& window)
{
	SDL_SysWMinfo info;
	return x11Window(window, &info) ? info.info.x11.window : 0;
}

SDL_Event propertyChanged(const platform::Window& window, const char* property, bool ofAnotherWindow)
{
	// The event carries only a pointer to this message, so it has to outlive the call. The next
	// call overwrites it: an event must be used up before another is made.
	static SDL_SysWMmsg message;
	SDL_Event event;
	SDL_zero(event);
	// This type is left in place as the sign of failure when the window has no X11 counterpart.
	event.type = SDL_FIRSTEVENT;
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return event;
	SDL_zero(message);
	SDL_VERSION(&message.version);
	message.subsystem = SDL_SYSWM_X11;
	XPropertyEvent& change = message.msg.x11.event.xproperty;
	change.type = PropertyNotify;
	change.display = info.info.x11.display;
	// No window of SDL's: theirs carry the resource base of SDL's connection, never 0.
	change.window = ofAnotherWindow ? 1 : info.info.x11.window;
	change.atom = XInternAtom(info.info.x11.display, property, False);
	change.time = CurrentTime;
	change.state = PropertyNewValue;
	event.type = SDL_SYSWMEVENT;
	event.syswm.msg = &message;
	return event;
}

unsigned long requestsSent(const platform::Window& window)
{
	SDL_SysWMinfo info;
	// XNextRequest gives the serial number of the next request, so one less is the number sent so
	// far. Taken twice, the difference is what went over SDL's connection in between.
	return x11Window(window, &info) ? XNextRequest(info.info.x11.display) - 1 : 0;
}

platform::Rect serverContent(unsigned long xWindow)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return platform::Rect();
	XWindowAttributes a;
	int x = 0, y = 0;
	::Window child = 0;
	platform::Rect rect;
	// The attributes give a position relative to the parent, which is the manager's frame once
	// there is one; translating the window's corner (0, 0) to the root gives the place on the
	// screen.
	if (XGetWindowAttributes(display, xWindow, &a) && XTranslateCoordinates(display, xWindow, a.root, 0, 0, &x, &y, &child))
		rect = platform::Rect(x, y, a.width, a.height);
	XCloseDisplay(display);
	return rect;
}

platform::Rect serverFrame(unsigned long xWindow)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return platform::Rect();
	::Window top = xWindow;
	// Climbs from parent to parent until the next one is the root. A window that a manager put
	// into a frame ends at the outermost frame; one directly under the root is its own frame.
	for (;;)
	{
		::Window root = 0, parent = 0;
		::Window* children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(display, top, &root, &parent, &children, &count))
			break;
		// The list of children is allocated by each query and not needed here, so every step frees
		// it.
		if (children)
			XFree(children);
		if (parent == root || parent == 0)
			break;
		top = parent;
	}
	XWindowAttributes a;
	platform::Rect rect;
	// Width and height leave out the border, while x and y are its outer corner: a width of 100
	// with a border of 1 makes 102.
	if (XGetWindowAttributes(display, top, &a))
		rect = platform::Rect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
	XCloseDisplay(display);
	return rect;
}

WindowManagerMark::WindowManagerMark(bool offersFrameEstimate, std::chrono::milliseconds answerAfter)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return;
	m_display = display;
	const ::Window root = DefaultRootWindow(display);
	// Never mapped; it exists only to be named. A manager counts as present when the root names a
	// window that names itself by the same property, hence the two changes below.
	const ::Window window = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
	const unsigned long value = window;
	XChangeProperty(display, window, check, XA_WINDOW, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(&value), 1);
	XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(&value), 1);
	if (offersFrameEstimate)
	{
		const unsigned long request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
		XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
			reinterpret_cast<const unsigned char*>(&request), 1);
	}
	// The server has taken in the announcement before the constructor returns, so an application
	// started next finds it.
	XSync(display, False);
	m_window = window;
	m_offersFrameEstimate = offersFrameEstimate;
	// A negative delay starts no thread: the request is then offered but never answered.
	if (offersFrameEstimate && answerAfter.count() >= 0)
		m_answerer = std::thread([this, answerAfter] {answer(answerAfter);});
}

// Runs on the answering thread with a connection of its own, so that it shares none with the
// test's thread. Each request is queued with the time its answer is due. Polling every 10 ms lets
// it notice m_stop soon, at the price of answers that come a little late.
void WindowManagerMark::answer(std::chrono::milliseconds answerAfter)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return;
	// The request goes to the root window for its substructure's listeners.
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
	const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
	const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
	XSync(display, False);
	using Clock = std::chrono::steady_clock;
	std::vector<std::pair<::Window, Clock::time_point>> pending;
	while (!m_stop.load())
	{
		while (XPending(display) > 0)
		{
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == ClientMessage && event.xclient.message_type == request)
				pending.emplace_back(event.xclient.window, Clock::now() + answerAfter);
		}
		for (auto i = pending.begin(); i != pending.end();)
		{
			if (Clock::now() < i->second)
			{
				++i;
				continue;
			}
			// A frame of 4 at the left, right and bottom and 30 at the top.
			const long values[] = {4, 4, 30, 4};
			XChangeProperty(display, i->first, extents, XA_CARDINAL, 32, PropModeReplace,
				reinterpret_cast<const unsigned char*>(values), 4);
			XFlush(display);
			i = pending.erase(i);
		}
		::usleep(10000);
	}
	XCloseDisplay(display);
}

WindowManagerMark::~WindowManagerMark()
{
	// The thread uses this object, so it is told to stop and joined before anything else goes.
	m_stop = true;
	if (m_answerer.joinable())
		m_answerer.join();
	Display* display = static_cast<Display*>(m_display);
	if (!display)
		return;
	if (m_window)
	{
		// Properties of the root window outlive the connection that set them; left there, they
		// would name a window that is gone.
		XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
		if (m_offersFrameEstimate)
			XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTED", False));
		XDestroyWindow(display, m_window);
	}
	XCloseDisplay(display);
}

namespace
{

/** The window that property of window names; 0 when it names none (or the window is gone). */
::Window namedWindow(Display* display, ::Window window, Atom property)
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	::Window named = 0;
	// The length 1 counts 32-bit units. A property of another type still gives Success, but
	// without its value, so type, format and count are checked before the data is read as a long.
	if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
			&data) == Success && data && type == XA_WINDOW && format == 32 && count == 1)
		named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
	// Freed whatever the checks said: the library may allocate data for an empty answer too.
	if (data)
		XFree(data);
	return named;
}

// Stands in for the X library's default handler, which ends the process. A property may name a
// window that has gone, and the query then just fails.
int ignoreError(Display*, XErrorEvent*)
{
	return 0;
}

/** Whether window is on the screen (mapped, and its ancestors too). */
bool shown(Display* display, ::Window window)
{
	XWindowAttributes attributes;
	return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

/**
 * Waits (at most a minute) until the window manager of $DISPLAY has started:
 * it announced itself on the root window, and then mapped a probe window
 * that asked to be shown (from its announcement on, map requests are its to
 * grant). The announcement is not enough: openbox 3.6 makes it early in its
 * start, and a map request that comes during the rest of it waits until
 * some other event reaches the manager, so the probe's wait changes a
 * property of the root window every PROBE_WAKE, which reaches it.
 */
bool windowManagerStarted()
{
	using Clock = std::chrono::steady_clock;
	const std::chrono::milliseconds PROBE_WAKE(250);
	const Clock::time_point until = Clock::now() + std::chrono::minutes(1);
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return false;
	// The handler applies to the whole process, not to this connection, so the previous one is put
	// back at the end.
	const XErrorHandler previous = XSetErrorHandler(&ignoreError);
	const ::Window root = DefaultRootWindow(display);
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
	bool announced = false;
	while (!announced && Clock::now() < until)
	{
		const ::Window named = namedWindow(display, root, check);
		// The named window has to name itself too; a property left behind by a manager that ended
		// does not pass.
		announced = named != 0 && namedWindow(display, named, check) == named;
		if (!announced)
			::usleep(20000);
	}
	bool started = false;
	if (announced)
	{
		const ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
		// It asks for no keyboard focus: the windows of the test come next.
		XWMHints hints = XWMHints();
		hints.flags = InputHint;
		hints.input = False;
		XSetWMHints(display, probe, &hints);
		XMapWindow(display, probe);
		XSync(display, False);
		const Atom wake = XInternAtom(display, "_JU_TEST_WINDOW_MANAGER_WAKE", False);
		Clock::time_point wakeAt = Clock::now() + PROBE_WAKE;
		// Shares its deadline with the wait for the announcement, so both together take at most a
		// minute; on a timeout started stays false.
		while (!(started = shown(display, probe)) && Clock::now() < until)
		{
			if (Clock::now() >= wakeAt)
			{
				// Replacing the property with no data still makes the server send a property
				// event, which is all that is needed.
				XChangeProperty(display, root, wake, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
				XSync(display, False);
				wakeAt = Clock::now() + PROBE_WAKE;
			}
			::usleep(20000);
		}
		XDestroyWindow(display, probe);
		XDeleteProperty(display, root, wake);
	}
	// Brings in the errors of all requests sent so far while they are still ignored.
	XSync(display, False);
	XSetErrorHandler(previous);
	XCloseDisplay(display);
	return started;
}

} // namespace

ManagedDisplay::ManagedDisplay(Manager manager, const std::string& screen) :
	m_server(new testprocess::XServer(screen)),
	m_hadDisplay(std::getenv("DISPLAY") != nullptr),
	m_manager(manager),
	m_managerRuns(false)
{
	// Copied before setenv below, which may invalidate the pointer that getenv returned.
	if (m_hadDisplay)
		m_previous = std::getenv("DISPLAY");
	// Without a server $DISPLAY stays as it was, and ready answers false.
	if (m_server->display().empty())
		return;
	::setenv("DISPLAY", m_server->display().c_str(), 1);
	// The marks and the real manager's probe connect through $DISPLAY, so they come after it is
	// set. ANNOUNCED offers no frame estimate, SILENT offers one with the constructor's default
	// delay, and LATE answers after a second.
	if (manager == ANNOUNCED || manager == SILENT)
		m_mark.reset(new WindowManagerMark(manager == SILENT));
	else if (manager == LATE)
		m_mark.reset(new WindowManagerMark(true, std::chrono::seconds(1)));
	else if (manager == REAL)
		m_managerRuns = m_server->startWindowManager() && windowManagerStarted();
}

ManagedDisplay::~ManagedDisplay()
{
	// The mark closes its connections and joins its thread while the server is still there;
	// m_server goes only after this body.
	m_mark.reset();
	if (m_hadDisplay)
		::setenv("DISPLAY", m_previous.c_str(), 1);
	else
		::unsetenv("DISPLAY");
}

bool ManagedDisplay::ready() const
{
	if (m_server->display().empty())
		return false;
	switch (m_manager)
	{
	case ANNOUNCED:
	case SILENT:
	case LATE:
		return m_mark && m_mark->made();
	case REAL:
		return m_managerRuns;
	default:
		return true;
	}
}

bool movePointer(int x, int y)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return false;
	// With no source window and the root as the destination, x and y are screen coordinates. The
	// XSync makes sure that the pointer has moved on return.
	XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
	XSync(display, False);
	XCloseDisplay(display);
	return true;
}

platform::Point pointerOnScreen()
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return platform::Point(-1, -1);
	::Window root = 0, child = 0;
	int rootX = -1, rootY = -1, x = 0, y = 0;
	unsigned buttons = 0;
	// False means that the pointer is on another screen. The program's own XQueryPointer takes
	// this call, so it also restarts the calling thread's count in roundTripsSincePointerQuery.
	if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &buttons))
		rootX = rootY = -1;
	XCloseDisplay(display);
	return platform::Point(rootX, rootY);
}

namespace
{

long screenColour(Display* display, int x, int y)
{
	XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
	if (!image)
		return -1;
	// Keeps the 24 colour bits, so a colour is never negative and cannot be taken for the -1 of a
	// failure.
	const long colour = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFFul);
	XDestroyImage(image);
	return colour;
}

} // namespace

long screenColour(int x, int y)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return -1;
	const long colour = screenColour(display, x, y);
	XCloseDisplay(display);
	return colour;
}

std::vector<unsigned long> screenColours(const platform::Rect& rect)
{
	std::vector<unsigned long> colours;
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return colours;
	XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
		static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
	if (image)
	{
		colours.reserve(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
		// Row by row: the pixel (x, y) of the rectangle is at y * width + x, so with a width of 4
		// the pixel (1, 2) is at 9.
		for (int y = 0; y < rect.height; ++y)
			for (int x = 0; x < rect.width; ++x)
				colours.push_back(XGetPixel(image, x, y) & 0xFFFFFFul);
		XDestroyImage(image);
	}
	XCloseDisplay(display);
	return colours;
}

// Maps a plain window over rect and destroys it again, which makes the server expose what lies
// below. True means that the cover was really seen, at its centre. colour must fit in 24 bits, as
// screenColour cuts the pixel to that.
bool coverAndUncover(const platform::Rect& rect, unsigned long colour)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return false;
	const ::Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), rect.x, rect.y,
		static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), 0, 0, colour);
	// Selected before the window is mapped: otherwise the MapNotify would not be sent here and the
	// loop below would wait forever.
	XSelectInput(display, cover, StructureNotifyMask);
	XMapRaised(display, cover);
	XEvent event;
	do
		XNextEvent(display, &event);
	while (event.type != MapNotify || event.xmap.window != cover);
	XSync(display, False);
	const bool shown = screenColour(display, rect.x + rect.width / 2, rect.y + rect.height / 2) == long(colour);
	XDestroyWindow(display, cover);
	XSync(display, False);
	XCloseDisplay(display);
	return shown;
}

bool focusGoesNowhere()
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return false;
	XSetInputFocus(display, None, RevertToNone, CurrentTime);
	::Window focus = 0;
	int revert = 0;
	// The server handles a connection's requests in order, so this answer already reflects the
	// change above and no XSync is needed.
	XGetInputFocus(display, &focus, &revert);
	XCloseDisplay(display);
	return focus == None;
}

} // sdltest

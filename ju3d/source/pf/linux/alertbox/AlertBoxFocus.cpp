#include "AlertBoxFocus.h"

#include <X11/Xatom.h>

#include <cerrno>
#include <cstdint>
#include <set>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pf
{

namespace
{

/** The focus's own connection, whose protocol errors (a window gone meanwhile) are ignored. */
std::atomic<Display*> s_own(nullptr);
XErrorHandler s_previousError = nullptr;

int protocolError( Display* display, XErrorEvent* error )
{
	if (display == s_own.load())
		return 0;
	return s_previousError ? s_previousError(display, error) : 0;
}

/** The window that property of window names (a WINDOW property); 0 for none. */
::Window namedWindow( Display* display, ::Window window, Atom property )
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	::Window named = 0;
	if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
			&data) == Success && data && type == XA_WINDOW && format == 32 && count == 1)
		named = *reinterpret_cast<const unsigned long*>(data);
	if (data)
		XFree(data);
	return named;
}

/**
 * Whether a window manager runs on the display's screen, as such managers
 * announce it: the root window's _NET_SUPPORTING_WM_CHECK names a window
 * that names itself (one that ended leaves none).
 */
bool windowManagerRuns( Display* display )
{
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
	if (check == None)
		return false;
	const ::Window announced = namedWindow(display, DefaultRootWindow(display), check);
	return announced != 0 && namedWindow(display, announced, check) == announced;
}

/** The text of window's property (8-bit, any type); empty when it has none. */
std::string textProperty( Display* display, ::Window window, Atom property )
{
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	std::string text;
	if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
			&after, &data) == Success && data && format == 8)
		text.assign(reinterpret_cast<const char*>(data), count);
	if (data)
		XFree(data);
	return text;
}

/** Whether window is on the screen (mapped, as its parents are). */
bool viewable( Display* display, ::Window window )
{
	XWindowAttributes attributes;
	return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

AlertBoxFocus::AlertBoxFocus( const std::string& title ) :
	m_title(title),
	m_display(nullptr),
	m_stop(-1),
	m_previous(0),
	m_previousRevert(RevertToParent),
	m_box(0)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return;
	if (windowManagerRuns(display))
	{
		XCloseDisplay(display);
		return;
	}
	m_stop = ::eventfd(0, EFD_CLOEXEC);
	if (m_stop < 0)
	{
		XCloseDisplay(display);
		return;
	}
	m_display = display;
	s_own = display;
	s_previousError = XSetErrorHandler(&protocolError);
	XGetInputFocus(display, &m_previous, &m_previousRevert);
	// The windows made from now on, and their mapping: the box's among them.
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
	XSync(display, False);
	m_watch = std::thread(&AlertBoxFocus::watch, this);
}

AlertBoxFocus::~AlertBoxFocus()
{
	if (!m_display)
		return;
	const uint64_t one = 1;
	(void)!::write(m_stop, &one, sizeof(one));
	m_watch.join();
	::close(m_stop);
	// The box went (its window with it, the focus at the root) or goes now:
	// the focus goes back where it was, unless it went elsewhere meanwhile.
	const ::Window box = m_box.load();
	if (box != 0)
	{
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus(m_display, &focus, &revert);
		const bool backToPrevious = focus == box || focus == DefaultRootWindow(m_display) || focus == PointerRoot ||
			focus == None;
		if (backToPrevious && (m_previous == None || m_previous == PointerRoot || viewable(m_display, m_previous)))
			XSetInputFocus(m_display, m_previous, m_previousRevert, CurrentTime);
		XSync(m_display, False);
	}
	XCloseDisplay(m_display);
	s_own = nullptr;
}

bool AlertBoxFocus::isTheBox( ::Window window )
{
	return textProperty(m_display, window, XA_WM_NAME) == m_title ||
		textProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False)) == m_title;
}

void AlertBoxFocus::watch()
{
	std::set<::Window> made;
	const int connection = ConnectionNumber(m_display);
	for (;;)
	{
		while (XPending(m_display) > 0)
		{
			XEvent event;
			XNextEvent(m_display, &event);
			if (event.type == CreateNotify)
			{
				made.insert(event.xcreatewindow.window);
			}
			else if (event.type == DestroyNotify)
			{
				made.erase(event.xdestroywindow.window);
			}
			else if (event.type == MapNotify && m_box.load() == 0 && made.count(event.xmap.window) &&
				isTheBox(event.xmap.window))
			{
				XSetInputFocus(m_display, event.xmap.window, RevertToParent, CurrentTime);
				XFlush(m_display);
				m_box = event.xmap.window;
			}
		}
		pollfd look[2] = {{connection, POLLIN, 0}, {m_stop, POLLIN, 0}};
		if (::poll(look, 2, -1) < 0 && errno != EINTR)
			return;
		if (look[1].revents != 0)
			return;
	}
}

} // pf

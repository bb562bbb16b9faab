/*
 * Asks the X server where a window's content lies and whether a frame holds it, and requests
 * moves. Each method first gets the display and X window through SdlX11Info::of and gives false
 * without them. Nothing is kept between calls, so an answer holds only for the moment it was
 * asked.
 */
#include "SdlX11Geometry.h"

#include "SdlX11Info.h"

namespace platform
{

bool SdlX11Geometry::contentRect(SDL_Window* window, Rect* rect)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	XWindowAttributes attributes;
	if (XGetWindowAttributes(display, xWindow, &attributes) == 0)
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

bool SdlX11Geometry::framed(SDL_Window* window)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	::Window root = 0, parent = 0;
	::Window* children = nullptr;
	unsigned count = 0;
	if (!XQueryTree(display, xWindow, &root, &parent, &children, &count))
		return false;
	if (children)
		XFree(children);
	// A manager that frames a window makes it the child of a window of its own.
	return parent != root;
}

bool SdlX11Geometry::moveFrame(SDL_Window* window, const Point& place)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	XMoveWindow(display, xWindow, place.x, place.y);
	// No reply is waited for here, so the request could otherwise linger in Xlib's output buffer.
	XFlush(display);
	return true;
}

} // platform

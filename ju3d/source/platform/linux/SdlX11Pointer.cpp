/*
 * Reads the pointer from the X server and sends a window a button release made here. One query in
 * state yields both the place and the buttons, and position is that query with the buttons
 * dropped. A place from state can go straight into release, which needs both of its coordinate
 * pairs.
 */
#include "SdlX11Pointer.h"

#include "SdlX11Info.h"

#include <SDL2/SDL_mouse.h>

#include <initializer_list>

namespace platform
{

namespace
{

/** The X server's button of an SDL button, and its mask; 0 for the others. */
unsigned xButton(Uint8 button)
{
	switch (button)
	{
	case SDL_BUTTON_LEFT:	return Button1;
	case SDL_BUTTON_MIDDLE:	return Button2;
	case SDL_BUTTON_RIGHT:	return Button3;
	default:				return 0;
	}
}

unsigned xButtonMask(Uint8 button)
{
	switch (button)
	{
	case SDL_BUTTON_LEFT:	return Button1Mask;
	case SDL_BUTTON_MIDDLE:	return Button2Mask;
	case SDL_BUTTON_RIGHT:	return Button3Mask;
	default:				return 0;
	}
}

} // namespace

bool SdlX11Pointer::position(SDL_Window* window, Point* position)
{
	Place place;
	Uint32 buttons = 0;
	if (!state(window, &place, &buttons))
		return false;
	*position = place.inWindow;
	return true;
}

bool SdlX11Pointer::state(SDL_Window* window, Place* place, Uint32* buttons)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	::Window root = 0, child = 0;
	int rootX = 0, rootY = 0, x = 0, y = 0;
	unsigned mask = 0;
	if (!XQueryPointer(display, xWindow, &root, &child, &rootX, &rootY, &x, &y, &mask))
		return false;
	place->inWindow = Point(x, y);
	place->onScreen = Point(rootX, rootY);
	*buttons = 0;
	// The mask carries modifier keys too, so only the three buttons are picked out: with left and
	// right held, buttons becomes SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 1 | 4 = 5.
	for (Uint8 button : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_MIDDLE), Uint8(SDL_BUTTON_RIGHT)})
		if (mask & xButtonMask(button))
			*buttons |= SDL_BUTTON(button);
	return true;
}

bool SdlX11Pointer::release(SDL_Window* window, Uint8 button, const Place& place)
{
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow) || !xButton(button))
		return false;
	XEvent event = XEvent();
	XButtonEvent& b = event.xbutton;
	b.type = ButtonRelease;
	b.display = display;
	b.window = xWindow;
	b.root = DefaultRootWindow(display);
	b.subwindow = 0;
	b.time = CurrentTime;
	b.x = place.inWindow.x;
	b.y = place.inWindow.y;
	b.x_root = place.onScreen.x;
	b.y_root = place.onScreen.y;
	// X reports the state just before an event, so a button still counts as down in its own
	// release.
	b.state = xButtonMask(button);
	b.button = xButton(button);
	b.same_screen = True;
	const Status sent = XSendEvent(display, xWindow, False, ButtonReleaseMask, &event);
	XFlush(display);
	// Zero means only that the event could not be put in wire form; success does not tell that SDL
	// has read it.
	return sent != 0;
}

} // platform

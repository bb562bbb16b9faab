#ifndef PLATFORM_LINUX_SDLX11POINTER_H
#define PLATFORM_LINUX_SDLX11POINTER_H

#include <platform/Point.h>

#include <SDL2/SDL_stdinc.h>
#include <SDL2/SDL_video.h>

namespace platform
{

/**
 * The pointer as the X server has it, for an SDL window: where it is, its
 * buttons, and a release that SDL missed, handed to it. SDL keeps the buttons it
 * saw go down until it sees them come up, and drops a press of a button
 * it holds down; a release that never reached its window (the window was
 * unmapped, minimised, while the button was held) leaves the next press
 * dropped. Kept apart from the other classes, as Xlib's headers define
 * names as macros.
 */
class SdlX11Pointer
{
public:
	/** Where the pointer is: in pixels from the content's top left (it may lie outside), and on the screen. */
	struct Place
	{
		Point	inWindow;
		Point	onScreen;
	};

	/**
	 * Where the pointer is now, in pixels from the content's top left (it
	 * may lie outside); main thread (one round trip). Motion events tell it
	 * only when the pointer moves, not when the window moves or changes size
	 * under it (a full-screen switch). False when the window is not an X11
	 * window or the pointer is on another screen.
	 */
	static bool position(SDL_Window* window, Point* position);

	/**
	 * The pointer's place, and which of the left, middle and right buttons
	 * are down (SDL_BUTTON_LMASK, SDL_BUTTON_MMASK, SDL_BUTTON_RMASK), as the
	 * X server has them now; main thread (one round trip). False as for
	 * position.
	 */
	static bool state(SDL_Window* window, Place* place, Uint32* buttons);

	/**
	 * Sends the window the X server's release of the button (SDL_BUTTON_LEFT,
	 * SDL_BUTTON_MIDDLE or SDL_BUTTON_RIGHT) at place (as state told it), as
	 * the server would have sent it: SDL takes it in at its next pump, and
	 * its record of the button goes up. Main thread; asks the server nothing.
	 * False when the window is not an X11 window or the event could not be
	 * sent.
	 */
	static bool release(SDL_Window* window, Uint8 button, const Place& place);
};

} // platform

#endif

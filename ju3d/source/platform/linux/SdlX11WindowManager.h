#ifndef PLATFORM_LINUX_SDLX11WINDOWMANAGER_H
#define PLATFORM_LINUX_SDLX11WINDOWMANAGER_H

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <chrono>

namespace platform
{

/**
 * What the window manager of an SDL window's screen does for the window,
 * asked of the X server: whether one runs, its frame and its full screen. Without a
 * manager nothing grants a window's request for full screen, and nothing
 * hands the keyboard focus back to a window that lost it. Kept apart from
 * the other classes, as Xlib's headers define names as macros. Main thread,
 * under the application's server lock; false when the window is not an X11
 * window.
 */
class SdlX11WindowManager
{
public:
	/** The widths of the frame that a window manager puts around a window's content. */
	struct FrameExtents
	{
		int left = 0;
		int right = 0;
		int top = 0;
		int bottom = 0;
	};

	/**
	 * True when a window manager runs on the window's screen, as such
	 * managers announce it: the root window's _NET_SUPPORTING_WM_CHECK names
	 * a window that names itself (a manager that ended leaves no such
	 * window).
	 */
	static bool running(SDL_Window* window);

	/**
	 * Asks the window manager to put the window in full screen (full) or
	 * back, as the desktop's convention has it: a _NET_WM_STATE message to
	 * the root window, or, while the window is not mapped, its _NET_WM_STATE
	 * property, which the manager reads when it maps the window. Nothing
	 * else: the window keeps its place under the pointer, and the pointer
	 * its place on the screen (SDL's own full screen puts the pointer back
	 * at the window position where it last saw it, which a window that the
	 * manager moved under a pointer that stayed put has made stale).
	 */
	static bool requestFullScreen(SDL_Window* window, bool full);

	/**
	 * The frame that the window manager puts around the window
	 * (_NET_FRAME_EXTENTS). Before it has framed the window, its estimate:
	 * asked for (_NET_REQUEST_FRAME_EXTENTS) when a running manager offers
	 * one, and waited for at most wait (the property's change stays in the
	 * queue for SDL, which takes the frame from it too). A manager that
	 * offers it and does not give it by then gets lastKnown as its estimate
	 * when there is one (a frame it told before), and the wait never stops
	 * the window for longer. False when no frame is known: no manager runs,
	 * it tells none, or it did not answer in time and there is no lastKnown.
	 */
	static bool frameExtents(SDL_Window* window, FrameExtents* extents, std::chrono::milliseconds wait,
		const FrameExtents* lastKnown);

	/** Whether the window manager has the window in full screen (_NET_WM_STATE_FULLSCREEN). */
	static bool isFullScreen(SDL_Window* window);

	/** The X window of window (any thread, asks nothing); 0 when it is no X11 window. */
	static unsigned long x11Window(SDL_Window* window);

	/** The atoms of the manager's properties of a window whose changes the run loop follows. */
	struct WatchedAtoms
	{
		/** _NET_WM_STATE: the manager's states of the window, full screen among them. */
		unsigned long	state = 0;
		/** _NET_FRAME_EXTENTS: the manager's frame of the window, or its estimate. */
		unsigned long	frameExtents = 0;
	};

	/**
	 * The watched atoms on the window's display (one round trip the first
	 * time on a display: they are interned there, as a manager that starts
	 * later sets them); 0 each when the window is not an X11 window.
	 */
	static WatchedAtoms watchedAtoms(SDL_Window* window);

	/**
	 * The X window whose property atom (one of watchedAtoms; 0 for none) an X
	 * event changed, as SDL passes the event on (SDL_SYSWMEVENT: its X11
	 * message); 0 for any other event. The event comes when the window
	 * selects property changes, as SDL's windows do. Any thread, and inside
	 * SDL's pump: it asks the server nothing.
	 */
	static unsigned long propertyChanged(const SDL_SysWMmsg* message, unsigned long atom);
};

} // platform

#endif

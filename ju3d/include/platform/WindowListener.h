#ifndef PLATFORM_WINDOWLISTENER_H
#define PLATFORM_WINDOWLISTENER_H

namespace platform
{

class Window;

/**
 * Receives a window's notifications, on the main thread from the platform's run
 * loop (never from inside a Window call). The base does nothing.
 */
class WindowListener
{
public:
	virtual ~WindowListener() {}

	/** The window was miniaturised (the state changed; repeated reports are dropped). */
	virtual void windowWillMiniaturize(Window& window) {}
	/** The window was restored from the miniaturised state. */
	virtual void windowDidDeminiaturize(Window& window) {}

	/** The window moved or changed size. */
	virtual void windowFrameChanged(Window& window) {}

	/**
	 * System full screen (Window::toggleFullScreen, or the window manager's own
	 * change): will-enter, then the frame change to the screen's size, then
	 * did-enter; leaving: will-exit, the frame change back to the size the
	 * window had before, did-exit.
	 */
	virtual void windowWillEnterFullScreen(Window& window) {}
	virtual void windowDidEnterFullScreen(Window& window) {}
	virtual void windowWillExitFullScreen(Window& window) {}
	virtual void windowDidExitFullScreen(Window& window) {}

	/**
	 * The user closed the window: it is hidden now (not destroyed). When no
	 * other window of the application is visible, the application delegate is
	 * then asked whether to terminate.
	 */
	virtual void windowClosed(Window& window) {}
};

} // platform

#endif

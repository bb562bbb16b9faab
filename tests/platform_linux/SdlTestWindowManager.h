#ifndef PLATFORM_LINUX_SDLTESTWINDOWMANAGER_H
#define PLATFORM_LINUX_SDLTESTWINDOWMANAGER_H

// The X server of the tests (Xvfb) has no window manager: nothing grants a
// window's request for full screen. These functions act as one would, and
// ask the server where a window and the pointer really are; a display of a
// test's own can also run a real window manager (defined apart: Xlib's
// headers define macros that clash with GoogleTest's names).

#include <platform/Point.h>
#include <platform/Rect.h>
#include <platform/Window.h>

#include <SDL2/SDL_events.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testprocess
{
class XServer;
}

namespace sdltest
{

/**
 * Moves and sizes the window's content to rect, as a window manager may at
 * any time, on SDL's X connection: the server has done it before the next
 * query of the platform. False when the window is no X11 window.
 */
bool windowManagerSetsContent(const platform::Window& window, const platform::Rect& rect);

/**
 * A window manager's own full-screen switch (its keys, `wmctrl`), on SDL's
 * X connection: the window's _NET_WM_STATE gains or loses
 * _NET_WM_STATE_FULLSCREEN, and entering sizes the content to the screen.
 * False when the window is no X11 window.
 */
bool windowManagerSetsFullScreen(const platform::Window& window, bool full);

/**
 * A window manager tells the frame it puts around the window (its
 * _NET_FRAME_EXTENTS, in pixels), on SDL's X connection. False when the
 * window is no X11 window.
 */
bool windowManagerSetsFrame(const platform::Window& window, int left, int right, int top, int bottom);

/**
 * An X event as SDL passes it on after it read it from the server
 * (SDL_SYSWMEVENT, its X11 message): the property named property changed, of
 * the window, or with ofAnotherWindow of a window that is not SDL's. Pushed
 * (SDL_PushEvent), it goes through SDL's watchers of its events, which run in
 * that call as they run inside SDL's pump, and reaches the run loop as any
 * other. The message lies in storage of the function's (one thread), valid
 * until its next call; SDL_FIRSTEVENT as the type when the window is no X11
 * window.
 */
SDL_Event propertyChanged(const platform::Window& window, const char* property, bool ofAnotherWindow);

/** The window's content as the X server has it, asked on a connection of its own. */
platform::Rect serverContent(const platform::Window& window);

/** The X window of window (main thread); 0 when it is no X11 window. */
unsigned long x11Window(const platform::Window& window);

/**
 * The requests that SDL's connection to the X server (the one of window's
 * display) has sent so far: the X library's count of them, asked of the
 * library, not of the server (main thread). 0 when the window is no X11 window.
 */
unsigned long requestsSent(const platform::Window& window);

/** The content of X window xWindow as the X server has it, asked on a connection of its own (any thread). */
platform::Rect serverContent(unsigned long xWindow);

/**
 * The frame of X window xWindow on the screen as the X server has it: its
 * top-level ancestor (a window manager's frame around it, or itself), border
 * included, asked on a connection of its own (any thread).
 */
platform::Rect serverFrame(unsigned long xWindow);

/**
 * A window manager's announcement on the display of $DISPLAY, as a running
 * one makes it: the root window's _NET_SUPPORTING_WM_CHECK names a window
 * (on a connection of the object's own) that names itself. With
 * offersFrameEstimate, the root window's _NET_SUPPORTED lists
 * _NET_REQUEST_FRAME_EXTENTS too, a request that nothing answers, or, with
 * answerAfter, that the object answers that long after it was asked (a frame
 * of left 4, right 4, top 30, bottom 4; on a thread and connection of its
 * own; a window gone by then must not be). Withdrawn
 * when the object goes. The root window is the whole display's: only where
 * no other test runs at the same time (a test that runs alone, or on a
 * server of its own: ManagedDisplay).
 */
class WindowManagerMark
{
public:
	explicit WindowManagerMark(bool offersFrameEstimate = false,
		std::chrono::milliseconds answerAfter = std::chrono::milliseconds(-1));
	~WindowManagerMark();
	bool made() const {return m_window != 0;}

private:
	void* m_display = nullptr;
	unsigned long m_window = 0;
	bool m_offersFrameEstimate = false;
	std::atomic<bool> m_stop{false};
	std::thread m_answerer;

	/** Answers the estimate's requests, each answerAfter after it came, until m_stop. */
	void answer(std::chrono::milliseconds answerAfter);

	WindowManagerMark(const WindowManagerMark&) = delete;
	WindowManagerMark& operator=(const WindowManagerMark&) = delete;
};

/**
 * A display of the test's own ($DISPLAY points at it while the object
 * lives), where pointer moves disturb no other test, with or without a
 * window manager.
 */
class ManagedDisplay
{
public:
	enum Manager
	{
		/** No window manager. */
		NONE,
		/** One announced (WindowManagerMark): the test grants full-screen requests (windowManagerSetsContent). */
		ANNOUNCED,
		/**
		 * One announced that offers to estimate the frame of a window it has
		 * not shown (_NET_REQUEST_FRAME_EXTENTS) and never does.
		 */
		SILENT,
		/** As SILENT, but it gives the estimate (4, 4, 30, 4) a second after it was asked. */
		LATE,
		/** A real one (openbox): it places, decorates and focuses windows and grants full screen. */
		REAL
	};

	/** screen: the screen's size and depth (Xvfb's WxHxD). */
	explicit ManagedDisplay(Manager manager = ANNOUNCED, const std::string& screen = "1280x1024x24");
	~ManagedDisplay();
	/**
	 * The server started, and the window manager when there is one: the
	 * test's announced itself, a real one has mapped a window that asked to
	 * be shown.
	 */
	bool ready() const;

private:
	std::unique_ptr<testprocess::XServer> m_server;
	std::string m_previous;
	bool m_hadDisplay;
	std::unique_ptr<WindowManagerMark> m_mark;
	Manager m_manager;
	bool m_managerRuns;

	ManagedDisplay(const ManagedDisplay&) = delete;
	ManagedDisplay& operator=(const ManagedDisplay&) = delete;
};

/** Moves the X server's pointer to (x, y) on the screen of $DISPLAY, on a connection of its own. */
bool movePointer(int x, int y);

/** Where the X server has the pointer on the screen of $DISPLAY, asked on a connection of its own (any thread). */
platform::Point pointerOnScreen();

/**
 * The colour (0xRRGGBB) that the screen of $DISPLAY shows at (x, y), asked
 * on a connection of its own; -1 when it cannot be read.
 */
long screenColour(int x, int y);

/**
 * The colours (0xRRGGBB, row by row) that the screen of $DISPLAY shows in
 * rect, asked on a connection of its own; empty when they cannot be read.
 */
std::vector<unsigned long> screenColours(const platform::Rect& rect);

/**
 * Another client's window in one colour (0xRRGGBB) over rect of the screen
 * of $DISPLAY, which takes no focus: shown until the screen shows it, then
 * gone. False when it did not show.
 */
bool coverAndUncover(const platform::Rect& rect, unsigned long colour);

/**
 * The keyboard focus of the display of $DISPLAY goes to no window, as when
 * the window that had it goes and no window manager hands it on, set on a
 * connection of its own. False when it could not be set.
 */
bool focusGoesNowhere();

} // sdltest

#endif

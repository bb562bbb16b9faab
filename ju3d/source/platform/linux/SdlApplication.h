#ifndef PLATFORM_LINUX_SDLAPPLICATION_H
#define PLATFORM_LINUX_SDLAPPLICATION_H

#include "SdlX11WindowManager.h"

#include <platform/linux/SdlX11Connection.h>
#include <platform/PixelFormat.h>
#include <platform/Rect.h>
#include <platform/Window.h>

#include <lang/String.h>

#include <SDL2/SDL.h>

#include <signal.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform
{

class ApplicationDelegate;
class DisplayLink;
class SdlWindow;

/**
 * The run loop of the SDL platform: starts SDL's video, pumps and dispatches
 * its events to the windows and views, tracks the application's activation,
 * runs posted tasks and shuts SDL down. Everything but post, terminate,
 * isMainThread, windowSystemLeft and log is main-thread only.
 *
 * The termination signals, SIGTERM (a logout, `timeout`, a service
 * manager), SIGINT (an interrupt from the terminal) and SIGHUP (a terminal
 * or session that went), end the application as SDL's quit does, but
 * without the window system: its X server may be ending at the same
 * moment, and the X library does not survive a server that goes while it
 * is in use (see SdlX11Connection). From the signal on, no frame runs and
 * the windows, views and SDL's video make no more calls to the server;
 * what they hold goes with the process. A signal before the window system
 * started keeps it from starting. A connection that breaks ends the
 * application the same way; while it starts (until the delegate's launch
 * returns), it ends the process at once (see SdlX11Connection). SIGPIPE is ignored while the application runs:
 * a write to a server that went raises it. A signal that the process
 * ignores (nohup, a background job) stays ignored.
 */
class SdlApplication
{
public:
	explicit SdlApplication(bool systemFullScreen);
	~SdlApplication();

	int run(ApplicationDelegate& delegate);
	void post(std::function<void()> task);
	void terminate(int status);
	bool isMainThread() const;
	Rect screenFrame() const;
	std::unique_ptr<Window> createWindow(const Rect& content, Window::Style style,
		const lang::String& title, const PixelFormat& format);
	std::unique_ptr<DisplayLink> createDisplayLink(std::function<void()> callback);
	bool captureMouse(bool capture);
	static void log(const char* message);

	/**
	 * Takes the termination signals for the rest of the process (main
	 * thread, first thing in the program, before any other thread; system
	 * calls only, so also before any constructor; once, a second call keeps
	 * the first's): from here on one ends the application, also before its
	 * run loop and while it ends (where the system's default would end the
	 * process at once, killed by the signal), and the application's status
	 * stays the one it ends with. Applications without it take them for
	 * their run only.
	 */
	static void takeTerminationSignals();

	/**
	 * Any thread, also a signal's handler: a termination signal came since
	 * the signals were taken (by the process, or by the last run).
	 */
	static bool terminationSignalled();

	/**
	 * The window system went: the connection to its server broke (any
	 * thread). On the main thread a loss that the X library has not met yet
	 * counts too, once the connection's descriptor shows it: a look without
	 * a request (at most every CONNECTION_LOOK_MS), then one round trip
	 * that makes it known. A connection that is there costs no request,
	 * however often this is asked.
	 */
	bool windowSystemGone();

	/** True once the application ended its use of the window system (any thread). */
	bool windowSystemLeft() const {return m_windowSystemLeft->load() || termSignalledSince(m_termBase);}

	/**
	 * The X server's lock (any thread, recursive): held around every call
	 * that may talk to the server, so that one thread at a time does. A
	 * connection that breaks leaves the X library's display locked for the
	 * thread that met the error, and any other thread that called would wait
	 * for ever: once the window system is left, nobody calls (serverCall).
	 * A view's context lock holds it while the context is current (drawing
	 * may ask the server too).
	 */
	void lockServer() {m_serverLock.lock();}
	void unlockServer() {m_serverLock.unlock();}

	/**
	 * Runs call under the server lock unless the window system is left
	 * (a termination signal, or a connection that broke); true when it ran.
	 */
	template <class Call>
	bool serverCall(Call&& call)
	{
		std::lock_guard<std::recursive_mutex> lock(m_serverLock);
		if (windowSystemLeft())
			return false;
		call();
		return true;
	}

	/**
	 * The descriptor that the termination signals' handler writes to to wake the run loop:
	 * an eventfd of the process, open until it ends, so that a handler that
	 * runs while an application goes never writes into a descriptor that
	 * was closed and reused.
	 */
	static int signalWakeFd();

	// For the windows and views (main thread).

	bool systemFullScreen() const {return m_systemFullScreen;}
	/** Under the server lock: the server answers (see SdlX11Connection::answers). */
	bool serverAnswers() {return m_x11.answers();}
	void addWindow(SdlWindow* window);
	void removeWindow(SdlWindow* window);
	/** Shows or hides the cursor for the pointer at (x, y) of window. */
	void updateCursor(SdlWindow& window, int x, int y);
	/**
	 * The frame that the window manager last told for a window of the
	 * application, its estimate or a window's own; false while it told none.
	 */
	bool lastFrame(SdlX11WindowManager::FrameExtents* frame) const;
	/** The window manager told a frame for a window of the application. */
	void frameTold(const SdlX11WindowManager::FrameExtents& frame);

	// For the views (any thread, under a view's context lock).

	/**
	 * The keyboard focus went from every window: the application resigns
	 * after a delay and its frames stop, so the views keep the frames they
	 * flush (SdlKeptFrame) until the focus comes back. While it is here
	 * they keep none: frames of normal play cost nothing for the picture of
	 * a stopped game.
	 */
	bool keepsFrames() const {return m_keepFrames.load();}
	/** A view kept a frame since the focus went: the resign no longer waits for one. */
	void frameKept();

private:
	/** How long the keyboard focus may be away from every window before the application resigns. */
	static const Uint32 RESIGN_DELAY_MS = 250;
	/**
	 * How much longer the resign waits for a view to keep a frame, the last
	 * one the game shows (frames that are slow or do not run keep none).
	 */
	static const Uint32 KEEP_WAIT_MS = 1000;
	/** SIGTERM, SIGINT and SIGHUP. */
	static const int TERMINATION_SIGNAL_COUNT = 3;
	/** How often, at most, windowSystemGone looks at the connection's descriptor. */
	static const Uint64 CONNECTION_LOOK_MS = 10;

	const bool m_systemFullScreen;
	std::atomic<std::thread::id> m_mainThread;
	bool m_ran;

	// Guarded by m_mutex: the task queue and the termination request.
	mutable std::mutex m_mutex;
	std::deque<std::function<void()>> m_tasks;
	bool m_terminateRequested;
	int m_status;
	/** Wakes the run loop's wait: posted tasks, termination, the termination signals (signalWakeFd). */
	const int m_wakeFd;
	std::recursive_mutex m_serverLock;

	std::atomic<bool> m_terminating;
	/** Set once the connection broke; shared with the display links' callbacks, which may outlive the application. */
	const std::shared_ptr<std::atomic<bool>> m_windowSystemLeft;
	/** The count of termination signals before this application's handling (see termSignalledSince). */
	unsigned m_termBase;
	bool m_videoStarted;
	/**
	 * Whether the termination signals (SIGTERM, SIGINT, SIGHUP)
	 * and SIGPIPE are this application's, and the actions they replaced.
	 */
	bool m_termHandled[TERMINATION_SIGNAL_COUNT];
	bool m_pipeHandled;
	struct sigaction m_previousTerm[TERMINATION_SIGNAL_COUNT];
	struct sigaction m_previousPipe;
	/** SDL's connection to the X server, watched from the first window on. */
	SdlX11Connection m_x11;
	/**
	 * The atoms of the window manager's properties that the run loop follows
	 * (a window's states and its frame) on that connection, interned as it
	 * is watched: SDL's watch of its events (eventAdded) runs inside the pump
	 * and asks the server nothing, and no event's handling looks them up.
	 */
	SdlX11WindowManager::WatchedAtoms m_watchedAtoms;
	ApplicationDelegate* m_delegate;
	std::vector<SdlWindow*> m_windows;
	Uint32 m_focusWindow;
	bool m_active;
	/**
	 * The buttons whose press came while the application was inactive: it
	 * activated the application and went to no view, and so does its release.
	 */
	Uint32 m_activatingButtons;
	/**
	 * A window that came back (shown, restored, focused, or the pointer
	 * came into it) since the last batch of events: the buttons are taken
	 * as the X server has them then (takeButtonsAsTheyAre). 0 for none.
	 */
	Uint32 m_buttonsWindow;
	/**
	 * The buttons whose release the application handed to SDL and to the
	 * view itself (takeButtonsAsTheyAre), until SDL reports it: that report
	 * goes to no view again. A button's next press ends it too (a report
	 * that never came).
	 */
	Uint32 m_releasesHandedOn;
	Uint32 m_focusLostAt;
	/**
	 * A window came back from the miniaturised state and no window has had
	 * the focus since: the delegate may have resumed on the restore (see
	 * ApplicationDelegate), so the application resigns after the delay,
	 * also when it is inactive already, unless the focus comes first.
	 */
	bool m_resignAfterRestore;
	/** See keepsFrames: set when the focus goes, cleared when it comes. */
	std::atomic<bool> m_keepFrames;
	/** A view kept a frame since the focus went. */
	std::atomic<bool> m_frameKept;
	int m_cursorShown;
	/** See lastFrame. */
	SdlX11WindowManager::FrameExtents m_lastFrame;
	bool m_frameTold;
	/** When windowSystemGone last looked at the connection's descriptor (SDL's ticks; main thread). */
	bool m_connectionLooked;
	Uint64 m_connectionLookedAt;
	std::map<std::pair<Sint64, Sint64>, std::uintptr_t> m_fingers;
	std::uintptr_t m_nextFinger;

	/**
	 * Whether a termination signal came since the count was base (any
	 * thread). The handler only counts and wakes, in objects of the process:
	 * an application that goes while it runs leaves it nothing to write into.
	 */
	static bool termSignalledSince(unsigned base);

	/** The window system started; false when it could not, or was not to (a termination signal). */
	bool startVideo();
	/** Whether windowSystemGone may look at the connection's descriptor again (main thread). */
	bool connectionLookDue();
	/** Watches SDL's connection from the start of its video on. */
	void watchConnection();
	void stopVideo();
	void wake();
	/** Records the request to end with status; false when one was made. Holds m_mutex. */
	bool requestTermination(int status);
	void connectionLost();
	void handleSignals();
	void restoreSignals(bool pipeToo);
	void pumpEvents();
	/**
	 * SDL's watch of the events it queues: follows the window manager's
	 * states of the windows. It runs inside SDL's pump, holding SDL's lock of
	 * its watchers: it makes no call on the server (a loss met there would
	 * leave the pump with that lock held).
	 */
	static int SDLCALL eventAdded(void* application, SDL_Event* event);
	void waitForEvents(Uint32 timeoutMs);
	bool terminateRequested() const {return m_terminating.load();}
	SdlWindow* windowWithID(Uint32 id) const;
	SdlWindow* eventWindow(Uint32 id) const;
	void handleEvent(const SDL_Event& event);
	void handleWindowEvent(const SDL_WindowEvent& event);
	void handleKey(const SDL_KeyboardEvent& event);
	void handleMouseMotion(const SDL_MouseMotionEvent& event);
	/**
	 * A press in a shown window while the application is inactive (its
	 * frames stopped) only activates it, through a window manager's click or
	 * focusOnClick without one, as windows that do not take the click that
	 * activates them: it reaches no view, and neither does its release. The
	 * view's pointer location follows both, so the activation hands the
	 * click's place on as the pointer's.
	 */
	void handleMouseButton(const SDL_MouseButtonEvent& event);
	/**
	 * A button went down in window id while none of the application's
	 * windows has the keyboard focus: without a window manager the window
	 * takes it (and the application becomes active).
	 */
	void focusOnClick(Uint32 id);
	void handleWheel(const SDL_MouseWheelEvent& event);
	void handleFinger(const SDL_TouchFingerEvent& event);
	void windowClosed(Uint32 id);
	/** The keyboard focus left every window (the last that had it lost it or went). */
	void focusWent();
	/**
	 * A window came back from the miniaturised state: while none of the
	 * windows has the focus, the delay before the resign starts again, as
	 * if the focus had just gone, so the restored window's frame is kept.
	 */
	void windowRestored();
	/**
	 * The buttons as the X server has them now, for window id: a button
	 * that SDL holds down but that went up where its window did not see it
	 * (it was unmapped, minimised, meanwhile) is released, so that its next
	 * press is a press. SDL gets the server's release; the view hears of the
	 * release at once, at the pointer's place, unless the button's press
	 * reached no view (it activated the application). A round trip only
	 * while SDL holds a button down.
	 */
	void takeButtonsAsTheyAre(Uint32 id);
	/** The focus went long enough ago, and a view kept a frame since or waited for long enough. */
	bool resignDue() const;
	void afterEvents();
	void runTasks();
	Uint32 waitTimeout();

	SdlApplication(const SdlApplication&) = delete;
	SdlApplication& operator=(const SdlApplication&) = delete;
};

} // platform

#endif

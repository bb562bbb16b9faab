#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <platform/PixelFormat.h>
#include <platform/Rect.h>
#include <platform/Window.h>

#include <lang/String.h>

#include <functional>
#include <memory>

namespace platform
{

class ApplicationDelegate;
class DisplayLink;
class FileManager;

/**
 * The desktop system as the application shell sees it: the application's run
 * loop, screens, windows with OpenGL views, display links, the mouse, the
 * bundle and the user's folders. One per process, created on the main thread,
 * which then calls run.
 *
 * Threads: operations are main-thread only unless marked "any thread". Other
 * threads reach the main thread through post, which never waits.
 *
 * Ownership: windows, views and display links belong to their callers, who
 * destroy them (views before their windows) before the platform.
 */
class Platform
{
public:
	virtual ~Platform() {}

	/**
	 * Runs the application on the calling (main) thread: starts the window
	 * system, calls the delegate's didFinishLaunching, then delivers events,
	 * notifications and posted tasks until terminate; then calls willTerminate
	 * and returns the status that the first terminate gave. When the window
	 * system cannot start, writes the reason to standard error and returns 1
	 * without calling the delegate; when the system asked the application
	 * to end before the window system started (terminationAsked), returns 0
	 * without calling the delegate. Call once.
	 */
	virtual int run(ApplicationDelegate& delegate) = 0;

	/**
	 * Any thread: runs task on the main thread from the run loop, after the
	 * events at hand. Tasks posted by one thread run in the order posted. Never
	 * runs task inside post. Tasks still queued at termination are dropped.
	 */
	virtual void post(std::function<void()> task) = 0;

	/**
	 * Any thread: ends the run loop with status. Returns at once; the delegate's
	 * willTerminate follows from the run loop. Later calls change nothing.
	 */
	virtual void terminate(int status) = 0;

	/**
	 * Any thread: the system asked the application to end (a logout; on
	 * Linux a termination signal), or its window system went (the X server
	 * ended). The run loop then ends by itself, with
	 * status 0 unless a terminate gave another, and the window system may be
	 * gone for the application already: what fails from then on fails
	 * because of that request.
	 */
	virtual bool terminationAsked() const = 0;

	/** Any thread: the calling thread is the main thread. */
	virtual bool isMainThread() const = 0;

	/** The main screen's frame; all zeros when there is no screen. */
	virtual Rect screenFrame() const = 0;

	/**
	 * A new hidden window with the given content rectangle, style and title;
	 * a titled one's content within the screen's usable area.
	 * The window's view draws with pixelFormat; when the system refuses the
	 * format, logs "No OpenGL pixel format" and makes the window without OpenGL
	 * (its view then has no context).
	 * @exception lang::Exception when the window cannot be made at all.
	 */
	virtual std::unique_ptr<Window> createWindow(const Rect& content, Window::Style style,
		const lang::String& title, const PixelFormat& pixelFormat) = 0;

	/**
	 * A stopped display link calling callback once per refresh of the main
	 * screen (60 times a second when the screen does not tell its rate).
	 */
	virtual std::unique_ptr<DisplayLink> createDisplayLink(std::function<void()> callback) = 0;

	/**
	 * Captures the mouse (true) or releases it: while captured the pointer stays
	 * put and hidden, and the views' mouse events carry the movements in their
	 * deltas. False when the system refuses; the state then stays as it was.
	 */
	virtual bool captureMouse(bool capture) = 0;

	/**
	 * Any thread: captureMouse on the main thread, at once when called there,
	 * otherwise posted; done (may be empty) then receives the result on the
	 * main thread.
	 */
	void requestMouseCapture(bool capture, std::function<void(bool)> done);

	/**
	 * Any thread: writes a line to the system log (on Linux, standard error,
	 * what is still raw in it escaped as lang::linesEscaped escapes it).
	 */
	virtual void log(const lang::String& message) = 0;

	/** Any thread: the absolute folder of the application's resources. */
	virtual lang::String resourceFolder() const = 0;

	/** Any thread: the bundle identifier (reverse domain name). */
	virtual lang::String bundleIdentifier() const = 0;

	/** Any thread: the program's name as the user sees it (its windows' title). */
	virtual lang::String bundleDisplayName() const = 0;

	/**
	 * Any thread: the user's folder for application data, without a trailing
	 * slash; "" when the system names none.
	 */
	virtual lang::String applicationSupportFolder() const = 0;

	/** Any thread: file and folder operations. */
	virtual FileManager& fileManager() = 0;
};

} // platform

#endif

#ifndef PLATFORM_LINUX_SDLAPPLICATION_H
#define PLATFORM_LINUX_SDLAPPLICATION_H

#include <platform/PixelFormat.h>
#include <platform/Rect.h>
#include <platform/Window.h>

#include <lang/String.h>

#include <SDL2/SDL.h>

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
 * isMainThread and log is main-thread only.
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

	// For the windows and views (main thread).

	bool systemFullScreen() const {return m_systemFullScreen;}
	void addWindow(SdlWindow* window);
	void removeWindow(SdlWindow* window);
	/** Shows or hides the cursor for the pointer at (x, y) of window. */
	void updateCursor(SdlWindow& window, int x, int y);

private:
	/** How long the keyboard focus may be away from every window before the application resigns. */
	static const Uint32 RESIGN_DELAY_MS = 250;

	const bool m_systemFullScreen;
	std::atomic<std::thread::id> m_mainThread;
	bool m_ran;

	// Guarded by m_mutex: the task queue and the termination request; also
	// whether SDL's event queue is up (posting threads push a wake-up event).
	mutable std::mutex m_mutex;
	std::deque<std::function<void()>> m_tasks;
	bool m_terminateRequested;
	int m_status;
	bool m_eventsUp;
	bool m_wakePending;
	Uint32 m_wakeEvent;

	std::atomic<bool> m_terminating;
	bool m_videoStarted;
	ApplicationDelegate* m_delegate;
	std::vector<SdlWindow*> m_windows;
	Uint32 m_focusWindow;
	bool m_active;
	Uint32 m_focusLostAt;
	int m_cursorShown;
	std::map<std::pair<Sint64, Sint64>, std::uintptr_t> m_fingers;
	std::uintptr_t m_nextFinger;

	bool startVideo();
	void stopVideo();
	void wake();
	bool terminateRequested() const {return m_terminating.load();}
	SdlWindow* windowWithID(Uint32 id) const;
	SdlWindow* eventWindow(Uint32 id) const;
	void handleEvent(const SDL_Event& event);
	void handleWindowEvent(const SDL_WindowEvent& event);
	void handleKey(const SDL_KeyboardEvent& event);
	void handleMouseMotion(const SDL_MouseMotionEvent& event);
	void handleMouseButton(const SDL_MouseButtonEvent& event);
	void handleWheel(const SDL_MouseWheelEvent& event);
	void handleFinger(const SDL_TouchFingerEvent& event);
	void windowClosed(Uint32 id);
	void afterEvents();
	void runTasks();
	Uint32 waitTimeout();

	SdlApplication(const SdlApplication&) = delete;
	SdlApplication& operator=(const SdlApplication&) = delete;
};

} // platform

#endif

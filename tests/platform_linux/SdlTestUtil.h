/*
 * Lets a test drive an SdlPlatform from inside its run loop. runWith installs the test's body as
 * the delegate's launch callback, starts a Watchdog and blocks in run until something terminates
 * it. From the body or a posted task, the push functions queue made-up SDL events, which the loop
 * then takes as if they came from a device or the window system.
 */
#ifndef PLATFORM_LINUX_SDLTESTUTIL_H
#define PLATFORM_LINUX_SDLTESTUTIL_H

#include <platform/ApplicationDelegate.h>
#include <platform/linux/SdlPlatform.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sdltest
{

/** The options of the platform under test (run under xvfb-run). */
inline platform::SdlPlatform::Options options(bool systemFullScreen = true)
{
	platform::SdlPlatform::Options o;
	o.resourceFolder = "/resources";
	o.bundleIdentifier = "org.example.platform-test";
	o.systemFullScreen = systemFullScreen;
	return o;
}

/** A delegate whose callbacks are test functions, counting them. */
struct Delegate : platform::ApplicationDelegate
{
	std::function<void()> onLaunch;
	std::function<void()> onActive;
	std::function<void()> onResign;
	std::function<void()> onTerminate;
	bool terminateAfterLastWindow = true;
	int launched = 0;
	int active = 0;
	int resigned = 0;
	int lastWindowClosed = 0;
	int terminated = 0;

	// The count rises before the callback runs, so a callback sees its own call counted; an unset
	// callback is skipped.
	void didFinishLaunching() override {++launched; if (onLaunch) onLaunch();}
	void didBecomeActive() override {++active; if (onActive) onActive();}
	void willResignActive() override {++resigned; if (onResign) onResign();}
	bool shouldTerminateAfterLastWindowClosed() override {++lastWindowClosed; return terminateAfterLastWindow;}
	void willTerminate() override {++terminated; if (onTerminate) onTerminate();}
};

/** Ends a run that hangs: terminates it with status 99 after the given time. */
class Watchdog
{
public:
	// p must outlive the watchdog, whose thread keeps a reference to it.
	Watchdog(platform::Platform& p, std::chrono::seconds limit) :
		m_thread([this, &p, limit]
		{
			std::unique_lock<std::mutex> lock(m_mutex);
			// Returns m_done as it is at the end, so a spurious wake does not end the run; false
			// means that the limit passed first.
			if (!m_wake.wait_for(lock, limit, [this] {return m_done;}))
				p.terminate(99);
		})
	{
	}

	~Watchdog()
	{
		{
			// Set under the lock: otherwise the thread could check the flag, miss the notification
			// and sleep until the limit, with the join waiting for it.
			std::lock_guard<std::mutex> lock(m_mutex);
			m_done = true;
		}
		m_wake.notify_all();
		m_thread.join();
	}

private:
	std::mutex m_mutex;
	std::condition_variable m_wake;
	bool m_done = false;
	// Declared last, because the thread starts in the constructor and uses the members above at
	// once.
	std::thread m_thread;
};

/**
 * Runs body inside the run loop (from didFinishLaunching); returns run's
 * status.
 */
inline int runWith(platform::SdlPlatform& p, Delegate& d, std::function<void()> body, int seconds = 20)
{
	// Destroyed after run has returned, so a run that ends in time stops the thread without
	// waiting out the limit.
	Watchdog dog(p, std::chrono::seconds(seconds));
	d.onLaunch = std::move(body);
	return p.run(d);
}

inline void pushKey(Uint32 window, SDL_Keycode key, Uint16 mod, bool down = true, bool repeat = false)
{
	SDL_Event e;
	SDL_zero(e);
	e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	e.key.windowID = window;
	e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.key.repeat = repeat ? 1 : 0;
	e.key.keysym.sym = key;
	e.key.keysym.mod = mod;
	SDL_PushEvent(&e);
}

inline void pushButton(Uint32 window, Uint8 button, int x, int y, bool down)
{
	SDL_Event e;
	SDL_zero(e);
	e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	e.button.windowID = window;
	e.button.button = button;
	e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.button.x = x;
	e.button.y = y;
	SDL_PushEvent(&e);
}

// buttons is a mask of held buttons, not a button number as in pushButton. The deltas are not
// derived from x and y.
inline void pushMotion(Uint32 window, int x, int y, int dx, int dy, Uint32 buttons = 0)
{
	SDL_Event e;
	SDL_zero(e);
	e.type = SDL_MOUSEMOTION;
	e.motion.windowID = window;
	e.motion.state = buttons;
	e.motion.x = x;
	e.motion.y = y;
	e.motion.xrel = dx;
	e.motion.yrel = dy;
	SDL_PushEvent(&e);
}

inline void pushWheel(Uint32 window, float x, float y, bool flipped)
{
	SDL_Event e;
	SDL_zero(e);
	e.type = SDL_MOUSEWHEEL;
	e.wheel.windowID = window;
	e.wheel.preciseX = x;
	e.wheel.preciseY = y;
	// The whole steps are cut towards zero: 0.5 gives 0 here and stays 0.5 in preciseX.
	e.wheel.x = int(x);
	e.wheel.y = int(y);
	e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
	SDL_PushEvent(&e);
}

// SDL gives finger positions as fractions of the window from 0 to 1, not in pixels.
inline void pushFinger(Uint32 window, Uint32 type, Sint64 touch, Sint64 finger, float x, float y)
{
	SDL_Event e;
	SDL_zero(e);
	e.type = type;
	e.tfinger.windowID = window;
	e.tfinger.touchId = touch;
	e.tfinger.fingerId = finger;
	e.tfinger.x = x;
	e.tfinger.y = y;
	SDL_PushEvent(&e);
}

inline void pushWindowEvent(Uint32 window, Uint8 event)
{
	SDL_Event e;
	SDL_zero(e);
	e.type = SDL_WINDOWEVENT;
	e.window.windowID = window;
	e.window.event = event;
	SDL_PushEvent(&e);
}

} // sdltest

#endif

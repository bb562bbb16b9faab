#include "platform_linux/SdlPropertyReads.h"
#include "platform_linux/SdlTestUtil.h"

#include <platform/GLView.h>
#include <platform/ViewListener.h>
#include <platform/Window.h>
#include <platform/WindowListener.h>

#include <gtest/gtest.h>

#include <SDL2/SDL_syswm.h>
// After GoogleTest: Xlib's macros (None) would meet its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Cases that follow the X server's keyboard focus: they run while no other
// test shows windows. Without a window manager, SDL gives a window the focus
// when it shows it, and the window loses it to the next one shown.

using sdltest::Delegate;

namespace
{

std::unique_ptr<platform::Window> mainWindow(platform::Platform& p)
{
	return p.createWindow(platform::Rect(128, 102, 1024, 819), platform::Window::TITLED, "main", platform::PixelFormat());
}

/** A window of another application: plain SDL, unknown to the platform. */
struct ForeignWindow
{
	SDL_Window* window;
	ForeignWindow() : window(SDL_CreateWindow("other", 0, 0, 200, 200, SDL_WINDOW_HIDDEN)) {}
	~ForeignWindow() {SDL_DestroyWindow(window);}
	void show() {SDL_ShowWindow(window); SDL_RaiseWindow(window);}
};

/**
 * The frames of a shell on the platform, as its delegate and window
 * listener start and stop them: they run while the application is active
 * and the window is not miniaturised; miniaturising stops them, restoring
 * starts them (also while the application is inactive), a resign stops
 * them unless the window is miniaturised. The calls are logged.
 */
struct Frames : platform::WindowListener
{
	bool miniaturized = false;
	bool running = false;
	std::vector<std::string> calls;

	void windowWillMiniaturize(platform::Window&) override {miniaturized = true; running = false; calls.push_back("miniaturize");}
	void windowDidDeminiaturize(platform::Window&) override {miniaturized = false; running = true; calls.push_back("restore");}
	void active() {running = running || !miniaturized; calls.push_back("active");}
	void resigned() {running = running && miniaturized; calls.push_back("resign");}
};

/** The view's button presses and releases, as "down x,y" and "up x,y". */
struct Buttons : platform::ViewListener
{
	std::vector<std::string> seen;
	/** For each release: the round trips that the main thread made since it last asked where the pointer is. */
	std::vector<unsigned> roundTripsSincePointerQuery;

	void mouseDown(const platform::MouseEvent& e) override {seen.push_back("down " + at(e));}
	void mouseUp(const platform::MouseEvent& e) override
	{
		seen.push_back("up " + at(e));
		roundTripsSincePointerQuery.push_back(sdltest::roundTripsSincePointerQuery());
	}
	static std::string at(const platform::MouseEvent& e) {return std::to_string(e.x) + "," + std::to_string(e.y);}
};

} // namespace

TEST(SdlFocus, ShowingAsKeyActivatesAndHidingResigns)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> w;
	d.onActive = [&] {w->orderOut();};
	d.onResign = [&] {p.terminate(0);};
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		w->showAsKey();
		EXPECT_TRUE(w->isVisible());
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(1, d.active);
	EXPECT_EQ(1, d.resigned);
	w.reset();
}

TEST(SdlFocus, AnotherApplicationsWindowDeactivatesAndHidesWhatAsksForIt)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> cover, other;
	std::unique_ptr<ForeignWindow> foreign;
	std::vector<bool> visible;
	d.onActive = [&]
	{
		visible.push_back(cover->isVisible());
		if (d.active == 1)
		{
			foreign.reset(new ForeignWindow);
			foreign->show();
		}
		else
			p.terminate(0);
	};
	d.onResign = [&]
	{
		// The window hides after this call.
		p.post([&]
		{
			visible.push_back(cover->isVisible());
			// The user comes back through the application's other window.
			other->showAsKey();
		});
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		cover = p.createWindow(p.screenFrame(), platform::Window::BORDERLESS, "cover", platform::PixelFormat());
		other = mainWindow(p);
		cover->setHidesOnDeactivate(true);
		cover->setAlwaysOnTop(true);
		cover->showAsKey();
	});
	EXPECT_EQ(0, status);
	const std::vector<bool> want = {true, false, true};
	EXPECT_EQ(want, visible);
	EXPECT_EQ(2, d.active);
	EXPECT_EQ(1, d.resigned);
	foreign.reset();
	other.reset();
	cover.reset();
}

TEST(SdlFocus, WithoutAWindowManagerAClickTakesTheFocusBack)
{
	// Another application's window takes the focus and goes: the focus goes
	// nowhere, as nobody hands it back. A click in the application's window
	// gives it the focus again, as a window manager's click would.
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<ForeignWindow> foreign;
	d.onActive = [&]
	{
		if (d.active == 1)
		{
			foreign.reset(new ForeignWindow);
			foreign->show();
		}
		else
			p.terminate(0);
	};
	d.onResign = [&]
	{
		foreign.reset();
		p.post([&] {sdltest::pushButton(platform::SdlPlatform::windowID(*w), SDL_BUTTON_RIGHT, 10, 10, true);});
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		w->showAsKey();
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(2, d.active);
	EXPECT_EQ(1, d.resigned);
	w.reset();
}

TEST(SdlFocus, TheClickThatBringsTheApplicationBackOnlyBringsItBack)
{
	// The press comes while the application is inactive, its release once it
	// is active again: neither reaches the view, which still follows where
	// the pointer is; the next click does.
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	Buttons buttons;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> view;
	std::unique_ptr<ForeignWindow> foreign;
	platform::Point pointerAtReturn(-1, -1);
	d.onActive = [&]
	{
		if (d.active == 1)
		{
			foreign.reset(new ForeignWindow);
			foreign->show();
			return;
		}
		pointerAtReturn = view->pointerLocation();
		p.post([&]
		{
			const Uint32 id = platform::SdlPlatform::windowID(*w);
			sdltest::pushButton(id, SDL_BUTTON_LEFT, 11, 21, false);
			sdltest::pushButton(id, SDL_BUTTON_LEFT, 30, 40, true);
			sdltest::pushButton(id, SDL_BUTTON_LEFT, 31, 41, false);
			p.post([&] {p.terminate(0);});
		});
	};
	d.onResign = [&]
	{
		foreign.reset();
		p.post([&] {sdltest::pushButton(platform::SdlPlatform::windowID(*w), SDL_BUTTON_LEFT, 10, 20, true);});
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		view = w->createGLView(nullptr);
		view->setListener(&buttons);
		w->showAsKey();
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(2, d.active);
	EXPECT_EQ((std::vector<std::string>{"down 30,40", "up 31,41"}), buttons.seen);
	EXPECT_EQ(10, pointerAtReturn.x);
	EXPECT_EQ(20, pointerAtReturn.y);
	view.reset();
	w.reset();
}

TEST(SdlFocus, MouseCaptureUsesRelativeModeAndReportsBackToOtherThreads)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> window;
	std::thread other;
	std::vector<std::string> seen;
	const int status = sdltest::runWith(p, d, [&]
	{
		window = p.createWindow(platform::Rect(0, 0, 400, 300), platform::Window::TITLED, "capture", platform::PixelFormat());
		window->showAsKey();
		EXPECT_TRUE(p.captureMouse(true));
		EXPECT_TRUE(SDL_GetRelativeMouseMode());
		other = std::thread([&]
		{
			p.requestMouseCapture(false, [&](bool ok)
			{
				seen.push_back(std::string(p.isMainThread() ? "main " : "other ") + (ok ? "ok" : "refused"));
				seen.push_back(SDL_GetRelativeMouseMode() ? "relative" : "absolute");
				p.terminate(0);
			});
		});
	});
	other.join();
	EXPECT_EQ(0, status);
	const std::vector<std::string> want = {"main ok", "absolute"};
	EXPECT_EQ(want, seen);
	window.reset();
}

TEST(SdlFocus, AWindowRestoredWithoutTheFocusStopsAgainInEveryOrder)
{
	// The window is miniaturised and the focus went; then a window manager
	// restores it (which starts the frames, also while the application is
	// inactive) and gives the focus to it, or not, or gives it and takes it
	// back at once: its events come in one batch or apart, before or after
	// the resign. Without the focus the frames stop again in every order;
	// with the focus they run on.
	struct Case
	{
		const char* order;
		/** The window events after the miniaturise, a batch each. */
		std::vector<std::vector<Uint8>> batches;
		/** They come before the resign that follows the focus loss. */
		bool beforeResign;
		const char* calls;
	};
	const Uint8 RESTORED = SDL_WINDOWEVENT_RESTORED, GAINED = SDL_WINDOWEVENT_FOCUS_GAINED,
		LOST = SDL_WINDOWEVENT_FOCUS_LOST, MINIMIZED = SDL_WINDOWEVENT_MINIMIZED;
	const std::vector<Case> cases = {
		{"restored, no focus", {{RESTORED}}, false, "restore resign"},
		{"restored, the focus given and taken back in one batch", {{RESTORED, GAINED, LOST}}, false, "restore resign"},
		{"the focus given and taken back, then restored, in one batch", {{GAINED, LOST, RESTORED}}, false,
			"restore resign"},
		{"the focus given, restored, the focus taken back, in one batch", {{GAINED, RESTORED, LOST}}, false,
			"restore resign"},
		{"restored, the focus given, taken back, apart", {{RESTORED}, {GAINED}, {LOST}}, false,
			"restore active resign"},
		{"restored before the resign, no focus", {{RESTORED}}, true, "restore resign"},
		{"restored, the focus given and kept", {{RESTORED}, {GAINED}}, false, "restore active"},
	};
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	Frames frames;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> view;
	std::vector<std::string> seen;
	size_t index = 0;
	// Setting up: active, then the focus gone and the window miniaturised.
	bool settingUp = true;
	Uint32 id = 0;
	const auto push = [&](const std::vector<Uint8>& batch)
	{
		for (Uint8 event : batch)
			sdltest::pushWindowEvent(id, event);
	};
	// A frame of the shell's, after the events: flushed while the frames run
	// (kept once the focus went: the resign then waits no longer).
	const auto frame = [&]
	{
		if (!frames.running)
			return;
		view->lockContext();
		view->flush();
		view->unlockContext();
	};
	// The case's batches from the n-th on, one per turn of the run loop.
	std::function<void(size_t)> pushFrom = [&](size_t n)
	{
		const std::vector<std::vector<Uint8>>& batches = cases[index].batches;
		if (n < batches.size())
			push(batches[n]);
		p.post([&, n]
		{
			frame();
			if (n + 1 < cases[index].batches.size())
				pushFrom(n + 1);
		});
	};
	// After the set-up's events.
	std::chrono::steady_clock::time_point caseStarted;
	const auto startCase = [&]
	{
		settingUp = false;
		frames.calls.clear();
		caseStarted = std::chrono::steady_clock::now();
		pushFrom(0);
	};
	const auto caseOver = [&]
	{
		std::string calls;
		for (const std::string& c : frames.calls)
			calls += (calls.empty() ? "" : " ") + c;
		seen.push_back(std::string(cases[index].order) + ": " + calls + (frames.running ? ", running" : ", stopped"));
		++index;
		settingUp = true;
		if (index == cases.size())
			p.terminate(0);
		else
			p.post([&] {push({GAINED});});
	};
	d.onActive = [&]
	{
		frames.active();
		if (settingUp)
		{
			p.post([&]
			{
				if (cases[index].beforeResign)
				{
					push({MINIMIZED, LOST});
					p.post(startCase);
				}
				else
				{
					push({LOST});
					p.post(frame);
				}
			});
		}
	};
	// A case ends with the resign; one that stays without (its frames run
	// on) ends after a while, long after the resign would have come (at
	// most 1.25 s after the focus went). Ticks from a clock of the test's.
	const auto tick = [&]
	{
		if (settingUp || index == cases.size())
			return;
		const std::chrono::seconds limit(std::string(cases[index].calls) == "restore active" ? 2 : 10);
		if (std::chrono::steady_clock::now() - caseStarted > limit)
			caseOver();
	};
	std::atomic<bool> over(false);
	std::thread clock([&]
	{
		while (!over)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			p.post(tick);
		}
	});
	d.onResign = [&]
	{
		frames.resigned();
		if (settingUp && !cases[index].beforeResign)
		{
			// Posted tasks run after the events that came before them.
			p.post([&]
			{
				push({MINIMIZED});
				p.post(startCase);
			});
		}
		else if (!settingUp)
			caseOver();
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		w->setListener(&frames);
		view = w->createGLView(nullptr);
		id = platform::SdlPlatform::windowID(*w);
		w->showAsKey();
	}, 120);
	over = true;
	clock.join();
	EXPECT_EQ(0, status);
	std::vector<std::string> want;
	for (const Case& c : cases)
		want.push_back(std::string(c.order) + ": " + c.calls +
			(std::string(c.calls) == "restore active" ? ", running" : ", stopped"));
	EXPECT_EQ(want, seen);
	view.reset();
	w.reset();
}

namespace
{

/** The X server of $DISPLAY, as the user's hand and another client: the pointer, its buttons, a window mapped or not. */
struct XHand
{
	Display* display = XOpenDisplay(nullptr);
	::Window window;

	explicit XHand(::Window w) : window(w) {}
	~XHand() {if (display) XCloseDisplay(display);}

	void to(int x, int y) {XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y); XSync(display, False);}
	void button(bool down) {XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime); XSync(display, False);}
	void click(int x, int y) {to(x, y); button(true); button(false);}
	void unmap() {XUnmapWindow(display, window); XSync(display, False);}
	void map() {XMapWindow(display, window); XSync(display, False);}
};

/** Waits until count reaches n (or 10 s went); false when it did not. */
bool reaches(const std::atomic<int>& count, int n)
{
	for (int i = 0; i < 1000 && count.load() < n; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return count.load() >= n;
}

} // namespace

TEST(SdlFocus, AReleaseThatTheWindowMissedWhileUnmappedComesWhenItComesBack)
{
	// Without a window manager, the window unmapped (as a manager minimises
	// it) and mapped again; the application resigns while it is away and a
	// click brings it back (and only brings it back), the next one reaches
	// the view. The left button held as the window goes, let go while it is
	// away: SDL never sees the release and would drop the next press; when
	// the window comes back the view hears of the release, where the pointer
	// is then, and the clicks that follow are clicks. The release is made
	// from the one query of the pointer that found it up: it asks the server
	// nothing more.
	struct Case
	{
		const char*					name;
		bool						pressBefore;	// the button goes down in the window before it goes
		bool						releaseAway;	// and up while the window is away (else after it came back)
		std::vector<std::string>	seen;
	};
	const Case cases[] = {
		{"no button held", false, false, {"down 50,60", "up 50,60"}},
		{"held, let go while away", true, true, {"down 30,40", "up 30,40", "down 50,60", "up 50,60"}},
		{"held, let go once it came back", true, false, {"down 30,40", "up 30,40", "down 50,60", "up 50,60"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		platform::SdlPlatform p(sdltest::options());
		Delegate d;
		Buttons buttons;
		std::unique_ptr<platform::Window> w;
		std::unique_ptr<platform::GLView> view;
		std::atomic<int> active(0), resigned(0);
		std::atomic<bool> stepsDone(false);
		::Window xWindow = 0;
		std::thread hand;
		d.onActive = [&] {++active;};
		d.onResign = [&] {++resigned;};
		const int status = sdltest::runWith(p, d, [&]
		{
			w = mainWindow(p);
			view = w->createGLView(nullptr);
			view->setListener(&buttons);
			w->showAsKey();
			SDL_SysWMinfo info;
			SDL_VERSION(&info.version);
			if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(platform::SdlPlatform::windowID(*w)), &info))
				xWindow = info.info.x11.window;
			hand = std::thread([&]
			{
				XHand x(xWindow);
				// SDL drops a press that comes right after the focus did.
				const auto afterTheFocus = [] {std::this_thread::sleep_for(std::chrono::milliseconds(300));};
				if (x.display && reaches(active, 1))
				{
					afterTheFocus();
					x.to(30, 40);
					if (c.pressBefore)
						x.button(true);
					std::this_thread::sleep_for(std::chrono::milliseconds(100));
					x.unmap();
					if (reaches(resigned, 1))
					{
						if (c.releaseAway)
							x.button(false);
						x.map();
						std::this_thread::sleep_for(std::chrono::milliseconds(300));
						if (c.pressBefore && !c.releaseAway)
							x.button(false);
						std::this_thread::sleep_for(std::chrono::milliseconds(100));
						// The click that brings the application back, then one for the view.
						x.click(50, 60);
						if (reaches(active, 2))
						{
							afterTheFocus();
							x.click(50, 60);
							std::this_thread::sleep_for(std::chrono::milliseconds(300));
						}
					}
				}
				stepsDone = true;
				p.post([&] {p.terminate(0);});
			});
		}, 60);
		hand.join();
		EXPECT_EQ(0, status);
		EXPECT_TRUE(stepsDone.load());
		EXPECT_EQ(2, active.load());
		EXPECT_EQ(c.seen, buttons.seen);
		if (c.pressBefore && c.releaseAway && !buttons.roundTripsSincePointerQuery.empty())
		{
			EXPECT_EQ(0u, buttons.roundTripsSincePointerQuery.front()) << "round trips after the pointer's query";
		}
		view.reset();
		w.reset();
	}
}

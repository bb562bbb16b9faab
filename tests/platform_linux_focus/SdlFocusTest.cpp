#include "platform_linux/SdlTestUtil.h"

#include <platform/GLView.h>
#include <platform/ViewListener.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

/** The view's button presses and releases, as "down x,y" and "up x,y". */
struct Buttons : platform::ViewListener
{
	std::vector<std::string> seen;

	void mouseDown(const platform::MouseEvent& e) override {seen.push_back("down " + at(e));}
	void mouseUp(const platform::MouseEvent& e) override {seen.push_back("up " + at(e));}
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

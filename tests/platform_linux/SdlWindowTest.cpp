#include "platform_linux/SdlPropertyReads.h"
#include "platform_linux/SdlTestUtil.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <platform/GLView.h>
#include <platform/ViewListener.h>
#include <platform/Window.h>
#include <platform/WindowListener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using sdltest::Delegate;

namespace
{

std::string sizeText(const platform::Size& s)
{
	return std::to_string(s.width) + "x" + std::to_string(s.height);
}

struct WindowEvents : platform::WindowListener, platform::ViewListener
{
	std::vector<std::string> events;
	platform::GLView* view = nullptr;
	std::function<void()> onWillEnter;
	std::function<void()> onDidEnter;
	std::function<void()> onDidExit;
	std::function<void()> onViewFrame;

	void windowWillMiniaturize(platform::Window&) override {events.push_back("will-miniaturize");}
	void windowDidDeminiaturize(platform::Window&) override {events.push_back("did-deminiaturize");}
	void windowFrameChanged(platform::Window& w) override {events.push_back("frame " + sizeText(w.contentSize()));}
	void windowWillEnterFullScreen(platform::Window& w) override
	{
		events.push_back(std::string("will-enter") + (w.isInFullScreen() ? " in" : ""));
		if (onWillEnter)
			onWillEnter();
	}
	void windowDidEnterFullScreen(platform::Window&) override
	{
		events.push_back("did-enter " + sizeText(view->drawableSize()));
		if (onDidEnter)
			onDidEnter();
	}
	void windowWillExitFullScreen(platform::Window&) override {events.push_back("will-exit");}
	void windowDidExitFullScreen(platform::Window&) override
	{
		events.push_back("did-exit " + sizeText(view->drawableSize()));
		if (onDidExit)
			onDidExit();
	}
	void frameChanged() override
	{
		events.push_back("view frame");
		if (onViewFrame)
			onViewFrame();
	}
};

std::unique_ptr<platform::Window> mainWindow(platform::Platform& p)
{
	return p.createWindow(platform::Rect(128, 102, 1024, 819), platform::Window::TITLED, "main", platform::PixelFormat());
}

/** The main window with its view, both heard by events, shown. */
void showMainWindow(platform::Platform& p, WindowEvents& events, std::unique_ptr<platform::Window>& w,
	std::unique_ptr<platform::GLView>& v)
{
	w = mainWindow(p);
	v = w->createGLView(nullptr);
	events.view = v.get();
	w->setListener(&events);
	v->setListener(&events);
	w->showAsKey();
}

/**
 * A run that shows the main window and then (from the run loop) asks for the
 * system full screen; events hears what follows.
 */
struct FullScreenRun
{
	/** A display of the run's own with a window manager announced, when one grants the request. */
	std::unique_ptr<sdltest::ManagedDisplay> display;
	platform::SdlPlatform p{sdltest::options()};
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;

	explicit FullScreenRun(bool managed) :
		display(managed ? new sdltest::ManagedDisplay : nullptr)
	{
	}

	~FullScreenRun()
	{
		v.reset();
		w.reset();
	}

	/** The run's status (0 once a callback terminated it, 99 when nothing did in time). */
	int run()
	{
		return sdltest::runWith(p, d, [this]
		{
			showMainWindow(p, events, w, v);
			p.post([this]
			{
				events.events.clear();
				w->toggleFullScreen();
			});
		});
	}
};

} // namespace

TEST(SdlWindow, ContentKeepsToTheMinimumSize)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	platform::Size first, second;
	platform::Rect frame;
	bool visible = true;
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::Window> w =
			p.createWindow(platform::Rect(100, 50, 640, 480), platform::Window::TITLED, "min", platform::PixelFormat());
		visible = w->isVisible();
		w->setMinContentSize(platform::Size(800, 600));
		first = w->contentSize();
		w->setContentSize(platform::Size(640, 480));
		second = w->contentSize();
		frame = w->frame();
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	EXPECT_FALSE(visible) << "windows are made hidden";
	EXPECT_EQ(platform::Size(800, 600), first);
	EXPECT_EQ(platform::Size(800, 600), second);
	EXPECT_EQ(platform::Rect(100, 50, 800, 600), frame) << "no window manager: no decorations";
}

TEST(SdlWindow, FocusMovingBetweenOwnWindowsKeepsTheApplicationActive)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> a, b;
	Uint32 idA = 0, idB = 0;
	d.onActive = [&]
	{
		if (d.active > 1)
			return;
		// As X reports a switch: the focus leaves one window, then enters the other.
		sdltest::pushWindowEvent(idA, SDL_WINDOWEVENT_FOCUS_LOST);
		p.post([&]
		{
			SDL_Delay(50);
			sdltest::pushWindowEvent(idB, SDL_WINDOWEVENT_FOCUS_GAINED);
			p.post([&]
			{
				SDL_Delay(400);
				p.post([&] {p.terminate(0);});
			});
		});
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		a = mainWindow(p);
		b = mainWindow(p);
		idA = platform::SdlPlatform::windowID(*a);
		idB = platform::SdlPlatform::windowID(*b);
		sdltest::pushWindowEvent(idA, SDL_WINDOWEVENT_FOCUS_GAINED);
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(1, d.active);
	EXPECT_EQ(0, d.resigned);
	b.reset();
	a.reset();
}

TEST(SdlWindow, MiniaturisedStateFollowsTheEventsOnce)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::vector<bool> states;
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		w->setListener(&events);
		const Uint32 id = platform::SdlPlatform::windowID(*w);
		sdltest::pushWindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
		sdltest::pushWindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
		p.post([&, id]
		{
			states.push_back(w->isMiniaturized());
			sdltest::pushWindowEvent(id, SDL_WINDOWEVENT_RESTORED);
			sdltest::pushWindowEvent(id, SDL_WINDOWEVENT_RESTORED);
			p.post([&]
			{
				states.push_back(w->isMiniaturized());
				p.terminate(0);
			});
		});
	});
	EXPECT_EQ(0, status);
	const std::vector<std::string> want = {"will-miniaturize", "did-deminiaturize"};
	EXPECT_EQ(want, events.events);
	const std::vector<bool> wantStates = {true, false};
	EXPECT_EQ(wantStates, states);
	w.reset();
}

/** What the code under test writes to standard error meanwhile. */
class StandardError
{
public:
	StandardError() : m_file(std::tmpfile()), m_saved(::dup(2))
	{
		std::fflush(stderr);
		if (m_file)
			::dup2(::fileno(m_file), 2);
	}

	~StandardError()
	{
		restore();
		if (m_file)
			std::fclose(m_file);
	}

	/** Stops capturing; the text written so far. */
	std::string text()
	{
		restore();
		std::string all;
		if (!m_file)
			return all;
		std::rewind(m_file);
		char buffer[512];
		size_t n;
		while ((n = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0)
			all.append(buffer, n);
		return all;
	}

private:
	std::FILE* m_file;
	int m_saved;

	void restore()
	{
		if (m_saved < 0)
			return;
		std::fflush(stderr);
		::dup2(m_saved, 2);
		::close(m_saved);
		m_saved = -1;
	}
};

size_t occurrences(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
		++count;
	return count;
}

TEST(SdlWindow, SystemFullScreenThereAndBack)
{
	sdltest::ManagedDisplay display;
	ASSERT_TRUE(display.ready());
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;
	std::vector<bool> inFullScreen;
	// A window manager grants the request (after SDL made it).
	events.onWillEnter = [&] {p.post([&] {sdltest::windowManagerSetsContent(*w, p.screenFrame());});};
	events.onDidEnter = [&]
	{
		inFullScreen.push_back(w->isInFullScreen());
		w->toggleFullScreen();
		inFullScreen.push_back(w->isInFullScreen());
	};
	events.onDidExit = [&]
	{
		inFullScreen.push_back(w->isInFullScreen());
		p.terminate(0);
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		showMainWindow(p, events, w, v);
		EXPECT_TRUE(w->supportsSystemFullScreen());
		p.post([&]
		{
			events.events.clear();
			w->toggleFullScreen();
			inFullScreen.push_back(w->isInFullScreen());
			EXPECT_TRUE(events.events.empty()) << "the change comes from the run loop";
		});
	});
	EXPECT_EQ(0, status);
	const std::vector<std::string> want = {"will-enter in", "frame 1280x1024", "view frame", "did-enter 1280x1024",
		"will-exit", "frame 1024x819", "view frame", "did-exit 1024x819"};
	EXPECT_EQ(want, events.events);
	const std::vector<bool> wantStates = {true, true, false, false};
	EXPECT_EQ(wantStates, inFullScreen);
	v.reset();
	w.reset();
}

TEST(SdlWindow, TheWindowManagersOwnFullScreenChangesAreFollowed)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;
	std::vector<bool> inFullScreen;
	events.onDidEnter = [&]
	{
		inFullScreen.push_back(w->isInFullScreen());
		// The window manager's own way out (as its keys would).
		sdltest::windowManagerSetsFullScreen(*w, false);
	};
	events.onDidExit = [&]
	{
		inFullScreen.push_back(w->isInFullScreen());
		p.terminate(0);
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		v = w->createGLView(nullptr);
		events.view = v.get();
		w->setListener(&events);
		w->showAsKey();
		p.post([&]
		{
			events.events.clear();
			sdltest::windowManagerSetsFullScreen(*w, true);
		});
	});
	EXPECT_EQ(0, status);
	const std::vector<std::string> want = {"will-enter in", "frame 1280x1024", "did-enter 1280x1024",
		"will-exit", "frame 1024x819", "did-exit 1024x819"};
	EXPECT_EQ(want, events.events);
	const std::vector<bool> wantStates = {true, false};
	EXPECT_EQ(wantStates, inFullScreen);
	v.reset();
	w.reset();
}

TEST(SdlWindow, TheWindowManagersStateIsAskedWhenItChangesNotOnEveryTurnOfTheLoop)
{
	// The manager's full screen is followed from the window's property
	// changes: a window whose state stays costs the server no request per
	// turn of the run loop, and the manager's own switch still comes through.
	const int TURNS = 200;
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;
	int turns = 0;
	unsigned before = 0;
	unsigned quietReads = 0;
	// One posted task a turn of the loop.
	std::function<void()> turn = [&]
	{
		if (++turns < TURNS)
		{
			p.post(turn);
			return;
		}
		quietReads = sdltest::propertyReads("_NET_WM_STATE") - before;
		events.events.clear();
		sdltest::windowManagerSetsFullScreen(*w, true);
	};
	events.onDidEnter = [&] {p.terminate(0);};
	const int status = sdltest::runWith(p, d, [&]
	{
		showMainWindow(p, events, w, v);
		// What showing it changed comes first.
		p.post([&]
		{
			SDL_Delay(100);
			p.post([&]
			{
				before = sdltest::propertyReads("_NET_WM_STATE");
				p.post(turn);
			});
		});
	});
	EXPECT_EQ(0, status) << "the manager's switch did not come through";
	EXPECT_EQ(TURNS, turns);
	EXPECT_LE(quietReads, 2u) << "asked on " << TURNS << " turns of the loop";
	EXPECT_EQ((std::vector<std::string>{"will-enter in", "frame 1280x1024", "view frame", "did-enter 1280x1024"}),
		events.events);
	v.reset();
	w.reset();
}

TEST(SdlWindow, SdlsWatchOfItsEventsFollowsTheManagersStateAndAsksTheServerNothing)
{
	// SDL's watchers of its events run inside its pump, holding its lock of
	// them: the platform's watch, which follows the window manager's state
	// of a window, looks up no atom there (a lookup may ask the server, and
	// a loss met there would leave the pump with that lock held). The
	// window still asks for its state on the loop's next turn after it
	// changed, and only then. Nor does the loop look up an atom as it
	// handles an event that asks nothing (it follows the window's frame
	// too): the atoms it follows were interned once.
	enum Event {STATE, ANOTHER_PROPERTY, ANOTHER_WINDOWS_STATE, NO_X_EVENT};
	const struct
	{
		const char*	what;
		Event		event;
		bool		asked;
	} cases[] =
	{
		{"the window's state changed", STATE, true},
		// Kept as they were.
		{"another property of the window changed", ANOTHER_PROPERTY, false},
		{"another window's state changed", ANOTHER_WINDOWS_STATE, false},
		{"an event that is no X event", NO_X_EVENT, false},
	};
	const size_t CASES = sizeof(cases) / sizeof(cases[0]);
	// Turns of the loop after each event, for the window to ask.
	const int TURNS = 5;
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;
	std::vector<unsigned> lookups(CASES, ~0u), handlingLookups(CASES, ~0u), reads(CASES, ~0u);
	size_t row = 0;
	int turns = 0;
	unsigned readsBefore = 0, handlingBefore = 0;
	std::function<void()> next = [&]
	{
		if (turns > 0)
		{
			--turns;
			p.post(next);
			return;
		}
		if (row > 0)
		{
			// First: the reads' count looks its atom up.
			handlingLookups[row - 1] = sdltest::atomLookups() - handlingBefore;
			reads[row - 1] = sdltest::propertyReads("_NET_WM_STATE") - readsBefore;
		}
		if (row == CASES)
		{
			p.terminate(0);
			return;
		}
		SDL_Event event;
		SDL_zero(event);
		event.type = SDL_USEREVENT;
		if (cases[row].event != NO_X_EVENT)
			event = sdltest::propertyChanged(*w, cases[row].event == ANOTHER_PROPERTY ? "WM_NAME" : "_NET_WM_STATE",
				cases[row].event == ANOTHER_WINDOWS_STATE);
		readsBefore = sdltest::propertyReads("_NET_WM_STATE");
		const unsigned before = sdltest::atomLookups();
		SDL_PushEvent(&event);
		lookups[row] = sdltest::atomLookups() - before;
		handlingBefore = sdltest::atomLookups();
		++row;
		turns = TURNS;
		p.post(next);
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		showMainWindow(p, events, w, v);
		// What showing it changed comes first.
		p.post([&]
		{
			SDL_Delay(100);
			p.post(next);
		});
	});
	EXPECT_EQ(0, status);
	for (size_t i = 0; i < CASES; ++i)
	{
		SCOPED_TRACE(cases[i].what);
		EXPECT_EQ(0u, lookups[i]) << "atoms looked up inside SDL's pump";
		if (cases[i].asked)
			EXPECT_GE(reads[i], 1u);
		else
		{
			EXPECT_EQ(0u, reads[i]);
			EXPECT_EQ(0u, handlingLookups[i]) << "atoms looked up as the loop handled the event";
		}
	}
	v.reset();
	w.reset();
}

TEST(SdlWindow, WithoutAWindowManagerFullScreenIsRefusedAndSaidOncePerRequest)
{
	// Nothing would grant the request (Xvfb has no window manager): it ends
	// at once, the window keeps its size and the user learns why, once for
	// each request.
	FullScreenRun r(false);
	std::vector<std::string> states;
	const auto stateNow = [&r]
	{
		return sizeText(r.w->contentSize()) + " " + sizeText(sdltest::serverContent(*r.w).size()) +
			(r.w->isInFullScreen() ? " full" : " windowed");
	};
	r.events.onDidEnter = [&] {r.p.terminate(1);};
	r.events.onDidExit = [&]
	{
		states.push_back(stateNow());
		if (states.size() == 2)
			r.p.terminate(0);
		else
			r.p.post([&] {r.w->toggleFullScreen();});
	};
	StandardError error;
	EXPECT_EQ(0, r.run());
	const std::string said = error.text();
	EXPECT_EQ((std::vector<std::string>{"will-enter in", "did-exit 1024x819", "will-enter in", "did-exit 1024x819"}),
		r.events.events);
	EXPECT_EQ((std::vector<std::string>{"1024x819 1024x819 windowed", "1024x819 1024x819 windowed"}), states);
	EXPECT_EQ(2u, occurrences(said, "Full screen is not available: no window manager is running to grant it\n")) << said;
}

TEST(SdlWindow, AWindowManagersLateGrantReachesTheView)
{
	// The window becomes the screen's size after SDL has taken that size for
	// granted: SDL reports no change, the window's frame change must come all
	// the same.
	FullScreenRun r(true);
	ASSERT_TRUE(r.display->ready());
	platform::Size viewSize;
	r.events.onDidEnter = [&] {sdltest::windowManagerSetsContent(*r.w, r.p.screenFrame());};
	r.events.onViewFrame = [&]
	{
		viewSize = r.v->drawableSize();
		r.p.terminate(0);
	};
	EXPECT_EQ(0, r.run()) << "no frame change reached the view";
	EXPECT_EQ((std::vector<std::string>{"will-enter in", "did-enter 1024x819", "frame 1280x1024", "view frame"}),
		r.events.events);
	EXPECT_EQ(platform::Size(1280, 1024), viewSize);
}

TEST(SdlWindow, TheViewHasThePointerWhereTheServerHasItAfterTheWindowChangesUnderIt)
{
	// The pointer stays put while the window moves and grows under it (as a
	// full-screen switch does): no motion event tells, the view must know.
	sdltest::ManagedDisplay display(sdltest::ManagedDisplay::NONE);
	ASSERT_TRUE(display.ready());
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;
	std::vector<platform::Point> pointer;
	events.onViewFrame = [&]
	{
		if (v->drawableSize() != platform::Size(1280, 1024))
			return;
		pointer.push_back(v->pointerLocation());
		p.terminate(0);
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		// While SDL's connection keeps the server from resetting.
		EXPECT_TRUE(sdltest::movePointer(300, 250));
		showMainWindow(p, events, w, v);
		pointer.push_back(v->pointerLocation());
		p.post([&] {sdltest::windowManagerSetsContent(*w, platform::Rect(0, 0, 1280, 1024));});
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ((std::vector<platform::Point>{platform::Point(300 - 128, 250 - 102), platform::Point(300, 250)}), pointer);
	v.reset();
	w.reset();
}

TEST(SdlWindow, ATestOptionTakesTheSystemFullScreenAway)
{
	platform::SdlPlatform p(sdltest::options(false));
	Delegate d;
	WindowEvents events;
	std::unique_ptr<platform::Window> w;
	const int status = sdltest::runWith(p, d, [&]
	{
		w = mainWindow(p);
		w->setListener(&events);
		EXPECT_FALSE(w->supportsSystemFullScreen());
		w->toggleFullScreen();
		EXPECT_FALSE(w->isInFullScreen());
		p.post([&] {p.post([&] {p.terminate(0);});});
	});
	EXPECT_EQ(0, status);
	EXPECT_TRUE(events.events.empty());
	w.reset();
}

TEST(SdlWindow, BorderlessWindowCoversTheScreenAndFollowsSetFrame)
{
	platform::SdlPlatform p(sdltest::options(false));
	Delegate d;
	platform::Rect before, after;
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::Window> w =
			p.createWindow(p.screenFrame(), platform::Window::BORDERLESS, "cover", platform::PixelFormat());
		before = w->frame();
		w->setFrame(platform::Rect(0, 0, 1024, 768));
		after = w->frame();
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(platform::Rect(0, 0, 1280, 1024), before);
	EXPECT_EQ(platform::Rect(0, 0, 1024, 768), after);
}

TEST(SdlWindow, AManagerThatNeverEstimatesTheFrameHoldsTheWindowBackAtMostBrieflyThenItsLastFrameStands)
{
	// Before it shows the window, the smallest size fits the window with the
	// manager's frame into the usable area (here the 1280x1024 screen): a
	// window as large as the screen shrinks by the frame. A manager that
	// offers to estimate the frame and never answers holds it back at most
	// briefly; the frame it told for an earlier window of the application
	// stands for the estimate, or else none. Without a manager, or one that
	// offers no estimate, nothing is waited for and there is no frame.
	struct Case
	{
		const char* name;
		sdltest::ManagedDisplay::Manager manager;
		bool toldBefore;
		platform::Size content;
	};
	const Case cases[] = {
		{"no manager", sdltest::ManagedDisplay::NONE, false, platform::Size(1280, 1024)},
		{"no estimate offered", sdltest::ManagedDisplay::ANNOUNCED, false, platform::Size(1280, 1024)},
		{"no estimate given, no frame told", sdltest::ManagedDisplay::SILENT, false, platform::Size(1280, 1024)},
		{"no estimate given, a frame told before", sdltest::ManagedDisplay::SILENT, true, platform::Size(1270, 994)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		sdltest::ManagedDisplay display(c.manager);
		ASSERT_TRUE(display.ready());
		platform::SdlPlatform p(sdltest::options());
		Delegate d;
		long long shownAfterMs = -1;
		bool visible = false;
		platform::Rect content;
		const int status = sdltest::runWith(p, d, [&]
		{
			std::unique_ptr<platform::Window> earlier;
			if (c.toldBefore)
			{
				earlier = p.createWindow(platform::Rect(0, 0, 320, 240), platform::Window::TITLED, "earlier",
					platform::PixelFormat());
				EXPECT_TRUE(sdltest::windowManagerSetsFrame(*earlier, 5, 5, 25, 5));
				earlier->setMinContentSize(platform::Size(100, 100));
			}
			std::unique_ptr<platform::Window> w = p.createWindow(platform::Rect(0, 0, 1280, 1024),
				platform::Window::TITLED, "estimate", platform::PixelFormat());
			const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
			w->setMinContentSize(platform::Size(800, 600));
			w->showAsKey();
			shownAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
				std::chrono::steady_clock::now() - start).count();
			visible = w->isVisible();
			content = sdltest::serverContent(*w);
			p.terminate(0);
		});
		EXPECT_EQ(0, status);
		EXPECT_TRUE(visible);
		EXPECT_LT(shownAfterMs, 500) << "the window was mapped " << shownAfterMs << " ms after its smallest size was set";
		EXPECT_EQ("0,0 " + sizeText(c.content),
			std::to_string(content.x) + "," + std::to_string(content.y) + " " + sizeText(content.size()));
	}
}

TEST(SdlWindow, AManagerThatEstimatesTheFrameLateHasTheWindowFittedAgainWithIt)
{
	// An 800x600 screen; the window's smallest size is the screen's. The
	// manager answers the request for its frame's estimate a second after
	// it came: the window shows at once all the same, and once the frame
	// comes, it fits again so that the window with its frame (4, 4, 30, 4)
	// ends within the screen.
	sdltest::ManagedDisplay display(sdltest::ManagedDisplay::LATE, "800x600x24");
	ASSERT_TRUE(display.ready());
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	long long shownAfterMs = -1;
	bool visible = false;
	platform::Rect content;
	std::thread later;
	std::unique_ptr<platform::Window> w;
	const int status = sdltest::runWith(p, d, [&]
	{
		w = p.createWindow(platform::Rect(80, 60, 640, 480), platform::Window::TITLED, "late", platform::PixelFormat());
		const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
		w->setMinContentSize(platform::Size(800, 600));
		w->showAsKey();
		shownAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
			std::chrono::steady_clock::now() - start).count();
		visible = w->isVisible();
		// The answer comes after a second; the run goes on for well past it.
		later = std::thread([&]
		{
			std::this_thread::sleep_for(std::chrono::seconds(3));
			p.post([&]
			{
				content = sdltest::serverContent(*w);
				p.terminate(0);
			});
		});
	});
	later.join();
	w.reset();
	EXPECT_EQ(0, status);
	EXPECT_TRUE(visible);
	EXPECT_LT(shownAfterMs, 500) << "the window was mapped " << shownAfterMs << " ms after its smallest size was set";
	EXPECT_GT(content.width, 0);
	EXPECT_LE(content.x + content.width + 4, 800) << "content " << content.x << "," << content.y << " " <<
		sizeText(content.size());
	EXPECT_LE(content.y + content.height + 4, 600) << "content " << content.x << "," << content.y << " " <<
		sizeText(content.size());
	EXPECT_GE(content.x, 0);
	EXPECT_GE(content.y, 0);
}

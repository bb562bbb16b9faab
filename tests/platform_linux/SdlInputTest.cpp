/*
 * Pushes synthetic SDL events at a window and checks what its view's listener receives. Most tests
 * go through withView, which builds the window and view in the run loop, lets one function push
 * events and a later posted one check the Recorder. The order matters: input is queued first and
 * the check posted behind it, so the check sees the finished list. The cursor test does the same
 * by hand, because it needs a second round of input.
 */
#include "platform_linux/SdlTestUtil.h"

#include <platform/GLView.h>
#include <platform/ViewListener.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using sdltest::Delegate;

namespace
{

/** Records every input as text. */
struct Recorder : platform::ViewListener
{
	std::vector<std::string> events;
	// Holds key presses and releases alike, in order of arrival; modifier keys appear only in
	// events.
	std::vector<platform::KeyEvent> keys;
	std::vector<platform::Touch> touches;
	std::vector<float> scrolls;

	// Gives the kind, position and movement, so a drag to 101,52 by 1,2 reads "dragged 101,52
	// 1,2".
	static std::string mouse(const char* what, const platform::MouseEvent& e)
	{
		return std::string(what) + " " + std::to_string(e.x) + "," + std::to_string(e.y) + " "
			+ std::to_string(e.deltaX) + "," + std::to_string(e.deltaY);
	}

	void keyDown(const platform::KeyEvent& e) override {keys.push_back(e); events.push_back("keyDown");}
	void keyUp(const platform::KeyEvent& e) override {keys.push_back(e); events.push_back("keyUp");}
	void flagsChanged(const platform::ModifierEvent& e) override
	{
		events.push_back(std::string("flags command=") + (e.command ? "1" : "0"));
	}
	void mouseDown(const platform::MouseEvent& e) override {events.push_back(mouse("down", e));}
	void mouseUp(const platform::MouseEvent& e) override {events.push_back(mouse("up", e));}
	void mouseMoved(const platform::MouseEvent& e) override {events.push_back(mouse("moved", e));}
	void mouseDragged(const platform::MouseEvent& e) override {events.push_back(mouse("dragged", e));}
	void scrollWheel(const platform::ScrollEvent& e) override {scrolls.push_back(e.deltaY); events.push_back("scroll");}
	void touch(const platform::Touch& t) override {touches.push_back(t); events.push_back("touch");}
};

/** A shown window with a view listening, made inside the run loop, then test(window id) and terminate. */
void withView(bool acceptMoves, std::function<void(Uint32, platform::Window&, platform::GLView&)> push,
	std::function<void(Recorder&, platform::Window&, platform::GLView&)> check)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	Recorder r;
	std::unique_ptr<platform::Window> window;
	std::unique_ptr<platform::GLView> view;
	const int status = sdltest::runWith(p, d, [&]
	{
		window = p.createWindow(platform::Rect(0, 0, 400, 300), platform::Window::TITLED, "input", platform::PixelFormat());
		view = window->createGLView(nullptr);
		view->setListener(&r);
		// Set before any input is pushed, as it decides whether plain moves reach the listener.
		window->setAcceptsMouseMovedEvents(acceptMoves);
		push(platform::SdlPlatform::windowID(*window), *window, *view);
		// Posted rather than called, since the pushed events are handled only after this function
		// returns to the loop.
		p.post([&]
		{
			check(r, *window, *view);
			p.terminate(0);
		});
	});
	EXPECT_EQ(0, status);
	// The view goes before its window, and both before the platform they came from.
	view.reset();
	window.reset();
}

// A key pressed without modifiers and the text its event should carry.
struct KeyCase
{
	SDL_Keycode key;
	std::u16string characters;
};

} // namespace

TEST(SdlInput, KeysGiveTheCharactersOfDesktopKeyEvents)
{
	// Keys that type no text get code points from U+F700 up. The function keys run on from F1 at
	// U+F704, so F12 is 11 further, U+F70F, and F13 is U+F710. Backspace and Delete differ: U+007F
	// against U+F728. A known key without a character of its own gives U+FFFD, an unknown one an
	// empty string.
	const std::vector<KeyCase> table = {
		{SDLK_a, u"a"}, {SDLK_q, u"q"}, {SDLK_z, u"z"}, {SDLK_0, u"0"}, {SDLK_9, u"9"},
		{SDLK_KP_0, u"0"}, {SDLK_KP_5, u"5"}, {SDLK_KP_9, u"9"},
		{SDLK_RETURN, u"\r"}, {SDLK_ESCAPE, u"\x1b"}, {SDLK_SPACE, u" "},
		{SDLK_TAB, u"\t"}, {SDLK_BACKSPACE, u"\x7f"}, {SDLK_DELETE, u"\xF728"},
		{SDLK_UP, u"\xF700"}, {SDLK_DOWN, u"\xF701"}, {SDLK_LEFT, u"\xF702"}, {SDLK_RIGHT, u"\xF703"},
		{SDLK_F1, u"\xF704"}, {SDLK_F12, u"\xF70F"}, {SDLK_F13, u"\xF710"},
		{SDLK_INSERT, u"\xF727"}, {SDLK_HOME, u"\xF729"}, {SDLK_END, u"\xF72B"},
		{SDLK_PAGEUP, u"\xF72C"}, {SDLK_PAGEDOWN, u"\xF72D"}, {SDLK_PAUSE, u"\xF730"},
		{SDLK_MINUS, u"-"}, {SDLK_KP_PLUS, u"+"}, {SDLK_KP_ENTER, u"\x03"},
		{SDLK_VOLUMEUP, u"\xFFFD"}, {SDLK_UNKNOWN, u""},
	};
	withView(false, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		for (const KeyCase& c : table)
			sdltest::pushKey(id, c.key, KMOD_NONE);
	}, [&](Recorder& r, platform::Window&, platform::GLView&)
	{
		// Every row must arrive, the one with empty text included; the loop below pairs keys with
		// rows by index.
		ASSERT_EQ(table.size(), r.keys.size());
		for (size_t i = 0; i < table.size(); ++i)
		{
			EXPECT_EQ(table[i].characters, r.keys[i].characters) << SDL_GetKeyName(table[i].key);
			EXPECT_FALSE(r.keys[i].repeat);
			EXPECT_FALSE(r.keys[i].command);
		}
	});
}

TEST(SdlInput, ModifierKeysGiveFlagsChangedOnlyAndCommandComesFromTheEvent)
{
	withView(false, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		sdltest::pushKey(id, SDLK_LSHIFT, KMOD_LSHIFT);
		sdltest::pushKey(id, SDLK_LSHIFT, KMOD_NONE, false);
		sdltest::pushKey(id, SDLK_LGUI, KMOD_LGUI);
		sdltest::pushKey(id, SDLK_q, KMOD_LGUI);
		sdltest::pushKey(id, SDLK_q, KMOD_LGUI, false);
		// The left command key was never released here, yet command becomes 0: it is read from the
		// modifiers in the event, not from a count of keys held.
		sdltest::pushKey(id, SDLK_RGUI, KMOD_NONE, false);
		// The last two arguments are down and repeat, so this is a held key firing again.
		sdltest::pushKey(id, SDLK_a, KMOD_NONE, true, true);
	}, [&](Recorder& r, platform::Window&, platform::GLView&)
	{
		const std::vector<std::string> want = {"flags command=0", "flags command=0", "flags command=1",
			"keyDown", "keyUp", "flags command=0", "keyDown"};
		EXPECT_EQ(want, r.events);
		// Only q down, q up and a; the four modifier events are not among the keys.
		ASSERT_EQ(3u, r.keys.size());
		EXPECT_EQ(u"q", r.keys[0].characters);
		EXPECT_TRUE(r.keys[0].command);
		EXPECT_TRUE(r.keys[1].command);
		EXPECT_FALSE(r.keys[1].repeat);
		EXPECT_TRUE(r.keys[2].repeat);
		EXPECT_FALSE(r.keys[2].command);
	});
}

TEST(SdlInput, LeftButtonAtItsPositionOtherButtonsIgnored)
{
	withView(false, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		sdltest::pushButton(id, SDL_BUTTON_LEFT, 10, 20, true);
		sdltest::pushButton(id, SDL_BUTTON_RIGHT, 30, 40, true);
		sdltest::pushButton(id, SDL_BUTTON_RIGHT, 30, 40, false);
		sdltest::pushButton(id, SDL_BUTTON_MIDDLE, 30, 40, true);
		sdltest::pushButton(id, SDL_BUTTON_LEFT, 11, 21, false);
	}, [&](Recorder& r, platform::Window&, platform::GLView& v)
	{
		const std::vector<std::string> want = {"down 10,20 0,0", "up 11,21 0,0"};
		EXPECT_EQ(want, r.events);
		// The location is that of the last left button event; the right and middle presses at
		// 30,40 came before it.
		EXPECT_EQ(platform::Point(11, 21), v.pointerLocation());
	});
}

TEST(SdlInput, MotionCarriesPositionAndRelativeMovement)
{
	withView(true, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		sdltest::pushMotion(id, 100, 50, 5, -3);
		sdltest::pushMotion(id, 101, 52, 1, 2, SDL_BUTTON_LMASK);
		// With only the right button held, motion is neither a move nor a drag, and nothing is
		// reported.
		sdltest::pushMotion(id, 102, 53, 1, 1, SDL_BUTTON_RMASK);
		// The left button decides: held together with the right one it still makes a drag.
		sdltest::pushMotion(id, 103, 54, 1, 1, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK);
	}, [&](Recorder& r, platform::Window&, platform::GLView& v)
	{
		const std::vector<std::string> want = {"moved 100,50 5,-3", "dragged 101,52 1,2", "dragged 103,54 1,1"};
		EXPECT_EQ(want, r.events);
		platform::Point fromThread;
		// The location can be asked from a thread other than the loop's, and should be that of the
		// last motion, 103,54.
		std::thread([&] {fromThread = v.pointerLocation();}).join();
		EXPECT_EQ(platform::Point(103, 54), fromThread);
	});
}

TEST(SdlInput, MovesNeedTheWindowToAcceptThem)
{
	withView(false, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		sdltest::pushMotion(id, 100, 50, 5, -3);
		sdltest::pushMotion(id, 101, 52, 1, 2, SDL_BUTTON_LMASK);
	}, [&](Recorder& r, platform::Window&, platform::GLView&)
	{
		// The setting filters plain moves only; a drag arrives without it.
		const std::vector<std::string> want = {"dragged 101,52 1,2"};
		EXPECT_EQ(want, r.events);
	});
}

TEST(SdlInput, WheelGivesThePreciseVerticalDeltaScrollingUpPositive)
{
	withView(false, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		sdltest::pushWheel(id, 0.f, 1.5f, false);
		// The last argument marks a flipped wheel, whose sign is turned round: 1.5 becomes -1.5.
		sdltest::pushWheel(id, 0.f, 1.5f, true);
		sdltest::pushWheel(id, 0.f, -0.25f, false);
		// A purely horizontal turn is still reported, with a vertical delta of 0.
		sdltest::pushWheel(id, 2.f, 0.f, false);
		sdltest::pushWheel(id, 2.f, 0.f, true);
	}, [&](Recorder& r, platform::Window&, platform::GLView&)
	{
		const std::vector<float> want = {1.5f, -1.5f, -0.25f, 0.f, 0.f};
		EXPECT_EQ(want, r.scrolls);
		// Negating 0 for a flipped wheel would give -0, which compares equal to 0 above, so the
		// sign is checked separately.
		EXPECT_FALSE(std::signbit(r.scrolls[4]));
	});
}

TEST(SdlInput, FingersAreNormalisedFromTheBottomWithATokenWhileDown)
{
	withView(false, [&](Uint32 id, platform::Window&, platform::GLView&)
	{
		// SDL measures y from the top and the touch from the bottom: 0.75 becomes 1 - 0.75 = 0.25.
		sdltest::pushFinger(id, SDL_FINGERDOWN, 1, 7, 0.25f, 0.75f);
		sdltest::pushFinger(id, SDL_FINGERMOTION, 1, 7, 0.5f, 0.5f);
		// Identities that differ only above bit 31.
		sdltest::pushFinger(id, SDL_FINGERDOWN, 1, 0x123456789LL, 0.1f, 0.1f);
		sdltest::pushFinger(id, SDL_FINGERDOWN, 1, 0x23456789LL, 0.2f, 0.2f);
		sdltest::pushFinger(id, SDL_FINGERUP, 1, 7, 0.5f, 0.5f);
		// Finger 7 was lifted just before, so this is a new touch; y 1, the bottom edge, becomes
		// 0.
		sdltest::pushFinger(id, SDL_FINGERDOWN, 1, 7, 0.f, 1.f);
	}, [&](Recorder& r, platform::Window&, platform::GLView&)
	{
		ASSERT_EQ(6u, r.touches.size());
		const platform::Touch& first = r.touches[0];
		EXPECT_EQ(platform::Touch::BEGAN, first.phase);
		EXPECT_FLOAT_EQ(0.25f, first.x);
		EXPECT_FLOAT_EQ(0.25f, first.y);
		EXPECT_EQ(platform::Touch::MOVED, r.touches[1].phase);
		EXPECT_EQ(first.identity, r.touches[1].identity);
		EXPECT_NE(r.touches[2].identity, r.touches[3].identity);
		// Both fingers end in 0x23456789, so a token cut from the finger's low 32 bits would be
		// the same for the two. The tokens must differ even when a receiver keeps only 32 bits.
		EXPECT_NE(uint32_t(r.touches[2].identity), uint32_t(r.touches[3].identity));
		EXPECT_NE(first.identity, r.touches[2].identity);
		EXPECT_EQ(platform::Touch::ENDED, r.touches[4].phase);
		EXPECT_EQ(first.identity, r.touches[4].identity);
		EXPECT_NE(first.identity, r.touches[5].identity) << "a new touch of the same finger";
		EXPECT_FLOAT_EQ(0.f, r.touches[5].y);
	});
}

TEST(SdlInput, CursorIsTheArrowOnlyInTheBottomRightCornerWhenWindowed)
{
	struct CursorRecorder : platform::ViewListener
	{
		std::vector<int> shown;
		// Asks for the cursor's state during the event, so the view has to set it before it calls
		// the listener.
		void mouseMoved(const platform::MouseEvent&) override {shown.push_back(SDL_ShowCursor(SDL_QUERY));}
	} r;
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> window;
	std::unique_ptr<platform::GLView> view;
	const int status = sdltest::runWith(p, d, [&]
	{
		window = p.createWindow(platform::Rect(0, 0, 400, 300), platform::Window::TITLED, "cursor", platform::PixelFormat());
		view = window->createGLView(nullptr);
		view->setListener(&r);
		window->setAcceptsMouseMovedEvents(true);
		view->setFullScreenCursor(false);
		const Uint32 id = platform::SdlPlatform::windowID(*window);
		// In a 400 by 300 window the corner begins at 385,285, so it is 15 wide and high. These
		// two points are its far and near ends; 384,299 misses it by one column and 399,284 by one
		// row.
		sdltest::pushMotion(id, 399, 299, 0, 0);
		sdltest::pushMotion(id, 385, 285, 0, 0);
		sdltest::pushMotion(id, 384, 299, 0, 0);
		sdltest::pushMotion(id, 399, 284, 0, 0);
		sdltest::pushMotion(id, 390, 290, 0, 0);
		sdltest::pushMotion(id, 10, 10, 0, 0);
		// The change of mode waits for the six motions above; made at once, it would apply to them
		// as well.
		p.post([&, id]
		{
			view->setFullScreenCursor(true);
			sdltest::pushMotion(id, 399, 299, 0, 0);
			// Posted again so that the last motion is handled before the loop ends.
			p.post([&] {p.terminate(0);});
		});
	});
	EXPECT_EQ(0, status);
	// The first six follow the windowed points in order. The last is 399,299 again, the corner
	// that showed the arrow, now hidden because the full screen cursor is on.
	const std::vector<int> want = {SDL_ENABLE, SDL_ENABLE, SDL_DISABLE, SDL_DISABLE, SDL_ENABLE, SDL_DISABLE, SDL_DISABLE};
	EXPECT_EQ(want, r.shown);
	view.reset();
	window.reset();
}

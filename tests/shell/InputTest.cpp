/*
 * Feeds key, mouse, wheel and touch events into the fake main view and checks which calls reach
 * the App. Events wait in the view's queue until a tick dispatches them, in order and ahead of
 * that frame's update. The fixture launches and activates the shell and runs one frame first, so a
 * test starts with an empty record. Most tests then fire events and compare the text of a whole
 * frame, so an extra, absent or misplaced call fails them.
 */
#include "ShellFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using framework::App;
using shelltest::ShellTest;

namespace
{

typedef std::vector<std::string> Texts;

class InputTest : public ShellTest
{
protected:
	void SetUp() override
	{
		ShellTest::SetUp();
		launchActive();
		// This tick uses up what the launch and activation queued; without it, the first frame of
		// a test would also list those calls.
		ASSERT_TRUE( tick() );
		app->clear();
	}

	/** The App's calls of one frame. */
	Texts frame()
	{
		// Calls recorded since the last frame, outside a tick, are dropped here, so the result
		// holds only what this tick dispatched.
		app->clear();
		EXPECT_TRUE( tick() );
		return app->texts();
	}
};

TEST(OpenGLViewKeys, CharactersMapToKeyCodes)
{
	struct Case
	{
		int				character;
		App::KeyType	key;
	};
	// Both letter cases give one key. The characters expected as KEY_NONE include the neighbours
	// of each mapped range: '@', '[', '`' and '{' around the letters, '/' and ':' around the
	// digits, 0xF710 just after F12, and 0xF72A in the gap between HOME and END.
	const Case cases[] = {
		{'a', App::KEY_A}, {'A', App::KEY_A}, {'z', App::KEY_Z}, {'Z', App::KEY_Z}, {'q', App::KEY_Q},
		{'0', App::KEY_0}, {'9', App::KEY_9},
		{13, App::KEY_RETURN}, {27, App::KEY_ESCAPE}, {32, App::KEY_SPACE},
		{0xF700, App::KEY_UP}, {0xF701, App::KEY_DOWN}, {0xF702, App::KEY_LEFT}, {0xF703, App::KEY_RIGHT},
		{0xF704, App::KEY_F1}, {0xF70F, App::KEY_F12}, {0xF710, App::KEY_NONE},
		{0xF727, App::KEY_INSERT}, {0xF728, App::KEY_DELETE}, {0xF729, App::KEY_HOME}, {0xF72A, App::KEY_NONE},
		{0xF72B, App::KEY_END}, {0xF72C, App::KEY_PAGEUP}, {0xF72D, App::KEY_PAGEDOWN}, {0xF730, App::KEY_PAUSE},
		{9, App::KEY_NONE}, {127, App::KEY_NONE}, {'-', App::KEY_NONE}, {'@', App::KEY_NONE}, {'[', App::KEY_NONE},
		{'`', App::KEY_NONE}, {'{', App::KEY_NONE}, {'/', App::KEY_NONE}, {':', App::KEY_NONE},
		{3, App::KEY_NONE}, {0xFFFD, App::KEY_NONE}, {0, App::KEY_NONE},
	};
	for (const Case& c : cases)
		EXPECT_EQ( c.key, OpenGLView::mapKey(c.character) ) << "character " << c.character;
	// These pin the numbers of the key codes, which the comparisons by name above would not notice
	// changing.
	EXPECT_EQ( 1, int(OpenGLView::mapKey('a')) );
	EXPECT_EQ( 60, int(OpenGLView::mapKey('0')) );
	EXPECT_EQ( 33, int(OpenGLView::mapKey(13)) );
	EXPECT_EQ( 41, int(OpenGLView::mapKey(0xF704)) );
	EXPECT_EQ( 27, int(OpenGLView::mapKey(0xF72D)) );
	EXPECT_EQ( 0, int(OpenGLView::mapKey('\t')) );
}

TEST_F(InputTest, HeldKeyGivesOneDownAndOneUpWhateverTheRepeats)
{
	platformtest::FakeGLView& v = *mainView();
	v.fireKeyDown( u"a" );
	v.fireKeyDown( u"a", true );
	v.fireKeyDown( u"a", true );
	EXPECT_EQ( (Texts{"keyDown(A)", "update(3)"}), frame() );
	v.fireKeyDown( u"a", true );
	// Two releases arrive, one flagged as a repeat, yet the frame may hold only one keyUp.
	v.fireKeyUp( u"a", true );
	v.fireKeyUp( u"a" );
	EXPECT_EQ( (Texts{"keyUp(A)", "update(3)"}), frame() );
	EXPECT_FALSE( app->isKeyDown(App::KEY_A) );
}

TEST_F(InputTest, PressAndReleaseOnlyOnAChangeOfTheKeyTable)
{
	platformtest::FakeGLView& v = *mainView();
	// B is not down yet, so this release gives nothing; likewise the second press below gives
	// nothing, though it is not flagged as a repeat.
	v.fireKeyUp( u"b" );
	v.fireKeyDown( u"b" );
	v.fireKeyDown( u"b" );
	v.fireKeyUp( u"b", true, true );
	v.fireKeyUp( u"b" );
	EXPECT_EQ( (Texts{"keyDown(B)", "keyUp(B)", "update(3)"}), frame() );
}

TEST_F(InputTest, CommandChordIsDroppedAndCommandReleasesEveryHeldKey)
{
	platformtest::FakeGLView& v = *mainView();
	v.fireKeyDown( u"w" );
	v.fireKeyDown( u"\xF700" );
	v.fireMouseDown( 5, 6 );
	v.fireKeyDown( u"q", false, true );
	v.fireFlagsChanged( false );
	EXPECT_EQ( (Texts{"keyDown(W)", "keyDown(UP)", "mouseMove(5, 6)", "keyDown(LBUTTON)", "update(3)"}), frame() );
	// The mouse button is held in the same table as the keys, so it is released along with W and
	// UP.
	v.fireFlagsChanged( true );
	EXPECT_EQ( (Texts{"keyUp(W)", "keyUp(UP)", "keyUp(LBUTTON)", "update(3)"}), frame() );
	for (int code = 0; code < App::KEY_COUNT; ++code)
		EXPECT_FALSE( app->isKeyDown(App::KeyType(code)) );
}

TEST_F(InputTest, UnmappedKeyIsNoneAndOtherCharacterCountsAreDropped)
{
	platformtest::FakeGLView& v = *mainView();
	// An unmapped character still goes through as KEY_NONE, while a string of two characters or
	// none gives no call at all.
	v.fireKeyDown( u"\t" );
	v.fireKeyDown( u"ab" );
	v.fireKeyDown( u"" );
	v.fireKeyUp( u"ab" );
	v.fireKeyUp( u"" );
	v.fireKeyUp( u"\t" );
	EXPECT_EQ( (Texts{"keyDown(NONE)", "keyUp(NONE)", "update(3)"}), frame() );
}

TEST_F(InputTest, WheelGivesPlusOrMinusOneAndIgnoresHorizontalScrolls)
{
	platformtest::FakeGLView& v = *mainView();
	// Only the sign counts: -0.25 gives -1 and 3 gives 1, while 0, a scroll with no vertical part,
	// gives no call.
	v.fireScrollWheel( 0.f );
	v.fireScrollWheel( -0.25f );
	v.fireScrollWheel( 3.f );
	EXPECT_EQ( (Texts{"mouseWheel(-1)", "mouseWheel(1)", "update(3)"}), frame() );
}

TEST_F(InputTest, ClickMovesThePointerFirstAndASecondPressOnlyMoves)
{
	platformtest::FakeGLView& v = *mainView();
	v.fireMouseDown( 10, 20 );
	// LBUTTON is already down, so only the move gets through; the second release below is cut to
	// its move in the same way.
	v.fireMouseDown( 11, 21 );
	v.fireMouseDragged( 12, 22 );
	v.fireMouseUp( 13, 23 );
	v.fireMouseUp( 14, 24 );
	EXPECT_EQ( (Texts{"mouseMove(10, 20)", "keyDown(LBUTTON)", "mouseMove(11, 21)", "mouseMove(12, 22)",
		"mouseMove(13, 23)", "keyUp(LBUTTON)", "mouseMove(14, 24)", "update(3)"}), frame() );
	// Moves arrive while the window accepts them (the launch turns that on).
	v.fireMouseMoved( 30, 40 );
	EXPECT_EQ( (Texts{"mouseMove(30, 40)", "update(3)"}), frame() );
}

TEST_F(InputTest, CapturedMouseGivesDeltas)
{
	ASSERT_TRUE( delegate->getOSInterface()->captureMouse(true) );
	platformtest::FakeGLView& v = *mainView();
	// While captured, the position (100, 100) is ignored and the last two arguments are reported;
	// the press below has no delta and so reports (0, 0).
	v.fireMouseDragged( 100, 100, 5, -3 );
	v.fireMouseDown( 100, 100 );
	EXPECT_EQ( (Texts{"mouseMove(5, -3)", "mouseMove(0, 0)", "keyDown(LBUTTON)", "update(3)"}), frame() );
	// A restart queues no pointer position while captured.
	platform.fireWillResignActive();
	platform.fireDidBecomeActive();
	EXPECT_EQ( 0, delegate->mainView()->queuedEvents() );
}

TEST_F(InputTest, PositionsGoThroughTheOrientationTransform)
{
	context->m_orientation = gr::Context::ORIENTATION_90;
	platformtest::FakeGLView& v = *mainView();
	v.fireMouseDragged( 10, 20 );
	// Touch y runs from 0 at the bottom to 1 at the top, so (0, 1) is first the point (0, 0),
	// which the rotation turns into (0, 1024 - 0).
	v.fireTouch( platform::Touch::BEGAN, 0.f, 1.f, 9 );
	v.fireScrollWheel( 1.f );
	// 90 degrees: x' = y, y' = height() - x, height() being the logical 1024.
	EXPECT_EQ( (Texts{"mouseMove(20, 1014)", "touchBegan(9, 0, 1024)", "mouseWheel(1)", "update(3)"}), frame() );
}

TEST_F(InputTest, TwoFingersLandingAtOnceAreBothListedAfterTheFrame)
{
	platformtest::FakeGLView& v = *mainView();
	// Where pointers have 64 bits this id does not fit in 32; the App gets its low half, 5. The
	// mask keeps the constant in range where they have 32.
	const uintptr_t first = uintptr_t(0x100000005ull & uintptr_t(-1));
	v.fireTouch( platform::Touch::BEGAN, 0.5f, 0.25f, first );
	v.fireTouch( platform::Touch::BEGAN, 0.f, 1.f, 7 );
	// y from the top: 819 - int(0.25 * 819).
	const Texts calls = frame();
	ASSERT_EQ( 3u, calls.size() );
	const int32_t cut = int32_t(uint32_t(first));
	EXPECT_EQ( "touchBegan(" + std::to_string(cut) + ", 512, 615)", calls[0] );
	EXPECT_EQ( "touchBegan(7, 0, 0)", calls[1] );
	// Both fingers must still be listed once the frame is over, as the App may read the list
	// instead of handling the callbacks.
	ASSERT_EQ( 2, app->touches().size() );
	EXPECT_EQ( framework::TouchEvent(cut, 512, 615), app->touches()[0] );

	v.fireTouch( platform::Touch::MOVED, 1.f, 0.f, 7 );
	v.fireTouch( platform::Touch::ENDED, 0.5f, 0.25f, first );
	// A cancelled touch reaches the App as touchEnded, so it leaves the list like a lifted finger.
	v.fireTouch( platform::Touch::CANCELLED, 1.f, 0.f, 7 );
	EXPECT_EQ( (Texts{"touchMoved(7, 1024, 819)", "touchEnded(" + std::to_string(cut) + ", 512, 615)",
		"touchEnded(7, 1024, 819)", "update(3)"}), frame() );
	EXPECT_EQ( 0, app->touches().size() );
}

TEST_F(InputTest, TouchOutsideTheDeviceIsKeptOnIt)
{
	// Fractions are limited to 0..1 before scaling: x -3 becomes 0 and 7 becomes 1, giving 1024,
	// the full width. A y that is not a number counts as 0, giving 819.
	mainView()->fireTouch( platform::Touch::BEGAN, -3.f, std::nanf(""), 1 );
	mainView()->fireTouch( platform::Touch::BEGAN, 7.f, 2.f, 2 );
	EXPECT_EQ( (Texts{"touchBegan(1, 0, 819)", "touchBegan(2, 1024, 0)", "update(3)"}), frame() );
}

TEST_F(InputTest, EventsWaitWhileTheLoopIsStoppedAndKeepTheirOrder)
{
	platform.fireWillResignActive();
	platformtest::FakeGLView& v = *mainView();
	v.fireKeyDown( u"1" );
	v.fireKeyUp( u"1" );
	v.fireKeyDown( u"2" );
	EXPECT_FALSE( tick() );
	EXPECT_EQ( 3, delegate->mainView()->queuedEvents() );
	// Activation queues the pointer's position behind the three waiting keys, hence the
	// mouseMove(7, 8) at the end.
	mainView()->setPointerLocation( platform::Point(7, 8) );
	platform.fireDidBecomeActive();
	app->clear();
	ASSERT_TRUE( tickOnThread() );
	EXPECT_EQ( (Texts{"keyDown(1)", "keyUp(1)", "keyDown(2)", "mouseMove(7, 8)", "update(3)"}), app->texts() );
	// Dispatched on the frame thread.
	for (const frameworktest::FakeApp::Call& c : app->calls())
		EXPECT_NE( std::this_thread::get_id(), c.thread ) << c.text;
}

TEST_F(InputTest, EventQueuedByADispatchedCallbackWaitsForTheNextFrame)
{
	// The callback restarts the loop in the middle of dispatch. The activate calls come at once,
	// between S and T, but the pointer move it queues must wait, or a callback that queues events
	// could keep a frame from ending.
	app->onCall = [this]( const std::string& t )
	{
		if (t == "keyDown(S)")
			delegate->getOSInterface()->startUpdate();
	};
	mainView()->setPointerLocation( platform::Point(3, 4) );
	mainView()->fireKeyDown( u"s" );
	mainView()->fireKeyDown( u"t" );
	EXPECT_EQ( (Texts{"keyDown(S)", "activate(true)", "activateAudio(true)", "keyDown(T)", "update(3)"}), frame() );
	EXPECT_EQ( 1, delegate->mainView()->queuedEvents() );
	app->onCall = nullptr;
	EXPECT_EQ( (Texts{"mouseMove(3, 4)", "update(3)"}), frame() );
}

TEST_F(InputTest, ActivationClearsTheKeyTable)
{
	mainView()->fireKeyDown( u"x" );
	frame();
	EXPECT_TRUE( app->isKeyDown(App::KEY_X) );
	platform.fireWillResignActive();
	EXPECT_FALSE( app->isKeyDown(App::KEY_X) );
	// A release after that gives no keyUp.
	mainView()->fireKeyUp( u"x" );
	platform.fireDidBecomeActive();
	// The activation's pointer move is in this frame too, so only the keyUp calls are counted.
	const Texts calls = frame();
	EXPECT_EQ( 0, int(std::count(calls.begin(), calls.end(), "keyUp(X)")) );
}

} // namespace

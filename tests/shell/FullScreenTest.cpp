/*
 * Checks how the shell's delegate takes the game to full screen and back, on a platform that
 * records its calls as texts. The first fixture leaves the platform's own full screen on, where
 * window1 itself is toggled. The second switches it off, so the delegate opens a borderless
 * window2 whose view shares view1's context. Each test launches, activates where it needs to, asks
 * for a change through the delegate or its OSInterface, and runs the posted work where the change
 * depends on it. It then compares recorded calls, the texts the app received and the context's
 * size.
 */
#include "ShellFixture.h"

#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_State.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using framework::App;
using shelltest::ShellTest;

namespace
{

// In the checks, Texts{...} stands in parentheses because the macro would otherwise split its list
// at the commas.
typedef std::vector<std::string> Texts;

/** The system's own full screen (the platform's windows offer it). */
class SystemFullScreenTest : public ShellTest
{
protected:
	/** The context's size as the App saw it at each resolutionChanged. */
	std::vector<std::string> sizes;

	// Hooks into the app, so it has to come after the launch. The context is read inside the
	// callback, which catches a size that was still the old one when the app was told, even if it
	// was right later.
	void watchSizes()
	{
		app->onCall = [this]( const std::string& t )
		{
			if (t == "resolutionChanged")
				sizes.push_back( std::to_string(context->width()) + "x" + std::to_string(context->height()) );
		};
	}
};

// The configured wish is held back at launch and carried out by the first activation, with one
// size change for the app.
TEST_F(SystemFullScreenTest, ConfiguredFullScreenWaitsForTheFirstActivation)
{
	// Hooks are set before the launch, which is what runs them.
	frameworktest::TestHooks::configure = []( App::Configuration& config, framework::OSInterface& )
	{
		config.fullscreen = true;
	};
	launch();
	EXPECT_FALSE( platform.calls().contains("window1.toggleFullScreen") );
	EXPECT_FALSE( delegate->isInFullscreen() );
	platform.fireDidBecomeActive();
	EXPECT_TRUE( platform.calls().contains("window1.toggleFullScreen") );
	EXPECT_TRUE( delegate->isInFullscreen() );
	// The watch starts after the toggle and before the posted work, so the 1280x1024 it records
	// shows that the app hears of the new size from the posted work.
	watchSizes();
	platform.runPosted();
	EXPECT_EQ( (Texts{"1280x1024"}), sizes );
	EXPECT_EQ( 1280, context->width() );
	EXPECT_TRUE( link()->isRunning() );
}

// A request made before the first activation is only remembered, and the last one counts: goWindow
// after goFullScreen leaves nothing for the activation to do.
TEST_F(SystemFullScreenTest, RequestBeforeTheFirstActivationIsPendingAndCanBeCancelled)
{
	launch();
	delegate->goFullScreen( true );
	EXPECT_FALSE( platform.calls().contains("window1.toggleFullScreen") );
	delegate->goWindow( true );
	platform.fireDidBecomeActive();
	platform.runPosted();
	EXPECT_FALSE( platform.calls().contains("window1.toggleFullScreen") );
	EXPECT_FALSE( delegate->isInFullscreen() );

	// The game's request from configure is pending the same way.
	TearDown();
	// Ending and starting the fixture by hand gives a second, fresh launch within one test.
	SetUp();
	frameworktest::TestHooks::configure = []( App::Configuration&, framework::OSInterface& os ) {os.setFullscreen( true );};
	launch();
	// Running the posted work first shows that the request waits for the activation and not merely
	// for the next posted work.
	platform.runPosted();
	EXPECT_FALSE( delegate->isInFullscreen() );
	platform.fireDidBecomeActive();
	EXPECT_TRUE( delegate->isInFullscreen() );
}

// Both toggles come before any posted work runs, so the second meets a change whose posted part is
// still waiting. The count of 2 shows that it is carried out and not swallowed.
TEST_F(SystemFullScreenTest, ToggleTwiceReturnsToTheWindow)
{
	launchActive();
	const platform::Size windowed = mainWindow()->contentSizeUnrecorded();
	delegate->toggleFullScreenAction();
	delegate->toggleFullScreenAction();
	platform.runPosted();
	EXPECT_FALSE( delegate->isInFullscreen() );
	EXPECT_FALSE( mainWindow()->isInFullScreen() );
	EXPECT_EQ( windowed, mainWindow()->contentSizeUnrecorded() );
	EXPECT_EQ( windowed.width, context->width() );
	EXPECT_EQ( windowed.height, context->height() );
	EXPECT_EQ( 2, platform.calls().count("window1.toggleFullScreen") );
	EXPECT_TRUE( link()->isRunning() );
}

TEST_F(SystemFullScreenTest, TheGameSeesThePointerInTheNewGeometryWithoutAMovement)
{
	// The pointer stays put on the screen while the view changes under it:
	// the game's cursor (and its aim) takes the pointer's place in the new
	// geometry at the next frame, not at the pointer's next movement. So
	// after any change of the window's geometry, a move too, which changes
	// no size.
	launchActive();
	ASSERT_TRUE( tick() );
	enum Change {TOGGLE, RESIZE, MOVE};
	// The steps build on each other: the second toggle leaves the full screen that the first
	// entered, and full is the state after the step. The pointer 228, 202 is 100, 100 moved by
	// 128, 102, half of what 1280x1024 has over 1024x819 (256 and 205, rounded down).
	const struct
	{
		const char* name;
		Change change;
		bool full;
		platform::Point pointer;
	} steps[] = {
		{"into full screen", TOGGLE, true, platform::Point(228, 202)},
		{"back to the window", TOGGLE, false, platform::Point(100, 100)},
		{"resized", RESIZE, false, platform::Point(50, 60)},
		{"moved", MOVE, false, platform::Point(10, 20)},
	};
	for (const auto& step : steps)
	{
		// Where the platform has the pointer once the window changed.
		mainView()->setPointerLocation( step.pointer );
		if (step.change == TOGGLE)
			delegate->toggleFullScreenAction();
		else if (step.change == RESIZE)
			mainWindow()->resizeByUser( platform::Size(900, 700) );
		else
			mainWindow()->moveByUser( platform::Point(300, 200) );
		platform.runPosted();
		ASSERT_EQ( step.full, delegate->isInFullscreen() ) << step.name;
		// Drops what the change itself told the app. The exact list below then holds one frame's
		// texts only, with the mouseMove ahead of the update that uses it.
		app->clear();
		ASSERT_TRUE( tick() );
		EXPECT_EQ( (Texts{"mouseMove(" + std::to_string(step.pointer.x) + ", " + std::to_string(step.pointer.y) + ")",
			"update(3)"}), app->texts() ) << step.name;
	}
}

// In this mode the action only matters when leaving full screen. With the separate window the same
// call does resize a windowed game.
TEST_F(SystemFullScreenTest, GoWindowed1024WhileWindowedDoesNothing)
{
	launchActive();
	platform.calls().clear();
	app->clear();
	delegate->goWindowed1024();
	EXPECT_TRUE( platform.calls().texts().empty() );
	EXPECT_EQ( Texts{}, app->texts() );
}

TEST_F(SystemFullScreenTest, SetFullscreenFromAFrameGoesThereAndBack)
{
	launchActive();
	watchSizes();
	bool fullscreen = true;
	int asked = 0;
	// The captures are by reference, so the second half of the test can turn the request round
	// without a new callback. The counter lets one frame ask once, since a repeated request would
	// blur the recorded sizes.
	app->onUpdate = [&]( float, gr::Context*, int caller )
	{
		if (caller == 3 && asked == 0)
		{
			++asked;
			delegate->getOSInterface()->setFullscreen( fullscreen );
		}
	};
	// The frame runs on another thread and the posted work on the test's own, which is why the
	// results are checked only after runPosted.
	ASSERT_TRUE( tickOnThread() );
	platform.runPosted();
	EXPECT_EQ( (Texts{"1280x1024"}), sizes );
	EXPECT_TRUE( delegate->getOSInterface()->isFullscreen() );

	// Clearing the sizes leaves the way back on its own in the list, and asked at 0 arms the
	// callback again.
	sizes.clear();
	fullscreen = false;
	asked = 0;
	ASSERT_TRUE( tickOnThread() );
	platform.runPosted();
	// Only the size the window has once it left, not the full screen's again.
	EXPECT_EQ( (Texts{"1024x819"}), sizes );
	EXPECT_FALSE( delegate->getOSInterface()->isFullscreen() );
	EXPECT_TRUE( link()->isRunning() );
}

// Leaving first gives the window its old size, and only then is the requested one applied. For
// goWindowed1024 the app sees 1024x819 and then 1024x768.
TEST_F(SystemFullScreenTest, GoWindowedWithASizeAppliesItAfterLeaving)
{
	struct Case
	{
		const char*		name;
		void (AppDelegate::*action)();
		platform::Size	size;
		Texts			sizes;
	};
	// The window's size before the full screen, then the one asked for.
	const Case cases[] = {
		{"goWindowed1024", &AppDelegate::goWindowed1024, platform::Size(1024, 768), {"1024x819", "1024x768"}},
		{"goWindowed1280", &AppDelegate::goWindowed1280, platform::Size(1280, 1024), {"1024x819", "1280x1024"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		// The fixture has already been set up, by GoogleTest or by the previous round, so it is
		// torn down before each new start.
		TearDown();
		SetUp();
		launchActive();
		delegate->goFullScreen( true );
		platform.runPosted();
		ASSERT_TRUE( mainWindow()->isInFullScreen() );
		// The list belongs to the fixture object and outlives the relaunch, so the previous
		// round's sizes would still be in it.
		sizes.clear();
		watchSizes();
		(delegate.get()->*c.action)();
		platform.runPosted();
		EXPECT_EQ( c.sizes, sizes );
		EXPECT_FALSE( delegate->isInFullscreen() );
		EXPECT_EQ( c.size, mainWindow()->contentSizeUnrecorded() );
		EXPECT_EQ( c.size.width, context->width() );
		EXPECT_EQ( c.size.height, context->height() );
		delegate.reset();
	}
}

// No posted work is run here: the delegate and the context have to follow the window's own report
// at once.
TEST_F(SystemFullScreenTest, WindowManagersOwnChangeIsFollowed)
{
	launchActive();
	mainWindow()->fullScreenByWindowManager( true );
	EXPECT_TRUE( delegate->isInFullscreen() );
	EXPECT_EQ( 1280, context->width() );
	mainWindow()->fullScreenByWindowManager( false );
	EXPECT_FALSE( delegate->isInFullscreen() );
	EXPECT_EQ( 1024, context->width() );
}

/** The separate borderless window (the platform's windows refuse the system mode). */
class SeparateFullScreenTest : public ShellTest
{
protected:
	// The mode is chosen after the base has set up the platform and before any launch, which
	// happens in the tests themselves.
	void SetUp() override
	{
		ShellTest::SetUp();
		platform.setSystemFullScreen( false );
	}

	// Counts from 0, while the recorded names count from 1: window( 1 ) is the "window2" of the
	// call lists.
	platformtest::FakeWindow* fullWindow() const	{return platform.window( 1 );}
	// Null while there is no second window, so callbacks may ask at any moment of a switch.
	platformtest::FakeGLView* fullView() const		{return fullWindow() ? fullWindow()->view() : nullptr;}
};

TEST_F(SeparateFullScreenTest, LaunchShowsTheWindowWithoutStartingFramesOrTouchingTheStateCache)
{
	// A marker value: if the launch reset the state cache, the 7 would be gone at the check below.
	gr::GL_State::sm_current.m_lineWidth = 7.f;
	frameworktest::TestHooks::configure = []( App::Configuration& config, framework::OSInterface& )
	{
		// Not consulted in this mode.
		config.fullscreen = true;
	};
	launch();
	EXPECT_FALSE( delegate->usesSystemFullScreen() );
	const Texts calls = callsAfter( "init" );
	EXPECT_EQ( (Texts{"window1.setMinContentSize 800x600", "view1.makeCurrent", "view1.update",
		"context.reset 1024,819", "window1.showAsKey", "window1.setAcceptsMouseMovedEvents 1"}), calls );
	EXPECT_EQ( (Texts{"resolutionChanged"}), app->texts() );
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_EQ( 7.f, gr::GL_State::sm_current.m_lineWidth );
	platform.fireDidBecomeActive();
	EXPECT_FALSE( delegate->isInFullscreen() );
	EXPECT_EQ( 1u, platform.windows().size() );
	// The cache is static and would carry the 7 into the next test.
	gr::GL_State::reset();
}

// Follows one round trip call by call. The state cache is marked 3 in the window and 9 in full
// screen. Entering starts from the default, and leaving brings back the 3 and discards the 9.
TEST_F(SeparateFullScreenTest, ThereAndBackOnASecondViewSharingTheContext)
{
	launchActive();
	gr::GL_State::sm_current.m_lineWidth = 3.f;
	platform.calls().clear();
	app->clear();
	std::vector<bool> fullViewLocked;
	// Notes whether the full-screen view is current on the calling thread when the app hears of
	// the new size, as the app may use the context there.
	app->onCall = [&]( const std::string& t )
	{
		if (t == "resolutionChanged")
			fullViewLocked.push_back( fullView() && fullView()->isCurrentOnCaller() );
	};
	delegate->getOSInterface()->setFullscreen( true );
	platform.runPosted();
	ASSERT_TRUE( delegate->isInFullscreen() );
	// The order matters: link1 stops before anything is built and link2 starts last, so no frame
	// comes from a link in the middle of the switch. The old window goes only after the new view
	// is attached.
	EXPECT_EQ( (Texts{
		"link1.stop",
		"screenFrame",
		"createWindow 0,0 1280x1024 BORDERLESS ",
		"window2.setHidesOnDeactivate 1",
		"window2.createGLView share=view1",
		"view2.makeCurrent",
		"view2.setSwapInterval 1",
		"createDisplayLink",
		"view2.setListener",
		"view2.setFullScreenCursor 1",
		"view2.makeCurrent",
		"view2.update",
		"view2.attachFullScreen",
		"window1.orderOut",
		"context.reset 1280,1024",
		"window2.showAsKey",
		"window2.setAcceptsMouseMovedEvents 1",
		"window2.setAlwaysOnTop 1",
		"link2.start",
	}), callsAfter( "post" ) );
	EXPECT_EQ( (Texts{"activate(false)", "activateAudio(false)", "resolutionChanged", "activate(true)",
		"activateAudio(true)"}), app->texts() );
	EXPECT_EQ( std::vector<bool>{true}, fullViewLocked );
	// The new context starts from the default state cache.
	EXPECT_EQ( gr::GL_State().m_lineWidth, gr::GL_State::sm_current.m_lineWidth );
	EXPECT_EQ( delegate->fullScreenViewNow(), delegate->currentView() );
	EXPECT_EQ( fullWindow(), delegate->getCurrentWindow() );
	// One lock serves both views, so code holding it is kept apart from frames of either.
	EXPECT_EQ( delegate->mainView()->updateLock(), delegate->fullScreenViewNow()->updateLock() );
	EXPECT_TRUE( fullView()->fullScreenCursor() );
	EXPECT_TRUE( fullWindow()->alwaysOnTop() );

	// Frames now come from the full-screen view's link and show on it.
	app->onUpdate = []( float, gr::Context*, int ) {::present();};
	// Link 0 belongs to the main view and is stopped, so it gives no frame. Link 1 is the
	// full-screen view's.
	EXPECT_FALSE( tick(0) );
	ASSERT_TRUE( tickOnThread(1) );
	EXPECT_EQ( 1, fullView()->flushCount() );
	gr::GL_State::sm_current.m_lineWidth = 9.f;

	platform.calls().clear();
	app->clear();
	delegate->getOSInterface()->setFullscreen( false );
	platform.runPosted();
	EXPECT_FALSE( delegate->isInFullscreen() );
	// The way back: the link goes before its view and the view before its window, then view1 is
	// made current before the context is reset. Again the link starts last.
	EXPECT_EQ( (Texts{
		"link2.stop",
		"link2.destroy",
		"view2.setListener null",
		"view2.destroy",
		"window2.destroy",
		"view1.makeCurrent",
		"view1.update",
		"context.reset 1024,819",
		"window1.showAsKey",
		"window1.setAcceptsMouseMovedEvents 1",
		"link1.start",
	}), callsAfter( "post" ) );
	EXPECT_EQ( 3.f, gr::GL_State::sm_current.m_lineWidth );
	EXPECT_EQ( 1u, platform.windows().size() );
	EXPECT_EQ( delegate->mainView(), delegate->currentView() );
	EXPECT_TRUE( link()->isRunning() );
	gr::GL_State::reset();
}

TEST_F(SeparateFullScreenTest, FixedFunctionContextSavesAndRestoresItsOwnCache)
{
	// With the GL2 renderer failing, the launch falls back to the fixed-function context, which
	// has a state cache of its own.
	renderers[gr::Context::PLATFORM_GL2] = failing( "OpenGL 2.0 is not supported" );
	launchActive();
	ASSERT_EQ( gr::Context::PLATFORM_GL1, context->platform() );
	const float defaultWidth = gr::GL1_State::sm_defaults.m_lineWidth;
	// Different marks in the two caches show which one is switched. GL1's goes from 5 to the
	// default and back to 5, dropping the 2 set in between, while the other stays at 6.
	gr::GL1_State::sm_current.m_lineWidth = 5.f;
	gr::GL_State::sm_current.m_lineWidth = 6.f;
	// In this mode the delegate's own call switches before it returns, so no posted work is run,
	// unlike with setFullscreen.
	delegate->goFullScreen( true );
	EXPECT_EQ( defaultWidth, gr::GL1_State::sm_current.m_lineWidth );
	EXPECT_EQ( 6.f, gr::GL_State::sm_current.m_lineWidth );
	gr::GL1_State::sm_current.m_lineWidth = 2.f;
	delegate->goWindow( true );
	EXPECT_EQ( 5.f, gr::GL1_State::sm_current.m_lineWidth );
	EXPECT_EQ( 6.f, gr::GL_State::sm_current.m_lineWidth );
	gr::GL1_State::sm_current = gr::GL1_State::sm_defaults;
	gr::GL_State::reset();
}

// A repeated request must not open a third window or disturb the app, hence the exact empty lists.
TEST_F(SeparateFullScreenTest, SecondRequestWhileInFullScreenChangesNothing)
{
	launchActive();
	delegate->goFullScreen( true );
	const size_t windows = platform.windows().size();
	platform.calls().clear();
	app->clear();
	delegate->goFullScreen( true );
	EXPECT_EQ( windows, platform.windows().size() );
	EXPECT_TRUE( platform.calls().texts().empty() );
	EXPECT_EQ( Texts{}, app->texts() );
	// The toggle leaves.
	delegate->toggleFullScreen();
	EXPECT_FALSE( delegate->isInFullscreen() );
	EXPECT_EQ( 1u, platform.windows().size() );
}

// The window goes from 1024x819 to 1024x768 in place, with its loop still running and no change of
// state cache.
TEST_F(SeparateFullScreenTest, GoWindowed1024WhileWindowedResizesAndLeavesTheLoop)
{
	launchActive();
	gr::GL_State::sm_current.m_lineWidth = 4.f;
	app->clear();
	delegate->goWindowed1024();
	EXPECT_EQ( platform::Size(1024, 768), mainWindow()->contentSizeUnrecorded() );
	EXPECT_EQ( 1024, context->width() );
	EXPECT_EQ( 768, context->height() );
	EXPECT_TRUE( link()->isRunning() );
	EXPECT_EQ( 0, app->count("activate") );
	// The cache of the running window is left alone.
	EXPECT_EQ( 4.f, gr::GL_State::sm_current.m_lineWidth );
	gr::GL_State::reset();
}

// The context is 1280x1024 before and after, since the screen has that size too. The flag and the
// main window's size are what show the switch.
TEST_F(SeparateFullScreenTest, GoWindowed1280FromFullScreen)
{
	launchActive();
	delegate->goFullScreen( true );
	delegate->goWindowed1280();
	EXPECT_FALSE( delegate->isInFullscreen() );
	EXPECT_EQ( platform::Size(1280, 1024), mainWindow()->contentSizeUnrecorded() );
	EXPECT_EQ( 1280, context->width() );
	EXPECT_EQ( 1024, context->height() );
	EXPECT_TRUE( link()->isRunning() );
	gr::GL_State::reset();
}

// A stop asked for by the game outlasts the change of views: neither the new link nor the old one
// is started by the switch.
TEST_F(SeparateFullScreenTest, GameStopIsKeptThroughTheSwitch)
{
	launchActive();
	delegate->getOSInterface()->stopUpdate();
	delegate->goFullScreen( true );
	EXPECT_FALSE( link(1)->isRunning() );
	delegate->goWindow( true );
	EXPECT_FALSE( link(0)->isRunning() );
	gr::GL_State::reset();
}

// The first activation finds the screen unchanged and must leave the frame alone; the second finds
// it grown to 1600x1200 and has to adapt before frames resume.
TEST_F(SeparateFullScreenTest, ActivationResizesTheWindowAndContextWhenTheScreenChanged)
{
	launchActive();
	delegate->goFullScreen( true );
	platform.fireWillResignActive();
	platform.calls().clear();
	app->clear();
	platform.fireDidBecomeActive();
	EXPECT_FALSE( platform.calls().contains("window2.setFrame 0,0 1280x1024") );
	EXPECT_EQ( 0, app->count("resolutionChanged") );

	platform.fireWillResignActive();
	platform.setScreenFrame( platform::Rect(0, 0, 1600, 1200) );
	platform.calls().clear();
	app->clear();
	platform.fireDidBecomeActive();
	const Texts calls = platform.calls().texts();
	// Gives a text's place in the list, or the list's size when it is absent, so the first check
	// below makes sure the frame was really set before places are compared.
	const auto at = [&]( const std::string& t ) {return std::find( calls.begin(), calls.end(), t ) - calls.begin();};
	ASSERT_LT( at("window2.setFrame 0,0 1600x1200"), int(calls.size()) );
	EXPECT_LT( at("window2.setFrame 0,0 1600x1200"), at("view2.attachFullScreen") );
	EXPECT_LT( at("view2.attachFullScreen"), at("context.setNativeSize 1600,1200") );
	EXPECT_LT( at("context.setNativeSize 1600,1200"), at("link2.start") );
	EXPECT_EQ( 1600, context->width() );
	EXPECT_EQ( 1600, context->nativeWidth() );
	EXPECT_LE( 1, app->count("resolutionChanged") );
	EXPECT_TRUE( link(1)->isRunning() );
	gr::GL_State::reset();
}

// The app is destroyed while the full-screen view still exists and is current, and only then do
// both windows and links go.
TEST_F(SeparateFullScreenTest, TerminationInFullScreenTearsBothViewsDown)
{
	launchActive();
	delegate->goFullScreen( true );
	// Starts as false, so the check also fails if the app is never destroyed.
	bool fullLocked = false;
	app->onDestroy = [&] {fullLocked = fullView() && fullView()->isCurrentOnCaller();};
	platform.fireWillTerminate();
	EXPECT_TRUE( fullLocked );
	EXPECT_TRUE( platform.windows().empty() );
	EXPECT_TRUE( platform.displayLinks().empty() );
	EXPECT_EQ( nullptr, context );
	gr::GL_State::reset();
}

} // namespace

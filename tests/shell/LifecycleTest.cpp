/*
 * Drives the shell with fake platform events and checks when the frame loop runs, which calls the
 * App gets, and on which thread and under which locks they run. A test launches the shell, fires
 * events or ticks frames, then compares the link's state with what the App and the platform
 * recorded. A tick returns false while the link is stopped, and time moves only when a test
 * changes now before it. Work meant for the main thread waits until runPosted(), so what is
 * expected before and after that call differs. Table tests rebuild the fixture for each case,
 * since the recorded calls and the stop states would otherwise carry over.
 */
#include "ShellFixture.h"

#include <lang/Exception.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using framework::App;
using shelltest::ShellTest;

namespace
{

typedef std::vector<std::string> Texts;

class LifecycleTest : public ShellTest
{
protected:
	// Goes through delegate at each call, so it must not be used after delegate.reset().
	framework::ShellOSInterface* os() const	{return delegate->getOSInterface();}
};

TEST_F(LifecycleTest, FirstActivationStartsTheFrameLoopAndTellsTheApp)
{
	launch();
	// Placed before the activation, so that the pointer position queued by the start is a known
	// one: it comes out as mouseMove(40, 30) in the first frame, ahead of update(3).
	mainView()->setPointerLocation( platform::Point(40, 30) );
	EXPECT_EQ( Texts{}, app->texts() );
	platform.fireDidBecomeActive();
	EXPECT_TRUE( link()->isRunning() );
	EXPECT_EQ( (Texts{"activate(true)", "activateAudio(true)"}), app->texts() );
	// The App calls ran under the update and context locks.
	ASSERT_TRUE( tickOnThread() );
	EXPECT_EQ( (Texts{"activate(true)", "activateAudio(true)", "mouseMove(40, 30)", "update(3)"}), app->texts() );
	// Entry 0 is activate(true), called on the test's own thread; entry 3 is update(3), called on
	// the thread of the tick. The indices rely on the exact list checked above.
	EXPECT_NE( app->calls()[0].thread, app->calls()[3].thread );
	EXPECT_EQ( 0, app->overlaps() );
}

TEST_F(LifecycleTest, ResignAndMiniaturiseStopAndDoNotStack)
{
	launchActive();
	app->clear();
	platform.fireWillResignActive();
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_EQ( (Texts{"activate(false)", "activateAudio(false)"}), app->texts() );
	EXPECT_FALSE( tick() );

	platform.fireDidBecomeActive();
	EXPECT_TRUE( link()->isRunning() );
	// From here the list is left to grow up to the full comparison below: two calls for
	// miniaturising, none for resigning, two more for deminiaturising.
	app->clear();
	mainWindow()->miniaturize();
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_EQ( 2u, app->texts().size() );
	// Resigning while miniaturised does nothing.
	platform.fireWillResignActive();
	EXPECT_EQ( 2u, app->texts().size() );
	// Deminiaturising starts the loop even when inactive.
	mainWindow()->deminiaturize();
	EXPECT_TRUE( link()->isRunning() );
	EXPECT_EQ( (Texts{"activate(false)", "activateAudio(false)", "activate(true)", "activateAudio(true)"}), app->texts() );
	// Activation while miniaturised does not start it.
	mainWindow()->miniaturize();
	platform.fireDidBecomeActive();
	EXPECT_FALSE( link()->isRunning() );
}

// A stop by the game is a state of its own, apart from activation and miniaturising: while it is
// set, events that would otherwise restart the loop neither do so nor reach the App.
TEST_F(LifecycleTest, GameStopIsKeptAcrossActivationAndWindowEvents)
{
	launchActive();
	os()->stopUpdate();
	EXPECT_TRUE( os()->userDisabledUpdate() );
	EXPECT_FALSE( link()->isRunning() );
	// Cleared after the stop, so the empty list below speaks for the four window and activation
	// events alone.
	app->clear();
	platform.fireWillResignActive();
	platform.fireDidBecomeActive();
	mainWindow()->miniaturize();
	mainWindow()->deminiaturize();
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_EQ( Texts{}, app->texts() );
	// Only the game's start ends it.
	os()->startUpdate();
	EXPECT_FALSE( os()->userDisabledUpdate() );
	EXPECT_TRUE( link()->isRunning() );
	EXPECT_EQ( (Texts{"activate(true)", "activateAudio(true)"}), app->texts() );
}

TEST_F(LifecycleTest, TerminationStopsTheLoopUnlessTheGameOrTheWindowDid)
{
	struct Case
	{
		const char*	name;
		bool		gameStopped;
		bool		miniaturised;
		// How many activate(false) calls the termination itself makes. It is 0 where the loop was
		// already stopped, as the App must not be deactivated twice.
		int			deactivations;
	};
	const Case cases[] = {
		{"running", false, false, 1},
		{"game stopped", true, false, 0},
		{"miniaturised", false, true, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		// All cases run inside one test object, so the fixture is taken down and set up by hand to
		// give each case a new shell and App.
		TearDown();
		SetUp();
		launchActive();
		if (c.gameStopped)
			os()->stopUpdate();
		if (c.miniaturised)
			mainWindow()->miniaturize();
		std::vector<std::string> seen;
		frameworktest::FakeApp* a = app;
		// Texts go to a local vector because the App is destroyed during the termination and its
		// own record with it. The lambda holds seen by reference, so seen has to outlive the App.
		a->onCall = [&seen]( const std::string& t ) {seen.push_back( t );};
		platform.fireWillTerminate();
		EXPECT_EQ( c.deactivations, int(std::count(seen.begin(), seen.end(), "activate(false)")) );
		EXPECT_EQ( "~App", seen.back() );
		delegate.reset();
	}
}

// A step is the time since the previous tick, kept between 0 and 0.1 seconds.
TEST_F(LifecycleTest, TimeStepsComeFromTheClockClampedToATenthOfASecond)
{
	launchActive();
	struct Step
	{
		int64_t	micros;
		float	dt;
	};
	// The order matters. After 250000 the excess over 0.1 is dropped, or the next step would not
	// be 0. After -5000 the clock's base has to follow backwards: the last step of 1 microsecond
	// then gives 0.000001, whereas a base left at the earlier, higher time would still be 4999
	// ahead and give 0.
	const Step steps[] = {
		{16667, 0.016667f},
		{100000, 0.1f},
		{250000, 0.1f},
		{-5000, 0.f},
		{0, 0.f},
		{1, 0.000001f},
	};
	// Summed in float one step at a time, since EXPECT_EQ compares exactly and a total worked out
	// in one go could round differently.
	float time = context->time();
	for (const Step& s : steps)
	{
		SCOPED_TRACE( s.micros );
		now += s.micros;
		app->clear();
		ASSERT_TRUE( tick() );
		// An assertion that ends the test, as the next line reads element 0.
		ASSERT_EQ( 1u, app->dts().size() );
		EXPECT_EQ( s.dt, app->dts()[0] );
		time += s.dt;
		EXPECT_EQ( time, context->time() );
	}
	// Every tick calls update with the context and caller 3.
	gr::Context* seen = nullptr;
	int caller = 0;
	app->onUpdate = [&]( float, gr::Context* c, int who ) {seen = c; caller = who;};
	ASSERT_TRUE( tick() );
	EXPECT_EQ( context, seen );
	EXPECT_EQ( 3, caller );
}

// The skipped tick still uses up its 50000 microseconds: the next update gets 0.016667, not
// 0.066667.
TEST_F(LifecycleTest, ContextNotReadySkipsTheAppButStillAdvancesTheClock)
{
	launchActive();
	context->m_ready = false;
	now += 50000;
	ASSERT_TRUE( tick() );
	EXPECT_EQ( 0, app->count("update") );
	context->m_ready = true;
	now += 16667;
	ASSERT_TRUE( tick() );
	EXPECT_EQ( std::vector<float>{0.016667f}, app->dts() );
}

// The five seconds spent stopped must not count. If they did, the step would be 5.02 seconds cut
// to 0.1, instead of the expected 0.02.
TEST_F(LifecycleTest, FirstStepAfterARestartCountsFromTheRestart)
{
	launchActive();
	now += 16667;
	ASSERT_TRUE( tick() );
	platform.fireWillResignActive();
	now += 5000000;
	platform.fireDidBecomeActive();
	now += 20000;
	app->clear();
	ASSERT_TRUE( tick() );
	EXPECT_EQ( std::vector<float>{0.02f}, app->dts() );
}

TEST_F(LifecycleTest, SystemFullScreenAnimationGivesTimeStepZeroWhileContextTimeAdvances)
{
	launchActive();
	// The listener is called directly, which holds the shell between the "will" and "did" notices
	// for as long as the test needs.
	mainWindow()->listener()->windowWillEnterFullScreen( *mainWindow() );
	const float before = context->time();
	now += 16667;
	app->clear();
	ASSERT_TRUE( tick() );
	EXPECT_EQ( std::vector<float>{0.f}, app->dts() );
	EXPECT_EQ( before + 0.016667f, context->time() );
	mainWindow()->listener()->windowDidEnterFullScreen( *mainWindow() );
	now += 16667;
	app->clear();
	ASSERT_TRUE( tick() );
	// Only this frame's own time arrives: the time of the animation was used up by the context and
	// is not made up for afterwards.
	EXPECT_EQ( std::vector<float>{0.016667f}, app->dts() );
	EXPECT_TRUE( delegate->isInFullscreen() );
}

TEST_F(LifecycleTest, QuitTerminatesAfterTheFrameThatAskedReturns)
{
	launchActive();
	// Starts as true, so the test fails if onUpdate is never called.
	bool terminatedInside = true;
	app->onUpdate = [&]( float, gr::Context*, int )
	{
		app->quit( 5 );
		terminatedInside = platform.terminateRequested() || platform.postedCount() > 0;
	};
	ASSERT_TRUE( tickOnThread() );
	EXPECT_FALSE( terminatedInside );
	EXPECT_FALSE( platform.terminateRequested() );
	// Posted once, whatever frames follow before the main thread runs it.
	ASSERT_TRUE( tick() );
	// The request is posted after the frame returns, and a further frame adds no second one.
	EXPECT_EQ( 1, platform.postedCount() );
	platform.runPosted();
	EXPECT_TRUE( platform.terminateRequested() );
	// The 5 given to quit is not the exit status; a quit asked for by the game ends with 0.
	EXPECT_EQ( 0, platform.status() );
	EXPECT_EQ( 0, int(alerts().size()) );
}

TEST_F(LifecycleTest, FrameErrorStopsTheLoopAndShowsOneAlertOnMainWithoutLocks)
{
	launchActive();
	int thrown = 0;
	app->onUpdate = [&]( float, gr::Context*, int )
	{
		++thrown;
		lang::throwError( lang::Exception(lang::Format("script error at {0}", "line 3")) );
	};
	ASSERT_TRUE( tickOnThread() );
	EXPECT_EQ( 1, thrown );
	EXPECT_FALSE( link()->isRunning() );
	// The frame failed on another thread, so the alert is only posted so far and appears with
	// runPosted() below.
	EXPECT_TRUE( alerts().empty() );
	EXPECT_TRUE( delegate->hasFailed() );
	EXPECT_EQ( (Texts{"Exception from game: script error at line 3\n"}), debugLines() );
	// Nothing restarts the frames meanwhile.
	platform.fireWillResignActive();
	platform.fireDidBecomeActive();
	EXPECT_FALSE( link()->isRunning() );
	// Starts the link behind the delegate's back. The tick then does run, but thrown stays 1, so
	// the failed state itself keeps frames from the App, not just the stopped link.
	link()->start();
	EXPECT_TRUE( tick() );
	EXPECT_EQ( 1, thrown );

	EXPECT_EQ( 1, platform.runPosted() );
	const std::vector<shelltest::Alert> a = alerts();
	ASSERT_EQ( 1u, a.size() );
	EXPECT_EQ( "Error!", a[0].title );
	EXPECT_EQ( "script error at line 3", a[0].text );
	EXPECT_EQ( std::vector<std::string>{"Ok"}, a[0].buttons );
	EXPECT_TRUE( a[0].onMainThread );
	EXPECT_TRUE( a[0].updateLockFree );
	EXPECT_TRUE( a[0].contextLockFree );
	EXPECT_TRUE( platform.terminateRequested() );
	// Status 1 marks the end after an error, where a normal quit gives 0.
	EXPECT_EQ( 1, platform.status() );

	// Then the teardown, in order.
	platform.calls().clear();
	std::vector<std::string> order;
	// The App has to be destroyed while its context still exists, so both record their end in one
	// list.
	app->onDestroy = [&] {order.push_back( "deleteApp" );};
	context->m_onDestroy = [&]( testgr::FakeContext& ) {order.push_back( "context" );};
	platform.fireWillTerminate();
	EXPECT_EQ( (Texts{"deleteApp", "context"}), order );
	EXPECT_EQ( 1u, alerts().size() );
}

TEST_F(LifecycleTest, ErrorsOfDispatchAndOtherExceptionsAreHandledToo)
{
	struct Case
	{
		const char*	name;
		bool		inDispatch;
		bool		langException;
	};
	const Case cases[] = {
		{"dispatch, lang::Exception", true, true},
		{"dispatch, other", true, false},
		{"update, other", false, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		launchActive();
		platform.calls().clear();
		// Both kinds stop the loop and end with status 1, but only a lang::Exception brings an
		// alert with its message; anything else leaves just a fixed debug line.
		const auto raise = [&c]
		{
			if (c.langException)
				lang::throwError( lang::Exception(lang::Format("bad key")) );
			throw std::runtime_error( "not ours" );
		};
		app->onCall = [&]( const std::string& t )
		{
			if ((c.inDispatch && t == "keyDown(A)") || (!c.inDispatch && t == "update(3)"))
				raise();
		};
		// The key is only queued here. The tick dispatches it before the update, which is what
		// lets the first two cases fail ahead of update(3).
		mainView()->fireKeyDown( u"a" );
		ASSERT_TRUE( tick() );
		EXPECT_FALSE( link()->isRunning() );
		platform.runPosted();
		EXPECT_EQ( c.langException ? 1u : 0u, alerts().size() );
		EXPECT_EQ( c.langException ? Texts{"Exception from game: bad key\n"} : Texts{"Unknown exception from game!\n"},
			debugLines() );
		EXPECT_TRUE( platform.calls().contains("terminate 1") );
		// The update of the frame whose dispatch failed did not run.
		if (c.inDispatch)
		{
			EXPECT_EQ( 0, app->count("update") );
		}
		// The hook refers to locals of this iteration, so it is removed before they go. The App
		// still exists here, as termination was requested but not carried out.
		app->onCall = nullptr;
		delegate.reset();
	}
}

// An error raised on the main thread takes the posted route as well: the loop stops at once, while
// the alert waits for runPosted().
TEST_F(LifecycleTest, MainThreadErrorsOfTheAppGoTheSameWay)
{
	launchActive();
	app->onCall = []( const std::string& t )
	{
		if (t == "resolutionChanged")
			lang::throwError( lang::Exception(lang::Format("resize failed")) );
	};
	mainWindow()->resizeByUser( platform::Size(900, 700) );
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_TRUE( alerts().empty() );
	platform.runPosted();
	ASSERT_EQ( 1u, alerts().size() );
	EXPECT_EQ( "Error!", alerts()[0].title );
	EXPECT_EQ( "resize failed", alerts()[0].text );
	EXPECT_EQ( 1, platform.status() );
}

TEST_F(LifecycleTest, ReshapeResetsTheContextAndRedrawsOnceUnderTheLocks)
{
	launchActive();
	app->clear();
	bool locked = false;
	// A value no step can have, so the 0 expected below must come from the update call.
	float dt = -1.f;
	app->onUpdate = [&]( float d, gr::Context*, int )
	{
		dt = d;
		// True only if the view is current on this thread and another thread could not take the
		// update lock at this moment.
		locked = mainView()->isCurrentOnCaller() && !shelltest::freeForOthers( *delegate->mainView()->updateLock() );
	};
	mainWindow()->resizeByUser( platform::Size(900, 700) );
	// The redraw calls update with caller 1 and a step of 0, so it draws without advancing the
	// game; frames of the loop use caller 3.
	EXPECT_EQ( (Texts{"resolutionChanged", "update(1)"}), app->texts() );
	EXPECT_EQ( 0.f, dt );
	EXPECT_TRUE( locked );
	EXPECT_EQ( 900, context->width() );
	EXPECT_EQ( 700, context->height() );
	EXPECT_TRUE( platform.calls().contains("view1.update") );
	// The same integer size calls nothing.
	app->clear();
	mainView()->fireFrameChanged();
	EXPECT_EQ( Texts{}, app->texts() );
}

TEST_F(LifecycleTest, PresentFlushesTheCurrentViewUnderItsLock)
{
	launchActive();
	app->onUpdate = []( float, gr::Context*, int ) {::present();};
	ASSERT_TRUE( tickOnThread() );
	// Needed beside the next check, which would also pass if nothing had been flushed.
	EXPECT_EQ( 1, mainView()->flushCount() );
	EXPECT_FALSE( platform.calls().contains("view1.flush without the lock") );
	// Without a delegate the callback does nothing.
	delegate.reset();
	::present();
}

TEST_F(LifecycleTest, AnExposeWhileStoppedShowsTheLastFrameAgainWithoutAnUpdate)
{
	enum Stop {RUNNING, RESIGNED, MINIATURISED, STOPPED_BY_THE_GAME};
	struct Case
	{
		const char*	name;
		Stop		stop;
		int			redisplays;
	};
	const Case cases[] = {
		// The next frame draws the view anew.
		{"running", RUNNING, 0},
		{"resigned", RESIGNED, 1},
		{"miniaturised", MINIATURISED, 1},
		{"stopped by the game", STOPPED_BY_THE_GAME, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		launchActive();
		app->onUpdate = []( float, gr::Context*, int ) {::present();};
		// One frame is presented first, so that there is a last frame to show again. The flush
		// count stays at this 1 later, which tells a redisplay from a new present.
		ASSERT_TRUE( tickOnThread() );
		if (c.stop == RESIGNED)
			platform.fireWillResignActive();
		else if (c.stop == MINIATURISED)
			mainWindow()->miniaturize();
		else if (c.stop == STOPPED_BY_THE_GAME)
			os()->stopUpdate();
		app->clear();
		mainView()->fireExposed();
		EXPECT_EQ( c.redisplays, mainView()->redisplayCount() );
		EXPECT_FALSE( platform.calls().contains("view1.redisplay without the lock") );
		// The game does not advance (nor play a sound).
		EXPECT_EQ( Texts{}, app->texts() );
		EXPECT_EQ( 1, mainView()->flushCount() );
		delegate.reset();
	}
}

// Forces the order tick begins, loop stops, tick gets the lock. The tick has to check again once
// it holds the lock, or the App would get an update after its deactivation.
TEST_F(LifecycleTest, TickThatBeganBeforeItsLinkStoppedDoesNothing)
{
	launchActive();
	std::thread frame;
	{
		std::lock_guard<OpenGLView::Lock> hold( *delegate->mainView()->updateLock() );
		const int before = link()->ticks();
		frame = std::thread( [this] {tick();} );
		// The link counts a tick before the tick waits for the lock, so a changed count means that
		// the frame is under way.
		while (link()->ticks() == before)
			std::this_thread::yield();
		// The tick waits for the update lock; the loop stops meanwhile.
		platform.fireWillResignActive();
	}
	// Joined only after the block has released the lock; joining inside it would wait for ever, as
	// the frame needs that lock.
	frame.join();
	EXPECT_EQ( 0, app->count("update") );
	EXPECT_EQ( 0, app->overlaps() );
}

TEST_F(LifecycleTest, UpdatesStoppedAndStartedInsideAFrame)
{
	launchActive();
	int frame = 0;
	app->onUpdate = [&]( float, gr::Context*, int )
	{
		// Odd frames stop the loop and even ones start it: frame 1 stops it from inside, and frame
		// 2, run after the outside start, calls startUpdate while the loop is already running.
		if (++frame % 2)
			delegate->getOSInterface()->stopUpdate();
		else
			delegate->getOSInterface()->startUpdate();
	};
	ASSERT_TRUE( tickOnThread() );
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_TRUE( delegate->getOSInterface()->userDisabledUpdate() );
	// The stopped link ran no frame; the game starts it again from outside.
	EXPECT_FALSE( tick() );
	delegate->getOSInterface()->startUpdate();
	ASSERT_TRUE( tickOnThread() );
	EXPECT_TRUE( link()->isRunning() );
	// startUpdate queued the pointer's position for the next frame.
	EXPECT_EQ( 1, delegate->mainView()->queuedEvents() );
	EXPECT_EQ( 0, app->overlaps() );
}

TEST_F(LifecycleTest, ClosingTheLastWindowTerminates)
{
	launchActive();
	mainWindow()->close();
	EXPECT_TRUE( platform.terminateRequested() );
	EXPECT_EQ( 0, platform.status() );
}

// With no buttons given, the system supplies its own, unlike the alert after a failure, which
// names "Ok". The text is shown as it stands, so {0} is not filled in, and the dialog alone does
// not end the program.
TEST_F(LifecycleTest, ErrorDialogHasTheSystemsOkButton)
{
	launch();
	delegate->showErrorDialog( "Title", "Text {0}" );
	ASSERT_EQ( 1u, alerts().size() );
	EXPECT_EQ( "Title", alerts()[0].title );
	EXPECT_EQ( "Text {0}", alerts()[0].text );
	EXPECT_TRUE( alerts()[0].buttons.empty() );
	EXPECT_FALSE( platform.terminateRequested() );
}

} // namespace

// The shell's two threads at once: the main thread's events, reshapes and
// activation changes against the frame thread's dispatch and updates. Also
// run under ThreadSanitizer (scripts/test, filter ShellThreads.*).
#include "ShellFixture.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using shelltest::ShellTest;

namespace
{

/** Frames on a thread of their own until stopped (or until done() says so). */
class FrameThread
{
public:
	// Starts calling tick at once, passing the number of frames counted so far. A tick that
	// returns false is not counted and gives up the processor before the next try.
	FrameThread( ShellTest& test, std::function<bool(int)> tick ) :
		m_stop(false),
		m_frames(0),
		m_thread( [this, tick]
		{
			while (!m_stop)
			{
				if (tick( m_frames.load() ))
					++m_frames;
				else
					std::this_thread::yield();
			}
		} )
	{
		(void)test;
	}

	~FrameThread()
	{
		stop();
	}

	// Once this returns no tick is running, so the test may read what the frames wrote. A second
	// call, as from the destructor, finds nothing to join.
	void stop()
	{
		m_stop = true;
		if (m_thread.joinable())
			m_thread.join();
	}

	int frames() const	{return m_frames.load();}

private:
	std::atomic<bool>	m_stop;
	std::atomic<int>	m_frames;
	// Must stay the last member: members are initialised in this order, and the thread reads the
	// other two as soon as it starts.
	std::thread			m_thread;
};

class ShellThreads : public ShellTest
{
protected:
	/** Waits (yielding) until ready() or a minute has passed; false on the minute. */
	static bool waitFor( const std::function<bool()>& ready )
	{
		const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!ready())
		{
			if (std::chrono::steady_clock::now() > limit)
				return false;
			std::this_thread::yield();
		}
		return true;
	}
};

TEST_F(ShellThreads, EventsQueuedWhileFramesDispatchArriveInOrderAndNoneIsLost)
{
	launchActive();
	context->m_logging = false;
	const int count = 100000;
	std::atomic<int> received( 0 );
	std::atomic<int> outOfOrder( 0 );
	int expected = 0;
	app->onCall = [&]( const std::string& t )
	{
		// The prefix is 10 characters long, so substr(10) begins at x, and stoi stops at the first
		// character after the number.
		if (t.compare( 0, 10, "mouseMove(" ) != 0)
			return;
		const int x = std::stoi( t.substr(10) );
		if (x != expected)
			++outOfOrder;
		// Follows the value received, so one gap counts once: 0, 1, 3, 4 gives a single error, at
		// 3.
		expected = x + 1;
		++received;
	};
	// The activation's pointer position comes first; it is no part of the count.
	mainView()->setPointerLocation( platform::Point(-1, 0) );
	// Takes that first position on this thread, so the counters can be reset before the frame
	// thread exists.
	ASSERT_TRUE( tick() );
	received = 0;
	outOfOrder = 0;
	expected = 0;
	{
		FrameThread frames( *this, [this]( int ) {return tick();} );
		for (int i = 0; i < count; ++i)
			mainView()->fireMouseDragged( i, 0 );
		EXPECT_TRUE( waitFor([&] {return received.load() >= count;}) );
		frames.stop();
	}
	EXPECT_EQ( count, received.load() );
	EXPECT_EQ( 0, outOfOrder.load() );
	EXPECT_EQ( 0, delegate->mainView()->queuedEvents() );
	EXPECT_EQ( 0, app->overlaps() );
	// The callback refers to locals of this test, which are gone by the time the fixture is torn
	// down.
	app->onCall = nullptr;
}

TEST_F(ShellThreads, UpdatesStoppedAndStartedInsideUpdateWhileMainChangesActivation)
{
	launchActive();
	context->m_logging = false;
	app->onUpdate = [this]( float, gr::Context*, int caller )
	{
		if (caller != 3)
			return;
		// Stopping and starting within one update must leave updates enabled, whatever activation
		// change the main thread makes meanwhile.
		delegate->getOSInterface()->stopUpdate();
		delegate->getOSInterface()->startUpdate();
	};
	{
		FrameThread frames( *this, [this]( int ) {return tick();} );
		for (int i = 0; i < 300; ++i)
		{
			platform.fireWillResignActive();
			mainView()->fireKeyDown( u"k" );
			platform.fireDidBecomeActive();
			mainView()->fireKeyUp( u"k" );
		}
		// The loop may finish before many frames have run; this makes sure that at least 50 were
		// counted.
		EXPECT_TRUE( waitFor([&] {return frames.frames() >= 50;}) );
		frames.stop();
	}
	EXPECT_TRUE( link()->isRunning() );
	EXPECT_FALSE( delegate->getOSInterface()->userDisabledUpdate() );
	EXPECT_EQ( 0, app->overlaps() );
	app->onUpdate = nullptr;
}

TEST_F(ShellThreads, ReshapesRacingFramesNeverOverlapAppCalls)
{
	launchActive();
	context->m_logging = false;
	std::atomic<int> redraws( 0 );
	app->onUpdate = [&]( float, gr::Context*, int caller )
	{
		if (caller == 1)
			++redraws;
		::present();
	};
	{
		FrameThread frames( *this, [this]( int ) {return tick();} );
		// The width alternates between 900 (even i) and 1000 (odd i), so each resize after the
		// first differs from the one before it.
		for (int i = 0; i < 500; ++i)
			mainWindow()->resizeByUser( platform::Size(900 + i % 2 * 100, 700) );
		EXPECT_TRUE( waitFor([&] {return frames.frames() >= 20;}) );
		frames.stop();
	}
	// One update with caller 1 for each resize: none is dropped or merged with another, even while
	// frames run.
	EXPECT_EQ( 500, redraws.load() );
	EXPECT_EQ( 0, app->overlaps() );
	EXPECT_FALSE( platform.calls().contains("view1.flush without the lock") );
	app->onUpdate = nullptr;
}

} // namespace

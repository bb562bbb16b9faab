/*
 * Drives the fake platform through the interfaces that a program uses, then looks at the fakes
 * behind them to see what happened. Work posted to the main thread waits until runPosted() or
 * run() delivers it, so a test decides when the steps of a window change take place. Windows,
 * views and links are owned by the returned pointers; the fakes got from the platform are plain
 * pointers to the same objects and end with them. Calls are recorded as text with numbered names
 * such as window1, and some tests compare that text exactly.
 */
#include "platform/FakeDisplayLink.h"
#include "platform/FakeGLView.h"
#include "platform/FakePlatform.h"
#include "platform/FakeWindow.h"

#include <platform/ApplicationDelegate.h>
#include <platform/DisplayLink.h>
#include <platform/GLContextLock.h>
#include <platform/ViewListener.h>
#include <platform/WindowListener.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using platformtest::FakeDisplayLink;
using platformtest::FakeGLView;
using platformtest::FakePlatform;
using platformtest::FakeWindow;

namespace
{

// Keeps the callbacks as words in the order they came. A frame change adds the content size read
// during the callback, which shows at which point of a full-screen change the size is already the
// new one.
struct EventLog : platform::WindowListener
{
	std::vector<std::string> events;
	platform::Window* window = nullptr;

	void windowWillEnterFullScreen(platform::Window&) override {events.push_back("will-enter");}
	void windowDidEnterFullScreen(platform::Window&) override {events.push_back("did-enter");}
	void windowWillExitFullScreen(platform::Window&) override {events.push_back("will-exit");}
	void windowDidExitFullScreen(platform::Window&) override {events.push_back("did-exit");}
	void windowFrameChanged(platform::Window& w) override
	{
		const platform::Size s = w.contentSize();
		events.push_back("frame " + std::to_string(s.width) + "x" + std::to_string(s.height));
	}
	void windowWillMiniaturize(platform::Window&) override {events.push_back("miniaturize");}
	void windowDidDeminiaturize(platform::Window&) override {events.push_back("deminiaturize");}
};

struct CountingDelegate : platform::ApplicationDelegate
{
	int launched = 0;
	int terminated = 0;
	void didFinishLaunching() override {++launched;}
	void willTerminate() override {++terminated;}
};

// The position 10,20, the style and the title t appear in the recorded createWindow text that a
// test looks for, so changing them here breaks that check.
std::unique_ptr<platform::Window> titledWindow(FakePlatform& p, int w, int h)
{
	return p.createWindow(platform::Rect(10, 20, w, h), platform::Window::TITLED, "t", platform::PixelFormat());
}

} // namespace

TEST(FakePlatform, MouseCaptureRequestRunsAtOnceOnMainAndIsPostedFromOtherThreads)
{
	FakePlatform p;
	std::vector<bool> results;
	p.requestMouseCapture(true, [&](bool ok) {results.push_back(ok);});
	ASSERT_EQ(1u, results.size());
	EXPECT_TRUE(results[0]);
	EXPECT_TRUE(p.mouseCaptured());

	p.setCaptureMouseResult(false);
	// The callback may append to results without a mutex: it runs in runPosted() on this thread,
	// after the join.
	std::thread other([&] {p.requestMouseCapture(false, [&](bool ok) {results.push_back(ok);});});
	other.join();
	EXPECT_EQ(1u, results.size()) << "ran on the calling thread";
	EXPECT_EQ(1, p.runPosted());
	ASSERT_EQ(2u, results.size());
	EXPECT_FALSE(results[1]);
	EXPECT_TRUE(p.mouseCaptured()) << "a refusal keeps the state";
	EXPECT_TRUE(p.calls().violations().empty());
}

TEST(FakePlatform, RunDeliversPostedTasksFromThreadsUntilTerminate)
{
	FakePlatform p;
	std::vector<int> seen;
	std::thread worker;
	struct Launch : CountingDelegate
	{
		std::function<void()> onLaunch;
		void didFinishLaunching() override {CountingDelegate::didFinishLaunching(); onLaunch();}
	} launch;
	// The worker starts only once run() has called the delegate, so its tasks are posted while the
	// loop is running.
	launch.onLaunch = [&]
	{
		worker = std::thread([&]
		{
			for (int i = 0; i < 100; ++i)
				p.post([&, i] {seen.push_back(i);});
			// The first exit code counts: run() returns 7, not 8.
			p.terminate(7);
			p.terminate(8);
		});
	};
	EXPECT_EQ(7, p.run(launch));
	// Joined before p and seen, which the thread uses by reference, go out of scope.
	worker.join();
	EXPECT_EQ(1, launch.launched);
	EXPECT_EQ(1, launch.terminated);
	// Each number is one more than the one before, so tasks run in the order posted with no gap.
	// How many of the 100 arrive before the end is left open.
	for (size_t i = 1; i < seen.size(); ++i)
		EXPECT_EQ(seen[i - 1] + 1, seen[i]);
}

TEST(FakeWindow, KeepsToTheMinimumSizeAndRecordsCalls)
{
	FakePlatform p;
	std::unique_ptr<platform::Window> w = titledWindow(p, 640, 480);
	w->setMinContentSize(platform::Size(800, 600));
	EXPECT_EQ(platform::Size(800, 600), w->contentSize());
	// Width and height are held to the minimum separately: 1024 stays, 500 becomes 600. The record
	// keeps the size asked for, 1024x500.
	w->setContentSize(platform::Size(1024, 500));
	EXPECT_EQ(platform::Size(1024, 600), w->contentSize());
	EXPECT_TRUE(p.calls().contains("createWindow 10,20 640x480 TITLED t"));
	EXPECT_TRUE(p.calls().contains("window1.setMinContentSize 800x600"));
	EXPECT_TRUE(p.calls().contains("window1.setContentSize 1024x500"));
}

TEST(FakeWindow, SystemFullScreenGoesThroughPostedStepsAndBack)
{
	FakePlatform p;
	std::unique_ptr<platform::Window> w = titledWindow(p, 1024, 819);
	EventLog log;
	w->setListener(&log);
	w->toggleFullScreen();
	EXPECT_TRUE(log.events.empty()) << "nothing before the run loop";
	// The state changes with the request, ahead of the events that report it.
	EXPECT_TRUE(w->isInFullScreen());
	p.runPosted();
	w->toggleFullScreen();
	p.runPosted();
	// The frame change comes between will and did both ways, and leaving brings back the 1024x819
	// the window had before.
	const std::vector<std::string> want = {"will-enter", "frame 1280x1024", "did-enter",
		"will-exit", "frame 1024x819", "did-exit"};
	EXPECT_EQ(want, log.events);
	EXPECT_FALSE(w->isInFullScreen());
}

TEST(FakeWindow, ToggleDuringAChangeAppliesAfterIt)
{
	FakePlatform p;
	std::unique_ptr<platform::Window> w = titledWindow(p, 1024, 819);
	EventLog log;
	w->setListener(&log);
	w->toggleFullScreen();
	// The second request neither cancels nor merges with the first: one runPosted() delivers the
	// three events of entering, then the three of leaving.
	w->toggleFullScreen();
	p.runPosted();
	ASSERT_EQ(6u, log.events.size());
	EXPECT_EQ("did-enter", log.events[2]);
	EXPECT_EQ("did-exit", log.events[5]);
}

TEST(FakeWindow, RefusedPixelFormatGivesAViewWithoutContext)
{
	FakePlatform p;
	p.setPixelFormatRefused(true);
	std::unique_ptr<platform::Window> w = titledWindow(p, 100, 100);
	// The refusal shows as a view without a context and one log line, not as a null view.
	std::unique_ptr<platform::GLView> v = w->createGLView(nullptr);
	EXPECT_FALSE(v->hasContext());
	ASSERT_EQ(1u, p.logLines().size());
	EXPECT_EQ("No OpenGL pixel format", p.logLines()[0]);
	// The lock can be taken without a context too; it is makeCurrent() that reports the lack.
	platform::GLContextLock lock(*v);
	EXPECT_FALSE(v->makeCurrent());
}

TEST(FakeGLView, LockRecordsItsOwnerAcrossThreads)
{
	FakePlatform p;
	std::unique_ptr<platform::Window> w = titledWindow(p, 100, 100);
	std::unique_ptr<platform::GLView> v = w->createGLView(nullptr);
	FakeGLView* view = w ? p.window(0)->view() : nullptr;
	ASSERT_NE(nullptr, view);
	{
		platform::GLContextLock a(*v);
		// The same thread may lock again: the depth goes to 2, and the owner is cleared only when
		// both locks are gone.
		platform::GLContextLock b(*v);
		EXPECT_EQ(std::this_thread::get_id(), view->owner());
		EXPECT_EQ(2, view->depth());
		EXPECT_TRUE(v->makeCurrent());
		v->flush();
	}
	EXPECT_EQ(std::thread::id(), view->owner());
	std::thread::id frameThread;
	std::thread t([&]
	{
		frameThread = std::this_thread::get_id();
		platform::GLContextLock lock(*v);
		// Taking the lock has made the context current on this thread, with no call of
		// makeCurrent().
		EXPECT_TRUE(view->isCurrentOnCaller());
		v->flush();
	});
	t.join();
	EXPECT_FALSE(view->isCurrentOnCaller());
	// A flush without the lock is recorded as such and not counted, so the count stays at the two
	// made under a lock.
	v->flush();
	EXPECT_EQ(2, view->flushCount());
	EXPECT_TRUE(p.calls().contains("view1.flush without the lock"));
	const std::vector<FakeGLView::LockEvent> events = view->lockEvents();
	// Two nested locks give four events, numbers 0 to 3; the acquire and release of the other
	// thread are 4 and 5.
	ASSERT_EQ(6u, events.size());
	EXPECT_EQ(frameThread, events[4].thread);
	EXPECT_TRUE(events[4].acquire);
	EXPECT_FALSE(events[5].acquire);
}

TEST(FakeGLView, MouseMovedOnlyWhileTheWindowAcceptsIt)
{
	FakePlatform p;
	std::unique_ptr<platform::Window> w = titledWindow(p, 100, 100);
	std::unique_ptr<platform::GLView> v = w->createGLView(nullptr);
	struct Moves : platform::ViewListener
	{
		int moved = 0;
		void mouseMoved(const platform::MouseEvent&) override {++moved;}
	} moves;
	v->setListener(&moves);
	FakeGLView* view = p.window(0)->view();
	// Fired before the window accepts such events, so the listener does not hear of it; only the
	// move to 7,8 is counted.
	view->fireMouseMoved(5, 6);
	w->setAcceptsMouseMovedEvents(true);
	view->fireMouseMoved(7, 8);
	EXPECT_EQ(1, moves.moved);
	EXPECT_EQ(platform::Point(7, 8), v->pointerLocation());
}

TEST(FakeDisplayLink, TicksOnlyWhileRunning)
{
	FakePlatform p;
	int calls = 0;
	std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&] {++calls;});
	FakeDisplayLink* fake = p.displayLink(0);
	EXPECT_FALSE(fake->tick());
	link->start();
	EXPECT_TRUE(fake->tick());
	// A link may be stopped from another thread; the join makes sure that the stop is done before
	// the next tick.
	std::thread([&] {link->stop();}).join();
	EXPECT_FALSE(fake->tick());
	EXPECT_EQ(1, calls);
	// Ends the object that fake points to, so fake must not be used from here on. Ticks leave no
	// entry among the recorded calls.
	link.reset();
	const std::vector<std::string> want = {"createDisplayLink", "link1.start", "link1.stop", "link1.destroy"};
	EXPECT_EQ(want, p.calls().texts());
	EXPECT_TRUE(p.displayLinks().empty());
}

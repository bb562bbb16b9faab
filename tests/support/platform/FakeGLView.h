#ifndef PLATFORMTEST_FAKEGLVIEW_H
#define PLATFORMTEST_FAKEGLVIEW_H

#include <platform/GLView.h>
#include <platform/ViewListener.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platformtest
{

class FakePlatform;
class FakeWindow;

/**
 * A view of FakeWindow. Its context lock is a real recursive lock that records
 * its owner and every acquire and release with the thread (lockEvents): tests
 * check that the context is locked where it must be. The context is "current"
 * on the owner while it holds the lock. Calls are recorded as "viewN.<call>"
 * (lock and unlock only in lockEvents; "viewN.flush without the lock" when
 * flushed by a thread that does not hold it). The test fires input with the
 * fire... operations, on the thread it likes (the real platform delivers on
 * main); fireMouseMoved delivers only while the window accepts mouse-moved
 * events, as the real view.
 */
class FakeGLView : public platform::GLView
{
public:
	struct LockEvent
	{
		bool acquire;
		int depth;
		std::thread::id thread;
	};

	FakeGLView(FakePlatform& platform, FakeWindow& window, int number, bool context, FakeGLView* share);
	~FakeGLView() override;

	bool hasContext() const override;
	void lockContext() override;
	void unlockContext() override;
	bool makeCurrent() override;
	bool setSwapInterval(int interval) override;
	void flush() override;
	/** Records "redisplay" (or "redisplay without the lock"); true once a frame was flushed. */
	bool redisplay() override;
	void update() override;
	void attachFullScreen() override;
	platform::Size drawableSize() const override;
	platform::Point pointerLocation() const override;
	void setListener(platform::ViewListener* listener) override;
	void setFullScreenCursor(bool fullScreen) override;

	// The test's side.

	int number() const {return m_number;}
	std::string name() const;
	FakeWindow& window() const {return m_window;}
	/** The view whose context this one shares (null: none). */
	FakeGLView* sharedWith() const {return m_share;}
	platform::ViewListener* listener() const {return m_listener;}
	bool fullScreenCursor() const {return m_fullScreenCursor;}
	/** The thread holding the lock (a default id: none) and how deep. */
	std::thread::id owner() const {return m_owner.load();}
	int depth() const;
	/** The calling thread holds the lock (and so has the context current). */
	bool isCurrentOnCaller() const;
	std::vector<LockEvent> lockEvents() const;
	int flushCount() const {return m_flushes.load();}
	int redisplayCount() const {return m_redisplays.load();}
	/** What setSwapInterval answers (true by default). */
	void setSwapIntervalResult(bool result) {m_swapIntervalResult = result;}
	void setPointerLocation(const platform::Point& p);

	void fireKeyDown(const std::u16string& characters, bool repeat = false, bool command = false);
	void fireKeyUp(const std::u16string& characters, bool repeat = false, bool command = false);
	void fireFlagsChanged(bool command);
	/** The pointer moves to (x, y) too. */
	void fireMouseDown(int x, int y);
	void fireMouseUp(int x, int y);
	void fireMouseMoved(int x, int y, int dx = 0, int dy = 0);
	void fireMouseDragged(int x, int y, int dx = 0, int dy = 0);
	void fireScrollWheel(float deltaY);
	void fireTouch(platform::Touch::Phase phase, float x, float y, std::uintptr_t identity);
	void fireFrameChanged();
	void fireExposed();

private:
	FakePlatform& m_platform;
	FakeWindow& m_window;
	int m_number;
	bool m_context;
	FakeGLView* m_share;
	platform::ViewListener* m_listener;
	bool m_fullScreenCursor;
	std::atomic<bool> m_swapIntervalResult;
	std::recursive_mutex m_lock;
	int m_depth;
	std::atomic<std::thread::id> m_owner;
	mutable std::mutex m_eventsMutex;
	std::vector<LockEvent> m_lockEvents;
	std::atomic<int> m_flushes;
	std::atomic<int> m_redisplays;
	std::atomic<int> m_pointerX;
	std::atomic<int> m_pointerY;

	void record(const std::string& what, bool mainOnly) const;
};

} // platformtest

#endif

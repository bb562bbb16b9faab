/*
 * Plays an OpenGL view for tests, with a context lock that can be inspected and calls that leave a
 * trace in the platform's log. Code under test calls lockContext first; makeCurrent,
 * setSwapInterval, flush and redisplay then ask isCurrentOnCaller whether the calling thread is
 * the recorded owner. Input goes the other way: a fire... operation fills an event and hands it
 * straight to m_listener, on the calling thread.
 */
#include "platform/FakeGLView.h"

#include "platform/FakePlatform.h"
#include "platform/FakeWindow.h"

namespace platformtest
{

FakeGLView::FakeGLView(FakePlatform& platform, FakeWindow& window, int number, bool context, FakeGLView* share) :
	m_platform(platform),
	m_window(window),
	m_number(number),
	m_context(context),
	m_share(share),
	m_listener(nullptr),
	m_fullScreenCursor(true),
	m_swapIntervalResult(true),
	m_depth(0),
	m_owner(std::thread::id()),
	m_flushes(0),
	m_redisplays(0),
	m_pointerX(0),
	m_pointerY(0)
{
}

// The view reaches back into its window here, so it must be destroyed before the window. Once
// viewDestroyed has run, the window can create another view.
FakeGLView::~FakeGLView()
{
	record("destroy", true);
	m_window.viewDestroyed(this);
}

std::string FakeGLView::name() const
{
	return "view" + std::to_string(m_number);
}

void FakeGLView::record(const std::string& what, bool mainOnly) const
{
	m_platform.record(name() + "." + what, mainOnly);
}

bool FakeGLView::hasContext() const
{
	return m_context;
}

// Blocks while another thread holds the lock; the owner may nest calls, each needing its own
// unlockContext. Two nested locks record depths 1 and 2, their releases 1 and 0.
void FakeGLView::lockContext()
{
	m_lock.lock();
	const int depth = ++m_depth;
	if (depth == 1)
		m_owner = std::this_thread::get_id();
	// m_lock is still held while the event is added, here and in unlockContext, so lockEvents
	// keeps the real order of acquires and releases across threads.
	std::lock_guard<std::mutex> lock(m_eventsMutex);
	m_lockEvents.push_back(LockEvent{true, depth, std::this_thread::get_id()});
}

void FakeGLView::unlockContext()
{
	// A std::recursive_mutex may be unlocked only by its owner, so a stray call is recorded and
	// leaves the lock and the depth untouched.
	if (m_owner.load() != std::this_thread::get_id())
	{
		record("unlockContext by a thread that does not hold the lock", false);
		return;
	}
	const int depth = --m_depth;
	{
		std::lock_guard<std::mutex> lock(m_eventsMutex);
		m_lockEvents.push_back(LockEvent{false, depth, std::this_thread::get_id()});
	}
	// Cleared before the mutex is let go; afterwards, it could wipe out the id that the next
	// thread has just stored.
	if (depth == 0)
		m_owner = std::thread::id();
	m_lock.unlock();
}

int FakeGLView::depth() const
{
	return m_owner.load() == std::thread::id() ? 0 : m_depth;
}

// A view made without a context is never current, even for the thread that holds its lock.
bool FakeGLView::isCurrentOnCaller() const
{
	return m_context && m_owner.load() == std::this_thread::get_id();
}

std::vector<FakeGLView::LockEvent> FakeGLView::lockEvents() const
{
	std::lock_guard<std::mutex> lock(m_eventsMutex);
	return m_lockEvents;
}

// Changes no state: the lock alone makes the context current, so the answer is false unless the
// caller has locked first.
bool FakeGLView::makeCurrent()
{
	record("makeCurrent", false);
	return isCurrentOnCaller();
}

bool FakeGLView::setSwapInterval(int interval)
{
	record("setSwapInterval " + std::to_string(interval), false);
	return isCurrentOnCaller() && m_swapIntervalResult.load();
}

void FakeGLView::flush()
{
	record(isCurrentOnCaller() ? "flush" : "flush without the lock", false);
	if (isCurrentOnCaller())
		++m_flushes;
}

// A redisplay before the first flush is counted but answers false, as there is no frame to show
// again.
bool FakeGLView::redisplay()
{
	record(isCurrentOnCaller() ? "redisplay" : "redisplay without the lock", false);
	if (!isCurrentOnCaller())
		return false;
	++m_redisplays;
	return m_flushes.load() > 0;
}

void FakeGLView::update()
{
	record("update", false);
}

void FakeGLView::attachFullScreen()
{
	record("attachFullScreen", false);
}

platform::Size FakeGLView::drawableSize() const
{
	return m_window.contentSizeUnrecorded();
}

platform::Point FakeGLView::pointerLocation() const
{
	return platform::Point(m_pointerX.load(), m_pointerY.load());
}

void FakeGLView::setPointerLocation(const platform::Point& p)
{
	m_pointerX = p.x;
	m_pointerY = p.y;
}

void FakeGLView::setListener(platform::ViewListener* listener)
{
	record(listener ? "setListener" : "setListener null", true);
	m_listener = listener;
}

void FakeGLView::setFullScreenCursor(bool fullScreen)
{
	record(std::string("setFullScreenCursor ") + (fullScreen ? "1" : "0"), true);
	m_fullScreenCursor = fullScreen;
}

void FakeGLView::fireKeyDown(const std::u16string& characters, bool repeat, bool command)
{
	platform::KeyEvent e;
	e.characters = characters;
	e.repeat = repeat;
	e.command = command;
	if (m_listener)
		m_listener->keyDown(e);
}

void FakeGLView::fireKeyUp(const std::u16string& characters, bool repeat, bool command)
{
	platform::KeyEvent e;
	e.characters = characters;
	e.repeat = repeat;
	e.command = command;
	if (m_listener)
		m_listener->keyUp(e);
}

void FakeGLView::fireFlagsChanged(bool command)
{
	platform::ModifierEvent e;
	e.command = command;
	if (m_listener)
		m_listener->flagsChanged(e);
}

void FakeGLView::fireMouseDown(int x, int y)
{
	setPointerLocation(platform::Point(x, y));
	platform::MouseEvent e;
	e.x = x;
	e.y = y;
	if (m_listener)
		m_listener->mouseDown(e);
}

void FakeGLView::fireMouseUp(int x, int y)
{
	setPointerLocation(platform::Point(x, y));
	platform::MouseEvent e;
	e.x = x;
	e.y = y;
	if (m_listener)
		m_listener->mouseUp(e);
}

// The pointer moves even when the window refuses mouse-moved events; only the delivery is held
// back. The deltas go out as given, not worked out from the previous location.
void FakeGLView::fireMouseMoved(int x, int y, int dx, int dy)
{
	setPointerLocation(platform::Point(x, y));
	platform::MouseEvent e;
	e.x = x;
	e.y = y;
	e.deltaX = dx;
	e.deltaY = dy;
	if (m_listener && m_window.acceptsMouseMovedEvents())
		m_listener->mouseMoved(e);
}

void FakeGLView::fireMouseDragged(int x, int y, int dx, int dy)
{
	setPointerLocation(platform::Point(x, y));
	platform::MouseEvent e;
	e.x = x;
	e.y = y;
	e.deltaX = dx;
	e.deltaY = dy;
	if (m_listener)
		m_listener->mouseDragged(e);
}

void FakeGLView::fireScrollWheel(float deltaY)
{
	platform::ScrollEvent e;
	e.deltaY = deltaY;
	if (m_listener)
		m_listener->scrollWheel(e);
}

void FakeGLView::fireTouch(platform::Touch::Phase phase, float x, float y, std::uintptr_t identity)
{
	platform::Touch t;
	t.phase = phase;
	t.x = x;
	t.y = y;
	t.identity = identity;
	if (m_listener)
		m_listener->touch(t);
}

// Tells the listener without any change of size; a change made through the window arrives by
// FakeWindow::frameChanged instead.
void FakeGLView::fireFrameChanged()
{
	if (m_listener)
		m_listener->frameChanged();
}

void FakeGLView::fireExposed()
{
	if (m_listener)
		m_listener->exposed();
}

} // platformtest

/*
 * Models a window as plain state and tells its listener when that state changes. Calls from the
 * code under test are recorded as main-thread calls, while operations that play the user or the
 * window manager, such as resizeByUser, leave no record of their own. Requested sizes pass through
 * setContent; a full-screen change writes the content itself. toggleFullScreen spreads its change
 * over two posted tasks and so advances only when the platform runs its queue, whereas
 * fullScreenByWindowManager finishes at once. Both check a weak_ptr to m_alive after callbacks,
 * since a listener may destroy the window.
 */
#include "platform/FakeWindow.h"

#include "platform/FakeGLView.h"
#include "platform/FakePlatform.h"

#include <platform/ViewListener.h>
#include <platform/WindowListener.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <sstream>

namespace platformtest
{

namespace
{

std::string sizeText(const platform::Size& s)
{
	return std::to_string(s.width) + "x" + std::to_string(s.height);
}

std::string rectText(const platform::Rect& r)
{
	return std::to_string(r.x) + "," + std::to_string(r.y) + " " + sizeText(r.size());
}

} // namespace

FakeWindow::FakeWindow(FakePlatform& platform, int number, const platform::Rect& content, Style style,
	const lang::String& title, bool openGL, bool systemFullScreen) :
	m_platform(platform),
	m_number(number),
	m_style(style),
	m_title(title),
	m_openGL(openGL),
	m_systemFullScreen(systemFullScreen),
	m_listener(nullptr),
	m_view(nullptr),
	m_content(content),
	m_minSize(1, 1),
	m_windowedSize(content.size()),
	m_visible(false),
	m_acceptsMouseMoved(false),
	m_alwaysOnTop(false),
	m_hidesOnDeactivate(false),
	m_miniaturized(false),
	m_fullScreen(false),
	m_changing(false),
	m_toggleQueued(false),
	m_alive(std::make_shared<char>(0))
{
	// A side below 1 is raised to 1, so a 0x0 request gives a 1x1 window.
	m_content.width = std::max(m_content.width, 1);
	m_content.height = std::max(m_content.height, 1);
}

FakeWindow::~FakeWindow()
{
	record("destroy");
	m_platform.removeWindow(this);
}

std::string FakeWindow::name() const
{
	return "window" + std::to_string(m_number);
}

void FakeWindow::record(const std::string& what) const
{
	m_platform.record(name() + "." + what, true);
}

void FakeWindow::setListener(platform::WindowListener* listener)
{
	record(listener ? "setListener" : "setListener null");
	m_listener = listener;
}

// The caller owns the view; m_view only points at it until ~FakeGLView calls viewDestroyed. A
// share that is null or not a FakeGLView counts as none.
std::unique_ptr<platform::GLView> FakeWindow::createGLView(platform::GLView* share)
{
	FakeGLView* shareView = dynamic_cast<FakeGLView*>(share);
	record(shareView ? "createGLView share=" + shareView->name() : std::string("createGLView"));
	// One view at a time: a further call is recorded, then throws, until the present view is
	// destroyed.
	if (m_view)
		lang::throwError(lang::Exception(lang::Format("The window has a view already")));
	m_view = new FakeGLView(m_platform, *this, m_number, m_openGL, shareView);
	return std::unique_ptr<platform::GLView>(m_view);
}

void FakeWindow::viewDestroyed(FakeGLView* view)
{
	if (m_view == view)
		m_view = nullptr;
}

platform::Rect FakeWindow::frame() const
{
	record("frame");
	return m_content;
}

void FakeWindow::setFrame(const platform::Rect& rect)
{
	record("setFrame " + rectText(rect));
	// The origin is set first, so a listener told of the new size sees the new place too. A frame
	// that differs only in origin is stored without a callback.
	m_content.x = rect.x;
	m_content.y = rect.y;
	setContent(rect.size());
}

platform::Size FakeWindow::contentSize() const
{
	record("contentSize");
	return m_content.size();
}

void FakeWindow::setContent(const platform::Size& size)
{
	const platform::Size before = m_content.size();
	// Each side becomes the largest of the request, 1 and the minimum: with a minimum of 100x50, a
	// request of 80x200 gives 100x200.
	m_content.width = std::max(std::max(size.width, 1), m_minSize.width);
	m_content.height = std::max(std::max(size.height, 1), m_minSize.height);
	// This is the size that leaving full screen restores, so sizes set in full screen or during a
	// change must not overwrite it.
	if (!m_fullScreen && !m_changing)
		m_windowedSize = m_content.size();
	if (m_content.size() != before)
		frameChanged();
}

void FakeWindow::setContentSize(const platform::Size& size)
{
	record("setContentSize " + sizeText(size));
	setContent(size);
}

void FakeWindow::setMinContentSize(const platform::Size& size)
{
	record("setMinContentSize " + sizeText(size));
	m_minSize = platform::Size(std::max(size.width, 1), std::max(size.height, 1));
	// Applies the new minimum at once: a window that is too small grows and its listener hears of
	// it.
	setContent(m_content.size());
}

void FakeWindow::showAsKey()
{
	record("showAsKey");
	m_visible = true;
}

void FakeWindow::orderOut()
{
	record("orderOut");
	m_visible = false;
}

bool FakeWindow::isVisible() const
{
	record("isVisible");
	return m_visible;
}

void FakeWindow::setAcceptsMouseMovedEvents(bool accept)
{
	record(std::string("setAcceptsMouseMovedEvents ") + (accept ? "1" : "0"));
	m_acceptsMouseMoved = accept;
}

void FakeWindow::setAlwaysOnTop(bool onTop)
{
	record(std::string("setAlwaysOnTop ") + (onTop ? "1" : "0"));
	m_alwaysOnTop = onTop;
}

void FakeWindow::setHidesOnDeactivate(bool hides)
{
	record(std::string("setHidesOnDeactivate ") + (hides ? "1" : "0"));
	m_hidesOnDeactivate = hides;
}

bool FakeWindow::isMiniaturized() const
{
	record("isMiniaturized");
	return m_miniaturized;
}

bool FakeWindow::supportsSystemFullScreen() const
{
	record("supportsSystemFullScreen");
	return m_systemFullScreen;
}

bool FakeWindow::isInFullScreen() const
{
	record("isInFullScreen");
	return m_fullScreen;
}

void FakeWindow::frameChanged()
{
	std::weak_ptr<char> alive = m_alive;
	if (m_listener)
		m_listener->windowFrameChanged(*this);
	// The window's listener may have destroyed the window or its view, so the token is tested
	// before any member is read, and m_view is looked up only now.
	if (!alive.expired() && m_view && m_view->listener())
		m_view->listener()->frameChanged();
}

void FakeWindow::toggleFullScreen()
{
	record("toggleFullScreen");
	if (!m_systemFullScreen)
		return;
	if (m_changing)
	{
		// Flips a flag instead of counting: two toggles during a change cancel out, three act as
		// one.
		m_toggleQueued = !m_toggleQueued;
		return;
	}
	beginChange(!m_fullScreen);
}

// m_fullScreen takes its target value at once, while m_changing stays true until the second task.
// The first task sends the "will" callback and changes the frame, the second sends the "did"
// callback.
void FakeWindow::beginChange(bool enter)
{
	m_changing = true;
	m_fullScreen = enter;
	std::weak_ptr<char> alive = m_alive;
	// The task holds a bare this, usable only while the token has not expired: the window can be
	// destroyed while the task is queued.
	m_platform.post([this, alive, enter]()
	{
		if (alive.expired())
			return;
		if (m_listener)
		{
			if (enter)
				m_listener->windowWillEnterFullScreen(*this);
			else
				m_listener->windowWillExitFullScreen(*this);
		}
		if (alive.expired())
			return;
		// From 100,100 640x480 with a screen of 0,0 1280x1024, entering gives 0,0 1280x1024 and
		// leaving gives 0,0 640x480: the size is restored, the origin stays.
		if (enter)
		{
			m_windowedSize = m_content.size();
			m_content = m_platform.scriptedScreenFrame();
		}
		else
		{
			m_content.width = m_windowedSize.width;
			m_content.height = m_windowedSize.height;
		}
		frameChanged();
		if (alive.expired())
			return;
		m_platform.post([this, alive, enter]()
		{
			if (alive.expired())
				return;
			// Cleared before the callback, so a listener that toggles from it starts a new change
			// instead of queueing one.
			m_changing = false;
			if (m_listener)
			{
				if (enter)
					m_listener->windowDidEnterFullScreen(*this);
				else
					m_listener->windowDidExitFullScreen(*this);
			}
			if (!alive.expired() && m_toggleQueued)
			{
				m_toggleQueued = false;
				beginChange(!m_fullScreen);
			}
		});
	});
}

// Leaves m_visible alone, so a miniaturized window still counts as visible in close.
void FakeWindow::miniaturize()
{
	if (m_miniaturized)
		return;
	m_miniaturized = true;
	if (m_listener)
		m_listener->windowWillMiniaturize(*this);
}

void FakeWindow::deminiaturize()
{
	if (!m_miniaturized)
		return;
	m_miniaturized = false;
	if (m_listener)
		m_listener->windowDidDeminiaturize(*this);
}

void FakeWindow::resizeByUser(const platform::Size& size)
{
	setContent(size);
}

void FakeWindow::moveByUser(const platform::Point& origin)
{
	if (origin.x == m_content.x && origin.y == m_content.y)
		return;
	m_content.x = origin.x;
	m_content.y = origin.y;
	frameChanged();
}

void FakeWindow::close()
{
	m_visible = false;
	if (m_listener)
		m_listener->windowClosed(*this);
	// Reads m_visible directly, as isVisible would add a record. The delegate is asked only when
	// no living window is visible.
	for (FakeWindow* w : m_platform.windows())
		if (w->m_visible)
			return;
	m_platform.fireLastWindowClosed();
}

// Works even when the window does not offer the system full screen, and sends its callbacks in the
// same order as beginChange.
void FakeWindow::fullScreenByWindowManager(bool enter)
{
	if (m_fullScreen == enter)
		return;
	std::weak_ptr<char> alive = m_alive;
	if (enter)
	{
		m_fullScreen = true;
		if (m_listener)
			m_listener->windowWillEnterFullScreen(*this);
		if (alive.expired())
			return;
		m_windowedSize = m_content.size();
		m_content = m_platform.scriptedScreenFrame();
	}
	else
	{
		m_fullScreen = false;
		if (m_listener)
			m_listener->windowWillExitFullScreen(*this);
		if (alive.expired())
			return;
		m_content.width = m_windowedSize.width;
		m_content.height = m_windowedSize.height;
	}
	frameChanged();
	if (alive.expired() || !m_listener)
		return;
	if (enter)
		m_listener->windowDidEnterFullScreen(*this);
	else
		m_listener->windowDidExitFullScreen(*this);
}

} // platformtest

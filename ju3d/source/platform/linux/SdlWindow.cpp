#include "SdlWindow.h"

#include "SdlApplication.h"
#include "SdlGLView.h"
#include "SdlX11Geometry.h"
#include "SdlX11WindowManager.h"

#include <platform/ViewListener.h>
#include <platform/WindowListener.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <chrono>

namespace platform
{

namespace
{

Size atLeastOne(const Size& size)
{
	return Size(std::max(size.width, 1), std::max(size.height, 1));
}

/**
 * How long the window waits for its manager's estimate of the frame before
 * it shows: a running manager answers within milliseconds, and the window
 * opens with its frame in place; one that answers later fits the window
 * again as its answer comes (frameExtentsChanged).
 */
const std::chrono::milliseconds FRAME_ESTIMATE_WAIT(100);

} // namespace

void SdlWindow::applyPixelFormat(const PixelFormat& f)
{
	SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, f.accelerated ? 1 : 0);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.redBits);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.greenBits);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blueBits);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
}

SdlWindow::SdlWindow(SdlApplication& app, SDL_Window* window, bool openGL, const PixelFormat& format) :
	m_app(app),
	m_window(window),
	m_id(SDL_GetWindowID(window)),
	m_x11Window(SdlX11WindowManager::x11Window(window)),
	m_openGL(openGL),
	m_format(format),
	m_listener(nullptr),
	m_view(nullptr),
	m_acceptsMouseMoved(false),
	m_hidesOnDeactivate(false),
	m_hiddenForDeactivation(false),
	m_miniaturized(false),
	m_fullScreen(WINDOWED),
	m_managerFullScreen(false),
	m_managerStateChanged(true),
	m_toggleQueued(false),
	m_exposed(false),
	m_drawableWidth(0),
	m_drawableHeight(0),
	m_minContentFitted(false),
	m_fittedFrame(),
	m_alive(std::make_shared<char>(0))
{
	m_windowedSize = contentSize();
	m_reportedFrame = frame();
	refreshDrawableSize();
	m_app.addWindow(this);
}

SdlWindow::~SdlWindow()
{
	if (!m_window)
		return; // detached: the platform went first
	if (m_view)
		m_view->detach();
	m_app.removeWindow(this);
	destroySdlWindow();
}

void SdlWindow::detach()
{
	if (!m_window)
		return;
	if (m_view)
		m_view->detach();
	destroySdlWindow();
	m_window = nullptr;
	m_alive.reset();
}

void SdlWindow::destroySdlWindow()
{
	// Once the window system is left, the window goes with the process.
	SDL_Window* window = m_window;
	m_app.serverCall([window] {SDL_DestroyWindow(window);});
}

bool SdlWindow::serverCall(const std::function<void()>& call) const
{
	// Not once the window system is left: SDL waits for the server's event
	// when it shows or hides a window, a wait that never ends once the
	// connection broke.
	return m_window && m_app.serverCall(call);
}

void SdlWindow::setListener(WindowListener* listener)
{
	m_listener = listener;
}

std::unique_ptr<GLView> SdlWindow::createGLView(GLView* share)
{
	if (m_view)
		lang::throwError(lang::Exception(lang::Format("The window has a view already")));
	SDL_GLContext context = nullptr;
	if (m_openGL && m_window)
	{
		SdlGLView* shareView = dynamic_cast<SdlGLView*>(share);
		if (shareView && !shareView->hasContext())
			shareView = nullptr;
		// Creating a context makes it current: the calling thread gets back
		// what it had current before (nothing, or a context it holds the lock of).
		SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
		SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
		// The shared view's lock first: it takes the server's lock after its own.
		if (shareView)
			shareView->lockContext();
		serverCall([&]
		{
			applyPixelFormat(m_format);
			SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareView ? 1 : 0);
			context = SDL_GL_CreateContext(m_window);
			// The window's first swap, while it is hidden: at a window's first
			// swap the OpenGL library asks the server which driver serves
			// it, and that question is met here, not in a frame.
			if (context)
				SDL_GL_SwapWindow(m_window);
			// A server that went fails it too: that is no failure of the context's own.
			if (!context && m_app.serverAnswers())
				SdlApplication::log(lang::Format("Creating the OpenGL context failed: {0}", SDL_GetError()).format().c_str());
			SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
			if (!shareView)
				SDL_GL_MakeCurrent(previousWindow, previousContext);
		});
		if (shareView)
		{
			shareView->makeCurrent();
			shareView->unlockContext();
		}
	}
	SdlGLView* view = new SdlGLView(*this, context);
	m_view = view;
	view->refreshPointerLocation(); // where it is now, before any motion
	return std::unique_ptr<GLView>(view);
}

void SdlWindow::viewDestroyed(SdlGLView* view)
{
	if (m_view == view)
		m_view = nullptr;
}

Rect SdlWindow::contentRect() const
{
	if (!m_window)
		return Rect();
	// What the window has, not what SDL asked for (see SdlX11Geometry).
	Rect content;
	bool asked = false;
	serverCall([&] {asked = SdlX11Geometry::contentRect(m_window, &content);});
	if (asked)
		return content;
	int x = 0, y = 0, w = 0, h = 0;
	SDL_GetWindowPosition(m_window, &x, &y);
	SDL_GetWindowSize(m_window, &w, &h);
	return Rect(x, y, w, h);
}

Rect SdlWindow::frame() const
{
	if (!m_window)
		return Rect();
	const Rect c = contentRect();
	int top = 0, left = 0, bottom = 0, right = 0;
	if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
		top = left = bottom = right = 0;
	return Rect(c.x - left, c.y - top, c.width + left + right, c.height + top + bottom);
}

void SdlWindow::setFrame(const Rect& rect)
{
	if (!m_window)
		return;
	int top = 0, left = 0, bottom = 0, right = 0;
	if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
		top = left = bottom = right = 0;
	const Size content = atLeastOne(Size(rect.width - left - right, rect.height - top - bottom));
	serverCall([&]
	{
		SDL_SetWindowPosition(m_window, rect.x + left, rect.y + top);
		SDL_SetWindowSize(m_window, content.width, content.height);
	});
	refreshDrawableSize();
}

Size SdlWindow::contentSize() const
{
	return contentRect().size();
}

void SdlWindow::setContentSize(const Size& size)
{
	if (!m_window)
		return;
	const Size s = atLeastOne(size);
	serverCall([&] {SDL_SetWindowSize(m_window, s.width, s.height);});
	refreshDrawableSize();
}

void SdlWindow::setMinContentSize(const Size& size)
{
	if (!m_window)
		return;
	serverCall([&]
	{
		// The usable area: the screen but for what a window manager keeps for
		// its panels (_NET_WORKAREA).
		SDL_Rect usable;
		const int display = std::max(SDL_GetWindowDisplayIndex(m_window), 0);
		if (SDL_GetDisplayUsableBounds(display, &usable) == 0)
		{
			m_minContentFitted = true;
			m_minContentSize = size;
			fitMinContentSize(size, Rect(usable.x, usable.y, usable.w, usable.h));
		}
		else
		{
			const Size s = atLeastOne(size);
			SDL_SetWindowMinimumSize(m_window, s.width, s.height);
		}
	});
	refreshDrawableSize();
}

void SdlWindow::fitMinContentSize(const Size& size, const Rect& usable)
{
	// The manager's frame; before it framed the window, its estimate, or,
	// from one that does not give it at once, the frame it last told (none
	// when it told none yet). An estimate that comes later comes as the
	// property's change, and the window fits again with it then
	// (frameExtentsChanged).
	SdlX11WindowManager::FrameExtents frame;
	SdlX11WindowManager::FrameExtents last;
	const bool lastKnown = m_app.lastFrame(&last);
	if (SdlX11WindowManager::frameExtents(m_window, &frame, FRAME_ESTIMATE_WAIT, lastKnown ? &last : nullptr))
		m_app.frameTold(frame);
	else if (SDL_GetWindowBordersSize(m_window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
		frame = SdlX11WindowManager::FrameExtents();
	m_fittedFrame = frame;
	const Size frameSize(frame.left + frame.right, frame.top + frame.bottom);
	const Size room = atLeastOne(Size(usable.width - frameSize.width, usable.height - frameSize.height));
	// A size that does not fit is the window's own where it is no larger:
	// the window would grow to it past the usable area's edge.
	const Rect now = contentRect();
	Size least = size;
	if (least.width > room.width)
		least.width = std::min(room.width, now.width);
	if (least.height > room.height)
		least.height = std::min(room.height, now.height);
	least = atLeastOne(least);
	SDL_SetWindowMinimumSize(m_window, least.width, least.height);
	// Grown to it, or larger than the usable area less the frame, the window
	// keeps its frame within the usable area, as near to its place as it fits.
	const Size grown(std::max(now.width, least.width), std::max(now.height, least.height));
	const Size content(std::min(grown.width, room.width), std::min(grown.height, room.height));
	if (content != grown)
		SDL_SetWindowSize(m_window, content.width, content.height);
	// Before a manager frames the window, its place is where the manager
	// puts the frame.
	const Point at = SdlX11Geometry::framed(m_window) ? Point(now.x - frame.left, now.y - frame.top) : now.origin();
	const auto within = [](int place, int start, int length, int extent)
	{
		return std::max(start, std::min(place, start + length - extent));
	};
	// Also where it stays: SDL has just moved the window to where it takes it to be.
	SdlX11Geometry::moveFrame(m_window, Point(within(at.x, usable.x, usable.width, content.width + frameSize.width),
		within(at.y, usable.y, usable.height, content.height + frameSize.height)));
}

void SdlWindow::frameExtentsChanged()
{
	// Full screen has no frame, and leaving it fits the window anew.
	if (!m_window || !m_minContentFitted || m_fullScreen != WINDOWED || m_managerFullScreen)
		return;
	SdlX11WindowManager::FrameExtents frame;
	bool told = false;
	serverCall([&] {told = SdlX11WindowManager::frameExtents(m_window, &frame, std::chrono::milliseconds(0), nullptr);});
	if (!told || (frame.left == m_fittedFrame.left && frame.right == m_fittedFrame.right &&
			frame.top == m_fittedFrame.top && frame.bottom == m_fittedFrame.bottom))
		return;
	setMinContentSize(m_minContentSize);
}

void SdlWindow::showAsKey()
{
	if (!m_window)
		return;
	m_hiddenForDeactivation = false;
	serverCall([this]
	{
		if (m_miniaturized)
			SDL_RestoreWindow(m_window);
		SDL_ShowWindow(m_window);
		SDL_RaiseWindow(m_window);
	});
	if (m_view)
		m_view->refreshPointerLocation();
}

void SdlWindow::orderOut()
{
	if (!m_window)
		return;
	m_hiddenForDeactivation = false;
	serverCall([this] {SDL_HideWindow(m_window);});
}

bool SdlWindow::isVisible() const
{
	return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0;
}

void SdlWindow::setAcceptsMouseMovedEvents(bool accept)
{
	m_acceptsMouseMoved = accept;
}

void SdlWindow::setAlwaysOnTop(bool onTop)
{
	serverCall([this, onTop] {SDL_SetWindowAlwaysOnTop(m_window, onTop ? SDL_TRUE : SDL_FALSE);});
}

void SdlWindow::setHidesOnDeactivate(bool hides)
{
	m_hidesOnDeactivate = hides;
	if (!hides && m_hiddenForDeactivation)
		showAfterActivation();
}

bool SdlWindow::isMiniaturized() const
{
	return m_miniaturized;
}

bool SdlWindow::supportsSystemFullScreen() const
{
	return m_app.systemFullScreen();
}

bool SdlWindow::isInFullScreen() const
{
	return m_fullScreen == ENTERING || m_fullScreen == FULL;
}

Size SdlWindow::refreshDrawableSize() const
{
	// On X11 the drawable is the window's content, pixel for pixel.
	const Size size = contentRect().size();
	m_drawableWidth = size.width;
	m_drawableHeight = size.height;
	return size;
}

Size SdlWindow::drawableSize() const
{
	if (m_app.isMainThread())
		return refreshDrawableSize();
	return Size(m_drawableWidth.load(), m_drawableHeight.load());
}

bool SdlWindow::notify(void (WindowListener::*call)(Window&))
{
	if (!m_listener)
		return true;
	std::weak_ptr<char> alive = m_alive;
	(m_listener->*call)(*this);
	return !alive.expired();
}

void SdlWindow::reportFrame()
{
	// The window manager's change reports the frame in its place.
	if (checkFullScreen())
		return;
	refreshDrawableSize();
	const Rect f = frame();
	if (f == m_reportedFrame)
		return;
	// The frame is the server's now, ahead of the events read so far: the
	// manager's state that may have changed with it is asked too.
	m_managerStateChanged = true;
	if (checkFullScreen())
		return;
	m_reportedFrame = f;
	if (m_view)
		m_view->refreshPointerLocation();
	if (!notify(&WindowListener::windowFrameChanged))
		return;
	if (m_view && m_view->listener())
		m_view->listener()->frameChanged();
}

void SdlWindow::handleWindowEvent(const SDL_WindowEvent& event)
{
	// A full-screen change of the window manager comes with these events:
	// its will-notification goes before the frame change.
	std::weak_ptr<char> alive = m_alive;
	checkFullScreen();
	if (alive.expired())
		return;
	switch (event.event)
	{
	case SDL_WINDOWEVENT_MINIMIZED:
		// SDL's own flags are not trusted here: they do not follow every event.
		if (!m_miniaturized)
		{
			m_miniaturized = true;
			notify(&WindowListener::windowWillMiniaturize);
		}
		break;
	case SDL_WINDOWEVENT_RESTORED:
	case SDL_WINDOWEVENT_MAXIMIZED:
		if (m_miniaturized)
		{
			m_miniaturized = false;
			if (!notify(&WindowListener::windowDidDeminiaturize))
				return;
		}
		reportFrame();
		break;
	case SDL_WINDOWEVENT_MOVED:
	case SDL_WINDOWEVENT_RESIZED:
	case SDL_WINDOWEVENT_SIZE_CHANGED:
		if (m_fullScreen == WINDOWED && m_window)
			m_windowedSize = contentSize();
		reportFrame();
		break;
	case SDL_WINDOWEVENT_EXPOSED:
		m_exposed = true;
		break;
	default:
		break;
	}
}

void SdlWindow::postStep(void (SdlWindow::*step)())
{
	std::weak_ptr<char> alive = m_alive;
	m_app.post([this, alive, step]()
	{
		if (!alive.expired())
			(this->*step)();
	});
}

void SdlWindow::toggleFullScreen()
{
	if (!supportsSystemFullScreen() || !m_window)
		return;
	switch (m_fullScreen)
	{
	case WINDOWED:
		beginFullScreenChange(true);
		break;
	case FULL:
		beginFullScreenChange(false);
		break;
	default:
		// A change is under way: a toggle after it (a second one cancels the first).
		m_toggleQueued = !m_toggleQueued;
		break;
	}
}

void SdlWindow::beginFullScreenChange(bool enter)
{
	m_fullScreen = enter ? ENTERING : LEAVING;
	postStep(enter ? &SdlWindow::enterFullScreen : &SdlWindow::exitFullScreen);
}

void SdlWindow::enterFullScreen()
{
	if (!notify(&WindowListener::windowWillEnterFullScreen))
		return;
	m_windowedSize = contentSize();
	// The window manager's to grant; without one nothing grants it, and
	// nothing would tell. Asked of it directly, not through SDL's full
	// screen, which would put the pointer back where it last saw it in the
	// window (see SdlX11WindowManager::requestFullScreen).
	bool managed = false;
	bool requested = false;
	const bool asked = serverCall([this, &managed, &requested]
	{
		managed = SdlX11WindowManager::running(m_window);
		if (managed)
			requested = SdlX11WindowManager::requestFullScreen(m_window, true);
	});
	if (!asked || !managed || !requested)
	{
		if (asked)
			SdlApplication::log(managed ?
				"Entering full screen failed: the window is not a window of the X server" :
				"Full screen is not available: no window manager is running to grant it");
		m_fullScreen = WINDOWED;
		m_toggleQueued = false;
		notify(&WindowListener::windowDidExitFullScreen);
		return;
	}
	// The frame change arrives with the window system's events, before the
	// next step when the manager is quick; after it the frame follows.
	postStep(&SdlWindow::didEnterFullScreen);
}

void SdlWindow::didEnterFullScreen()
{
	reportFrame();
	m_fullScreen = FULL;
	if (notify(&WindowListener::windowDidEnterFullScreen))
		toggleQueuedChange();
}

void SdlWindow::exitFullScreen()
{
	if (!notify(&WindowListener::windowWillExitFullScreen))
		return;
	serverCall([this]
	{
		SdlX11WindowManager::requestFullScreen(m_window, false);
		// A window manager that went meanwhile would leave the screen's size.
		SDL_SetWindowSize(m_window, m_windowedSize.width, m_windowedSize.height);
	});
	postStep(&SdlWindow::didExitFullScreen);
}

void SdlWindow::didExitFullScreen()
{
	reportFrame();
	m_fullScreen = WINDOWED;
	if (notify(&WindowListener::windowDidExitFullScreen))
		toggleQueuedChange();
}

void SdlWindow::toggleQueuedChange()
{
	if (!m_toggleQueued)
		return;
	m_toggleQueued = false;
	toggleFullScreen();
}

bool SdlWindow::fullScreenChangedOutside()
{
	if (!m_window || !supportsSystemFullScreen() || !m_managerStateChanged)
		return false;
	m_managerStateChanged = false;
	bool full = false;
	if (!serverCall([this, &full] {full = SdlX11WindowManager::isFullScreen(m_window);}) ||
		full == m_managerFullScreen)
		return false;
	m_managerFullScreen = full;
	// The manager granting or ending a change of ours, late or not, is no
	// change of its own.
	return (m_fullScreen == WINDOWED && full) || (m_fullScreen == FULL && !full);
}

void SdlWindow::followWindowSystem()
{
	// Also a size that SDL does not report: a window manager that grants a
	// full screen late gives the window the size that SDL took for granted
	// when it asked, and SDL drops that change as no change.
	std::weak_ptr<char> alive = m_alive;
	reportFrame();
	if (alive.expired() || !m_exposed)
		return;
	// A window moved across this one exposes it piece by piece: one repaint.
	m_exposed = false;
	if (m_view && m_view->listener())
		m_view->listener()->exposed();
}

bool SdlWindow::checkFullScreen()
{
	if (!fullScreenChangedOutside())
		return false;
	if (m_fullScreen == WINDOWED)
	{
		// The window manager's own change.
		m_fullScreen = FULL;
		if (!notify(&WindowListener::windowWillEnterFullScreen))
			return true;
		reportFrame();
		notify(&WindowListener::windowDidEnterFullScreen);
	}
	else
	{
		m_fullScreen = WINDOWED;
		if (!notify(&WindowListener::windowWillExitFullScreen))
			return true;
		if (contentSize() != m_windowedSize)
			serverCall([this] {SDL_SetWindowSize(m_window, m_windowedSize.width, m_windowedSize.height);});
		reportFrame();
		notify(&WindowListener::windowDidExitFullScreen);
	}
	return true;
}

void SdlWindow::hideForDeactivation()
{
	if (m_hidesOnDeactivate && isVisible() && serverCall([this] {SDL_HideWindow(m_window);}))
		m_hiddenForDeactivation = true;
}

void SdlWindow::showAfterActivation()
{
	if (m_hiddenForDeactivation && serverCall([this] {SDL_ShowWindow(m_window);}))
		m_hiddenForDeactivation = false;
}

} // platform

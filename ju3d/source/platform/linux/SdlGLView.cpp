#include "SdlGLView.h"

#include "SdlApplication.h"
#include "SdlWindow.h"
#include "SdlX11Pointer.h"

namespace platform
{

SdlGLView::SdlGLView(SdlWindow& window, SDL_GLContext context) :
	m_window(window),
	m_context(context),
	m_listener(nullptr),
	m_fullScreenCursor(true),
	m_depth(0),
	m_owner(std::thread::id()),
	m_pointerX(0),
	m_pointerY(0)
{
}

SdlGLView::~SdlGLView()
{
	detach();
	m_window.viewDestroyed(this);
}

void SdlGLView::detach()
{
	// Nobody else holds the lock now, so the context is current nowhere else.
	std::lock_guard<std::recursive_mutex> lock(m_lock);
	if (!m_context)
		return;
	// Once the window system is left, the context goes with the process.
	const SDL_GLContext context = m_context;
	SDL_Window* const window = m_window.sdlWindow();
	m_window.application().serverCall([this, context, window]
	{
		SDL_Window* const currentWindow = SDL_GL_GetCurrentWindow();
		const SDL_GLContext current = SDL_GL_GetCurrentContext();
		if (m_kept.holdsObjects() && window && SDL_GL_MakeCurrent(window, context) == 0)
		{
			m_kept.release();
			if (current != context)
				SDL_GL_MakeCurrent(currentWindow, current);
		}
		if (SDL_GL_GetCurrentContext() == context)
			SDL_GL_MakeCurrent(nullptr, nullptr);
		SDL_GL_DeleteContext(context);
	});
	m_context = nullptr;
}

bool SdlGLView::hasContext() const
{
	return m_context != nullptr;
}

bool SdlGLView::heldByCaller() const
{
	return m_owner.load() == std::this_thread::get_id();
}

bool SdlGLView::serverCall(const std::function<bool()>& call) const
{
	// Making a context current and swapping talk to the X server; the
	// caller holds the server's lock with the context's.
	bool result = false;
	return m_window.application().serverCall([&] {result = call();}) && result;
}

void SdlGLView::lockContext()
{
	m_lock.lock();
	if (m_depth++ == 0)
	{
		m_owner = std::this_thread::get_id();
		// While the context is current the server's lock is held: drawing
		// may talk to the server too (the driver asks it about the drawable).
		m_window.application().lockServer();
		if (m_context)
			serverCall([this] {return SDL_GL_MakeCurrent(m_window.sdlWindow(), m_context) == 0;});
	}
}

void SdlGLView::unlockContext()
{
	if (!heldByCaller())
		return; // not the holder: there is nothing of its own to release
	if (--m_depth == 0)
	{
		if (m_context)
			serverCall([] {return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;});
		m_window.application().unlockServer();
		m_owner = std::thread::id();
	}
	m_lock.unlock();
}

bool SdlGLView::makeCurrent()
{
	return m_context && heldByCaller() &&
		serverCall([this] {return SDL_GL_MakeCurrent(m_window.sdlWindow(), m_context) == 0;});
}

bool SdlGLView::setSwapInterval(int interval)
{
	return m_context && heldByCaller() && serverCall([interval] {return SDL_GL_SetSwapInterval(interval) == 0;});
}

void SdlGLView::flush()
{
	if (!m_context || !heldByCaller())
		return;
	// Only the frames flushed once the focus went are kept: the game's frames
	// stop after a delay, and its last one must show again after an expose.
	// The frames of normal play keep none and ask the context nothing.
	SdlApplication& application = m_window.application();
	const bool keep = application.keepsFrames();
	const Size size = m_window.lastDrawableSize();
	serverCall([this, keep, size]
	{
		if (keep)
			m_kept.keep(size.width, size.height);
		else
			m_kept.drop();
		SDL_GL_SwapWindow(m_window.sdlWindow());
		return true;
	});
	if (keep)
		application.frameKept();
}

bool SdlGLView::redisplay()
{
	return m_context && heldByCaller() && serverCall([this]
	{
		if (!m_kept.restore())
			return false;
		SDL_GL_SwapWindow(m_window.sdlWindow());
		return true;
	});
}

void SdlGLView::update()
{
}

void SdlGLView::attachFullScreen()
{
}

Size SdlGLView::drawableSize() const
{
	return m_window.drawableSize();
}

Point SdlGLView::pointerLocation() const
{
	return Point(m_pointerX.load(), m_pointerY.load());
}

void SdlGLView::refreshPointerLocation()
{
	SDL_Window* window = m_window.sdlWindow();
	Point p;
	bool asked = false;
	if (window)
		m_window.application().serverCall([&] {asked = SdlX11Pointer::position(window, &p);});
	if (asked)
		setPointerLocation(p.x, p.y);
}

void SdlGLView::setPointerLocation(int x, int y)
{
	m_pointerX = x;
	m_pointerY = y;
}

void SdlGLView::setListener(ViewListener* listener)
{
	m_listener = listener;
}

void SdlGLView::setFullScreenCursor(bool fullScreen)
{
	m_fullScreenCursor = fullScreen;
	if (m_window.sdlWindow() && SDL_GetMouseFocus() == m_window.sdlWindow())
		m_window.application().updateCursor(m_window, m_pointerX.load(), m_pointerY.load());
}

} // platform

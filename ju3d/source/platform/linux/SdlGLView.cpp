#include "SdlGLView.h"

#include "SdlApplication.h"
#include "SdlWindow.h"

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
	if (!serverCalls())
	{
		m_context = nullptr; // goes with the process
		return;
	}
	if (SDL_GL_GetCurrentContext() == m_context)
		SDL_GL_MakeCurrent(nullptr, nullptr);
	SDL_GL_DeleteContext(m_context);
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

bool SdlGLView::serverCalls() const
{
	// Making a context current and swapping talk to the X server.
	return !m_window.application().windowSystemLeft();
}

void SdlGLView::lockContext()
{
	m_lock.lock();
	if (m_depth++ == 0)
	{
		m_owner = std::this_thread::get_id();
		if (m_context && serverCalls())
			SDL_GL_MakeCurrent(m_window.sdlWindow(), m_context);
	}
}

void SdlGLView::unlockContext()
{
	if (!heldByCaller())
		return; // not the holder: there is nothing of its own to release
	if (--m_depth == 0)
	{
		if (m_context && serverCalls())
			SDL_GL_MakeCurrent(nullptr, nullptr);
		m_owner = std::thread::id();
	}
	m_lock.unlock();
}

bool SdlGLView::makeCurrent()
{
	return m_context && heldByCaller() && serverCalls() && SDL_GL_MakeCurrent(m_window.sdlWindow(), m_context) == 0;
}

bool SdlGLView::setSwapInterval(int interval)
{
	return m_context && heldByCaller() && serverCalls() && SDL_GL_SetSwapInterval(interval) == 0;
}

void SdlGLView::flush()
{
	if (m_context && heldByCaller() && serverCalls())
		SDL_GL_SwapWindow(m_window.sdlWindow());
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

#ifndef PLATFORM_LINUX_SDLGLVIEW_H
#define PLATFORM_LINUX_SDLGLVIEW_H

#include <platform/GLView.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform
{

class SdlWindow;

/**
 * The content view of an SDL window with its OpenGL context; see
 * platform::GLView. GLX lets a context be current on one thread at a time and
 * Mesa does not refuse a second one, so the context lock is what enforces it.
 */
class SdlGLView : public GLView
{
public:
	/** Takes over context (null: a view without OpenGL). */
	SdlGLView(SdlWindow& window, SDL_GLContext context);
	~SdlGLView() override;

	bool hasContext() const override;
	void lockContext() override;
	void unlockContext() override;
	bool makeCurrent() override;
	bool setSwapInterval(int interval) override;
	void flush() override;
	void update() override;
	void attachFullScreen() override;
	Size drawableSize() const override;
	Point pointerLocation() const override;
	void setListener(ViewListener* listener) override;
	void setFullScreenCursor(bool fullScreen) override;

	// For the window and the application (main thread).

	ViewListener* listener() const {return m_listener;}
	bool fullScreenCursor() const {return m_fullScreenCursor;}
	void setPointerLocation(int x, int y);
	/** The window goes away with the platform: deletes the context. */
	void detach();

private:
	SdlWindow& m_window;
	SDL_GLContext m_context;
	ViewListener* m_listener;
	bool m_fullScreenCursor;
	std::recursive_mutex m_lock;
	/** Levels the owning thread holds; changed only by the holder. */
	int m_depth;
	std::atomic<std::thread::id> m_owner;
	std::atomic<int> m_pointerX;
	std::atomic<int> m_pointerY;

	bool heldByCaller() const;
	/** Whether the view may still call the X server (not once the window system is left). */
	bool serverCalls() const;

	SdlGLView(const SdlGLView&) = delete;
	SdlGLView& operator=(const SdlGLView&) = delete;
};

} // platform

#endif

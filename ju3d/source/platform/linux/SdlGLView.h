#ifndef PLATFORM_LINUX_SDLGLVIEW_H
#define PLATFORM_LINUX_SDLGLVIEW_H

#include "SdlKeptFrame.h"

#include <platform/GLView.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <functional>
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
	/** Keeps the frame (SdlKeptFrame) once the focus went (SdlApplication::keepsFrames), then swaps. */
	void flush() override;
	bool redisplay() override;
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
	/**
	 * Sets the pointer's location to where the X server has it now: motion
	 * events tell it only when the pointer moves, not when the window moves,
	 * changes size or shows under a pointer that stayed put (a full-screen
	 * switch).
	 */
	void refreshPointerLocation();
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
	/** The frame of the last flush when it was kept; under the context lock. */
	SdlKeptFrame m_kept;

	bool heldByCaller() const;
	/** Runs call on the X server (SdlApplication::serverCall): false when it did not run or failed. */
	bool serverCall(const std::function<bool()>& call) const;

	SdlGLView(const SdlGLView&) = delete;
	SdlGLView& operator=(const SdlGLView&) = delete;
};

} // platform

#endif

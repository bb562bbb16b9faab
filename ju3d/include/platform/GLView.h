#ifndef PLATFORM_GLVIEW_H
#define PLATFORM_GLVIEW_H

#include <platform/Point.h>
#include <platform/Size.h>

namespace platform
{

class ViewListener;

/**
 * The content view of a window with its OpenGL context (Window::createGLView).
 *
 * Context lock: lockContext and unlockContext are a recursive lock per context.
 * The first lockContext of a thread makes the context current on that thread;
 * the last unlockContext makes it not current again. A context is current on at
 * most one thread at a time, so every thread that draws takes the lock first:
 * the display-link thread around a frame, the main thread around a reshape.
 * Operations marked "under the lock" need the calling thread to hold it.
 *
 * When the system refused the window's pixel format the view has no context
 * (hasContext() is false): the lock still locks, and the context operations do
 * nothing and report failure; OpenGL calls made then fail in the renderers.
 *
 * Threads: the lock, the context operations, drawableSize and pointerLocation
 * from any thread; everything else on the main thread. A view is destroyed on
 * the main thread, before its window, while no other thread holds its lock.
 */
class GLView
{
public:
	virtual ~GLView() {}

	/** The view has an OpenGL context. */
	virtual bool hasContext() const = 0;

	/** Takes the context lock (recursive); the first level makes the context current. */
	virtual void lockContext() = 0;
	/** Releases one level; the last makes the context not current on this thread. */
	virtual void unlockContext() = 0;

	/**
	 * Under the lock: makes the context current on the calling thread (the
	 * lock did already; kept for code written for systems whose lock does not).
	 * False without a context or when the calling thread does not hold the lock.
	 */
	virtual bool makeCurrent() = 0;

	/**
	 * Under the lock: waits for that many display refreshes between buffer
	 * swaps (1: synchronised with the display). False when the system refuses
	 * (a virtual display may); drawing goes on unsynchronised.
	 */
	virtual bool setSwapInterval(int interval) = 0;

	/** Under the lock: shows the drawn frame (swaps the buffers). */
	virtual void flush() = 0;

	/**
	 * Under the lock: shows the frame of the last flush again, as it was
	 * (where the window system keeps no picture of a window, which needs one
	 * after an expose), without drawing it anew. False when there is none:
	 * nothing was flushed yet, the driver cannot keep a frame, or the view
	 * did not keep the last one (a view may keep only the frames of an
	 * application whose frames are about to stop or stopped: the Linux
	 * views, those flushed once the keyboard focus went).
	 */
	virtual bool redisplay() = 0;

	/**
	 * Under the lock: lets the context follow a change of the view's size or
	 * screen. Nothing to do where the context follows by itself.
	 */
	virtual void update() = 0;

	/**
	 * Under the lock: attaches the context to the whole screen, for systems
	 * whose full-screen contexts need it. Nothing to do where a full-screen
	 * window's view draws like any other.
	 */
	virtual void attachFullScreen() = 0;

	/** The size of the view's drawable in pixels (any thread). */
	virtual Size drawableSize() const = 0;

	/**
	 * The pointer's last known position in the view, in pixels from the top
	 * left (any thread): from its last movement, or where it was when the
	 * view last moved, changed size or showed (a full-screen switch) under
	 * a pointer that stayed put. It may lie outside the view when the
	 * pointer left it.
	 */
	virtual Point pointerLocation() const = 0;

	/** The receiver of the view's input and frame changes (null: none). Not owned. */
	virtual void setListener(ViewListener* listener) = 0;

	/**
	 * The cursor over the view. true (full-screen mode): hidden over the whole
	 * view. false (windowed): the arrow in the 15 x 15 pixel square at the
	 * bottom-right corner, where the window's resize handle is, and hidden
	 * everywhere else in the view.
	 */
	virtual void setFullScreenCursor(bool fullScreen) = 0;
};

} // platform

#endif

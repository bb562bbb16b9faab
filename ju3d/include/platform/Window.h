#ifndef PLATFORM_WINDOW_H
#define PLATFORM_WINDOW_H

#include <platform/Rect.h>
#include <platform/Size.h>

#include <memory>

namespace platform
{

class GLView;
class WindowListener;

/**
 * A top-level window (Platform::createWindow). Windows are created hidden.
 *
 * Geometry is in screen pixels, origin at the top left. The content is the area
 * inside the decorations, where the view draws; the frame includes the
 * decorations (equal to the content for a borderless window).
 *
 * Threads: main thread only. A window is destroyed on the main thread after its
 * view and before the platform.
 */
class Window
{
public:
	enum Style
	{
		/** Title bar; closable, miniaturisable and resizable by the user. */
		TITLED,
		/** No decorations; for covering the screen. */
		BORDERLESS
	};

	virtual ~Window() {}

	/** The receiver of the window's notifications (null: none). Not owned. */
	virtual void setListener(WindowListener* listener) = 0;

	/**
	 * Creates the window's content view, which fills the window and is the one
	 * receiver of its input. With share, the new view's context shares textures,
	 * buffers and programs with that view's context (made under share's lock,
	 * and neither context is current afterwards). One view per window; the view
	 * must be destroyed before the window. When the window has no OpenGL (its
	 * pixel format was refused), the view has no context.
	 */
	virtual std::unique_ptr<GLView> createGLView(GLView* share) = 0;

	virtual Rect frame() const = 0;
	/** Moves and sizes the window so that its frame is rect. */
	virtual void setFrame(const Rect& rect) = 0;

	virtual Size contentSize() const = 0;
	/** Sizes the content, no smaller than the minimum content size. */
	virtual void setContentSize(const Size& size) = 0;
	/**
	 * The smallest content size the user can give the window; grows the
	 * window to it when smaller. Where the screen's usable area (less the
	 * window's frame) cannot hold it, the smallest size in that direction is
	 * the window's own, at most the usable area's. The window, with its
	 * frame, is then within the usable area, as near to its place as fits.
	 */
	virtual void setMinContentSize(const Size& size) = 0;

	/** Shows the window (restoring it when miniaturised) in front of the others and gives it the keyboard focus. */
	virtual void showAsKey() = 0;
	/** Hides the window. */
	virtual void orderOut() = 0;
	virtual bool isVisible() const = 0;

	/**
	 * Whether the view receives mouseMoved (movements without a button held);
	 * false at creation. Drags are always delivered.
	 */
	virtual void setAcceptsMouseMovedEvents(bool accept) = 0;

	/** Keeps the window above every other window, including the desktop's panels and menus. */
	virtual void setAlwaysOnTop(bool onTop) = 0;

	/** Hides the window while the application is not active and shows it again on activation. */
	virtual void setHidesOnDeactivate(bool hides) = 0;

	/** The window is miniaturised (as the platform last reported it). */
	virtual bool isMiniaturized() const = 0;

	/** The window can enter the system's full-screen mode (toggleFullScreen). */
	virtual bool supportsSystemFullScreen() const = 0;

	/**
	 * Enters or leaves the system's full-screen mode. Returns at once: the
	 * change and its notifications (WindowListener) follow from the run loop.
	 * A toggle while a change is under way applies after it. Nothing when
	 * supportsSystemFullScreen() is false.
	 */
	virtual void toggleFullScreen() = 0;

	/** The window is in the system's full-screen mode or entering it. */
	virtual bool isInFullScreen() const = 0;
};

} // platform

#endif

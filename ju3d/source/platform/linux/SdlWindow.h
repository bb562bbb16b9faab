#ifndef PLATFORM_LINUX_SDLWINDOW_H
#define PLATFORM_LINUX_SDLWINDOW_H

#include <platform/PixelFormat.h>
#include <platform/Window.h>

#include "SdlX11WindowManager.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <functional>
#include <memory>

namespace platform
{

class SdlApplication;
class SdlGLView;

/** A window of the SDL platform; see platform::Window. */
class SdlWindow : public Window
{
public:
	/** Takes over window (made with SDL_WINDOW_OPENGL when openGL). */
	SdlWindow(SdlApplication& app, SDL_Window* window, bool openGL, const PixelFormat& format);
	~SdlWindow() override;

	void setListener(WindowListener* listener) override;
	std::unique_ptr<GLView> createGLView(GLView* share) override;
	Rect frame() const override;
	void setFrame(const Rect& rect) override;
	Size contentSize() const override;
	void setContentSize(const Size& size) override;
	void setMinContentSize(const Size& size) override;
	void showAsKey() override;
	void orderOut() override;
	bool isVisible() const override;
	void setAcceptsMouseMovedEvents(bool accept) override;
	void setAlwaysOnTop(bool onTop) override;
	void setHidesOnDeactivate(bool hides) override;
	bool isMiniaturized() const override;
	bool supportsSystemFullScreen() const override;
	void toggleFullScreen() override;
	bool isInFullScreen() const override;

	// For the application and the view (main thread unless noted).

	/** Sets SDL's OpenGL attributes to format (before making a window or a context). */
	static void applyPixelFormat(const PixelFormat& format);

	SdlApplication& application() const {return m_app;}
	SDL_Window* sdlWindow() const {return m_window;}
	/** The X window (0 when it is none). */
	unsigned long x11Window() const {return m_x11Window;}
	/** The window manager changed its states of the window (_NET_WM_STATE): checkFullScreen asks them. */
	void managerStateChanged() {m_managerStateChanged = true;}
	/**
	 * The window manager told its frame of the window, or its estimate of
	 * it, anew (_NET_FRAME_EXTENTS): a smallest content size set before fits
	 * the window again with a frame other than the one it was fitted with.
	 */
	void frameExtentsChanged();
	Uint32 id() const {return m_id;}
	bool hasOpenGL() const {return m_openGL;}
	const PixelFormat& pixelFormat() const {return m_format;}
	SdlGLView* view() const {return m_view;}
	void viewDestroyed(SdlGLView* view);
	bool acceptsMouseMovedEvents() const {return m_acceptsMouseMoved;}
	WindowListener* listener() const {return m_listener;}

	/** The drawable size: asked on the main thread, as last seen there on other threads. */
	Size drawableSize() const;
	/** The drawable size as last seen on the main thread (asks nothing). */
	Size lastDrawableSize() const {return Size(m_drawableWidth.load(), m_drawableHeight.load());}

	/** A window event of this window from the run loop. */
	void handleWindowEvent(const SDL_WindowEvent& event);

	/**
	 * Follows a full-screen change that the window manager made on its own
	 * (its keys, `wmctrl`); true when there was one. Asks the server only
	 * when the manager's states of the window changed since it last asked
	 * (managerStateChanged), and once at first.
	 */
	bool checkFullScreen();

	/**
	 * After each batch of events: follows what the window system changed,
	 * told or not: a full-screen change of the window manager, and a frame
	 * that differs from the one the listeners last heard of; then tells the
	 * view's listener once of the batch's exposes.
	 */
	void followWindowSystem();

	/** Deactivation: hides the window when it asks for it and is visible. */
	void hideForDeactivation();
	/** Activation: shows the window again when deactivation hid it. */
	void showAfterActivation();

	/** The platform goes away first: destroys the view's context and the SDL window. */
	void detach();

private:
	enum FullScreenState
	{
		WINDOWED,
		ENTERING,
		FULL,
		LEAVING
	};

	SdlApplication& m_app;
	SDL_Window* m_window;
	Uint32 m_id;
	unsigned long m_x11Window;
	bool m_openGL;
	PixelFormat m_format;
	WindowListener* m_listener;
	SdlGLView* m_view;
	bool m_acceptsMouseMoved;
	bool m_hidesOnDeactivate;
	bool m_hiddenForDeactivation;
	bool m_miniaturized;
	FullScreenState m_fullScreen;
	/** The window manager's full screen of the window as last seen on the server. */
	bool m_managerFullScreen;
	/** The manager's states of the window changed since they were last asked. */
	bool m_managerStateChanged;
	bool m_toggleQueued;
	Size m_windowedSize;
	Rect m_reportedFrame;
	/** An expose came in this batch of events. */
	bool m_exposed;
	mutable std::atomic<int> m_drawableWidth;
	mutable std::atomic<int> m_drawableHeight;
	/** The smallest content size asked for last (setMinContentSize), when it was fitted to the usable area. */
	bool m_minContentFitted;
	Size m_minContentSize;
	/** The manager's frame that the last fit counted with (none when it knew of none). */
	SdlX11WindowManager::FrameExtents m_fittedFrame;
	/** Expires with the window: posted steps of a full-screen change check it. */
	std::shared_ptr<char> m_alive;

	/** The content's rectangle on the screen as the window system has it. */
	Rect contentRect() const;
	/**
	 * Sets the smallest content size: size, or where the usable area (in
	 * screen pixels) less the window manager's frame cannot hold it, the
	 * window's own size, at most what it can hold; and puts the window, with
	 * the frame, within the usable area (under the server lock).
	 */
	void fitMinContentSize(const Size& size, const Rect& usable);
	Size refreshDrawableSize() const;
	/** Destroys the SDL window (not once the window system is left). */
	void destroySdlWindow();
	/** Runs call on the X server (SdlApplication::serverCall); false when it did not run. */
	bool serverCall(const std::function<void()>& call) const;
	/** Tells the listeners when the frame differs from the one they last heard of. */
	void reportFrame();
	/** Starts entering or leaving the system full screen: its steps run from the run loop. */
	void beginFullScreenChange(bool enter);
	/** Runs step from the run loop unless the window is gone by then. */
	void postStep(void (SdlWindow::*step)());
	void enterFullScreen();
	void didEnterFullScreen();
	void exitFullScreen();
	void didExitFullScreen();
	void toggleQueuedChange();
	/**
	 * The window manager's full screen changed since last seen, other than
	 * to the state of ours (requested or under way): a change of its own.
	 * Reads the server after a change of the manager's states; a change is
	 * told once.
	 */
	bool fullScreenChangedOutside();
	bool notify(void (WindowListener::*call)(Window&));

	SdlWindow(const SdlWindow&) = delete;
	SdlWindow& operator=(const SdlWindow&) = delete;
};

} // platform

#endif

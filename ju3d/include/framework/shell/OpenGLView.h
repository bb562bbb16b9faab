#ifndef FRAMEWORK_SHELL_OPENGLVIEW_H
#define FRAMEWORK_SHELL_OPENGLVIEW_H

#include <framework/App.h>
#include <framework/shell/MyEvent.h>
#include <lang/Array.h>
#include <platform/ViewListener.h>

#include <memory>
#include <mutex>

namespace gr
{
class Context;
}

namespace platform
{
class DisplayLink;
class GLView;
class Platform;
class Window;
}

class AppDelegate;

/**
 * The OpenGL view of a window: owns the window's platform view with its
 * OpenGL context, drives the frame loop from a display link on a thread of
 * its own, and turns the view's input into queued MyEvent records that the
 * next frame hands to the framework::App.
 *
 * Locks, always taken in this order: the update lock (around every frame,
 * reshape and resolution change; a full-screen view shares the main view's),
 * the OpenGL context lock of the platform view, the input lock (around the
 * queue). Both monitors are recursive: updates start and stop inside frames
 * and inside input callbacks.
 *
 * Threads: the producers, reshape, construction and destruction on the main
 * thread; updateGame on the display-link thread; startAnimation and
 * stopAnimation on either (the game's OS interface calls come from frames).
 */
class OpenGLView : public platform::ViewListener
{
public:
	typedef std::recursive_mutex	Lock;

	/**
	 * Takes the update lock, then the view's OpenGL context lock, for one
	 * scope (either may be absent when view is null: nothing is locked).
	 */
	class UpdateScope
	{
	public:
		explicit UpdateScope( OpenGLView* view );
		~UpdateScope();

	private:
		OpenGLView*		m_view;

		UpdateScope( const UpdateScope& );
		UpdateScope& operator=( const UpdateScope& );
	};

	/**
	 * Creates the window's platform view, sharing share's OpenGL context
	 * when given, and a stopped display link; makes the context current (under
	 * its lock) and asks for a swap interval of 1. The cursor mode starts as
	 * full screen: a windowed view's owner turns it off.
	 */
	OpenGLView( platform::Platform& platform, platform::Window& window, OpenGLView* share );

	/** Stops and destroys the display link (waiting for a frame in flight), then the platform view. */
	~OpenGLView() override;

	/** The engine context (not owned). */
	void						setContext( gr::Context* context )				{m_context = context;}
	gr::Context*				context() const									{return m_context;}

	/** The delegate whose update is the frame tick (not owned). */
	void						setMainController( AppDelegate* controller )	{m_controller = controller;}
	AppDelegate*				controller() const								{return m_controller;}

	/** Shares another view's update lock (a full-screen view takes the main view's). */
	void						setUpdateLock( const std::shared_ptr<Lock>& lock )	{m_updateLock = lock;}
	const std::shared_ptr<Lock>&	updateLock() const							{return m_updateLock;}

	/** The platform view with the OpenGL context. */
	platform::GLView&			openGLContext() const							{return *m_glView;}

	/** Cursor mode: true hides the cursor over the whole view; false keeps the arrow in the resize corner. */
	void						setFullScreen( bool fullScreen );
	bool						fullScreen() const								{return m_fullScreen;}

	/**
	 * Nothing while no App exists. Otherwise queues the pointer's position
	 * (kind 4) unless the mouse is captured, tells the App activate(true) and
	 * activateAudio(true) under the update and context locks, and starts the
	 * display link when it is not running.
	 */
	void						startAnimation();

	/**
	 * Stops the display link when it is running (a frame in flight ends
	 * first, under the update lock), then, when an App exists, tells it
	 * activate(false) and activateAudio(false) under the update and context
	 * locks.
	 */
	void						stopAnimation();

	/** Stops the display link without telling the App (any thread; never waits). */
	void						stopDisplayLink();

	/** The display link runs. */
	bool						isAnimating() const;

	/**
	 * Destroys the display link, waiting for a callback in flight: no frame of
	 * this view begins afterwards. Call without holding the update lock.
	 */
	void						destroyDisplayLink();

	/** Shows the drawn frame (the calling thread holds the context lock). */
	void						present();

	/**
	 * Main thread, on every frame change: under the update and context locks
	 * lets the context follow; when the controller has an engine context whose
	 * size differs from the drawable's, resets it and tells the App
	 * resolutionChanged() and update(0, context, 1).
	 */
	void						reshape();

	/**
	 * Main thread: queues the pointer's position in the view (kind 4) while
	 * an App exists and the mouse is not captured. Every frame change (a
	 * move too, which changes no size) does it after reshape: the pointer
	 * stayed put while the view moved under it.
	 */
	void						queuePointer();

	/**
	 * One frame (the display link's callback): under the update lock, when
	 * the link still runs, takes the context lock, dispatches the queued
	 * events and runs the controller's tick. An exception ends the frame and
	 * goes to the controller (AppDelegate::fail), which stops the frame loop.
	 */
	void						updateGame();

	/**
	 * Nothing while no App exists (the events stay queued). Otherwise, under
	 * the input lock, takes every queued event off the queue, then dispatches
	 * them in order; events queued meanwhile wait for the next frame.
	 */
	void						delegateEvents();

	/** Appends an event to the queue under the input lock (any thread). */
	void						queueEvent( const MyEvent& event );

	/** Events waiting (any thread). */
	int							queuedEvents() const;

	/** The key of a character of a key event (ignoring modifiers); KEY_NONE for the rest. */
	static framework::App::KeyType	mapKey( int character );

	// platform::ViewListener (main thread)
	void						keyDown( const platform::KeyEvent& event ) override;
	void						keyUp( const platform::KeyEvent& event ) override;
	void						flagsChanged( const platform::ModifierEvent& event ) override;
	void						mouseDown( const platform::MouseEvent& event ) override;
	void						mouseUp( const platform::MouseEvent& event ) override;
	void						mouseMoved( const platform::MouseEvent& event ) override;
	void						mouseDragged( const platform::MouseEvent& event ) override;
	void						scrollWheel( const platform::ScrollEvent& event ) override;
	void						touch( const platform::Touch& touch ) override;
	void						frameChanged() override;
	/**
	 * While the display link is stopped, shows the last frame again under the
	 * update and context locks (platform::GLView::redisplay): the game does
	 * not advance. While it runs, the next frame draws the view anew.
	 */
	void						exposed() override;

private:
	std::unique_ptr<platform::GLView>		m_glView;
	AppDelegate*							m_controller;
	std::unique_ptr<platform::DisplayLink>	m_displayLink;
	gr::Context*							m_context;
	lang::Array<MyEvent>					m_eventQueue;
	/** The events of the frame being dispatched (kept to reuse its storage). */
	lang::Array<MyEvent>					m_dispatching;
	mutable Lock							m_inputLock;
	std::shared_ptr<Lock>					m_updateLock;
	bool									m_fullScreen;

	void						getFrameForTime();
	void						dispatch( framework::App& app, const MyEvent& event );
	bool						mouseCaptured() const;
	void						queueMouse( int kind, const platform::MouseEvent& event );

	OpenGLView( const OpenGLView& );
	OpenGLView& operator=( const OpenGLView& );
};

#endif

#ifndef FRAMEWORK_SHELL_APPDELEGATE_H
#define FRAMEWORK_SHELL_APPDELEGATE_H

#include <framework/App.h>
#include <gr/Context.h>
#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_State.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <platform/ApplicationDelegate.h>
#include <platform/Size.h>
#include <platform/WindowListener.h>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdint.h>

namespace platform
{
class Platform;
class Window;
}

namespace framework
{
class ShellOSInterface;
}

class OpenGLView;

/**
 * The present callback of the graphics context: shows the frame of the
 * current view of the running AppDelegate (AppDelegate::flushBuffer).
 */
void present();

/**
 * The application shell around the game: builds the window, its OpenGL view,
 * the OS interface, the configuration and the graphics context at launch,
 * hands control to the game through framework::configure and framework::init,
 * runs the frame tick, starts and stops the frame loop with the application's
 * activation and the window's miniaturisation, switches full screen, shows an
 * alert and terminates on an error, and tears everything down once at
 * termination.
 *
 * Full screen comes in two modes, chosen at launch: the system's own mode
 * when the main window offers it, else a separate borderless window covering
 * the screen with a second OpenGLView that shares the main view's OpenGL
 * context and update lock.
 *
 * Threads: everything on the platform's main thread, except update (the
 * frame tick, on the display-link thread inside the view's update and context
 * locks), startUpdate and stopUpdate (also from frames, through the game's
 * OS interface), flushBuffer (from the context's present), fail and post.
 * The frame thread never waits for the main thread: what it asks of it is
 * posted.
 */
class AppDelegate : public platform::ApplicationDelegate, public platform::WindowListener
{
public:
	/**
	 * Makes a graphics context of one kind on the OpenGL context current on
	 * the calling thread, or throws (a lang::Throwable) when it cannot.
	 */
	typedef std::function<gr::Context*( int width, int height, gr::Context::OrientationType orientation,
		void (*present)() )>				RendererFactory;
	/** The back ends by gr::Context::PlatformType. */
	typedef std::map<int, RendererFactory>	RendererTable;
	/** Microseconds since the epoch. */
	typedef std::function<int64_t()>		Clock;

	/** 7 (OpenGL 2.0): gr::GL_createContext; 6 (OpenGL 1.4): gr::GL1_createContext. */
	static RendererTable					defaultRenderers();

	/** The system's wall clock (lang::System::currentTimeMicros). */
	static int64_t							systemClock();

	/** A delegate with the default renderers and the system clock. */
	explicit AppDelegate( platform::Platform& platform );
	AppDelegate( platform::Platform& platform, const RendererTable& renderers, const Clock& clock );

	/** Tears down what the termination has not (main thread). */
	~AppDelegate() override;

	/** The delegate that the present callback serves (the last one made), or null. */
	static AppDelegate*						shared();

	// platform::ApplicationDelegate

	/**
	 * The launch; an error shows "Error while initializing" and terminates.
	 * Error alerts (this one and "Error!") also go to the platform's log.
	 * Once the system asked the application to end (Platform::terminationAsked)
	 * the launch goes no further than the step it is in (the window, its view,
	 * the game's configuration, a renderer's attempt, the context): it makes
	 * no graphics context and starts no game, and a launch that fails shows
	 * and logs nothing: the request ends the application.
	 */
	void									didFinishLaunching() override;
	/** Starts the frame loop (unless the game stopped it or the window is miniaturised); a pending full-screen request follows. */
	void									didBecomeActive() override;
	/** Stops the frame loop (unless the game stopped it or the window is miniaturised). */
	void									willResignActive() override;
	/** True: closing the window quits. */
	bool									shouldTerminateAfterLastWindowClosed() override;
	/** Stops the frame loop, stops observing and tears down. */
	void									willTerminate() override;

	// platform::WindowListener (the main window)
	void									windowWillMiniaturize( platform::Window& window ) override;
	void									windowDidDeminiaturize( platform::Window& window ) override;
	void									windowWillEnterFullScreen( platform::Window& window ) override;
	void									windowDidEnterFullScreen( platform::Window& window ) override;
	void									windowWillExitFullScreen( platform::Window& window ) override;
	void									windowDidExitFullScreen( platform::Window& window ) override;

	/** Any thread: restarts the frame clock, then startAnimation on the current view. */
	void									startUpdate();
	/** Any thread: stopAnimation on the current view. */
	void									stopUpdate();

	/**
	 * The frame tick, inside the view's update and context locks: advances
	 * the clock (every tick), and when the context is ready its time by the
	 * clamped time step, calls the App's update(dt, context, 3) (dt 0 during a
	 * system full-screen animation) and, once the App asked to quit, posts the
	 * termination. Exceptions propagate to the view (OpenGLView::updateGame).
	 */
	void									update();

	/** present on the current view. */
	void									flushBuffer();

	gr::Context*							getContext() const			{return m_context;}
	const framework::App::Configuration&	getConfig() const			{return m_config;}
	/** The main window, or the full-screen window while the separate full screen is active. */
	platform::Window*						getCurrentWindow() const;
	framework::ShellOSInterface*			getOSInterface() const		{return m_os.get();}
	platform::Platform&						getPlatform() const			{return m_platform;}

	/** A modal warning with the title, the text and one "OK" button (main thread); logged as the error alerts are. */
	void									showErrorDialog( const lang::String& title, const lang::String& text );

	// Full screen (main thread)

	/** The menu's toggle: toggleFullScreen. */
	void									toggleFullScreenAction();
	/** goWindow(true) in full screen, else goFullScreen(true). */
	void									toggleFullScreen();
	/** The target of setFullscreen(true): goFullScreen(true). */
	void									goFullScreenAndStart();
	/** The target of setFullscreen(false): goWindow(true). */
	void									goWindowAndStart();
	/** goWindowed(-1, -1, start). */
	void									goWindow( bool start );
	/** The menu's goWindowed(1024, 768, true). */
	void									goWindowed1024();
	/** The menu's goWindowed(1280, 1024, true). */
	void									goWindowed1280();
	/** Enters full screen; start restarts the frame loop of the separate mode. */
	void									goFullScreen( bool start );
	/** Leaves full screen, sizing the window's content when width and height are both above 0. */
	void									goWindowed( float width, float height, bool start );
	/** Full screen is active (any thread). */
	bool									isInFullscreen() const		{return isInFullScreenMode.load();}
	/** The system's full-screen mode is used (else the separate window). */
	bool									usesSystemFullScreen() const	{return supportsProperFullscreenMode;}

	// For the views and the OS interface

	/**
	 * The main view, or the full-screen view while the separate full screen is
	 * active (null during the switch and after teardown). Any thread.
	 */
	OpenGLView*								currentView() const;
	OpenGLView*								mainView() const			{return openGLView.get();}
	OpenGLView*								fullScreenViewNow() const	{return fullScreenView.load();}

	/**
	 * Any thread: runs task on the main thread from the run loop, unless this
	 * delegate has been torn down or destroyed by then.
	 */
	void									post( std::function<void()> task );

	/**
	 * Any thread, once: an error ended a frame or a main-thread call. Stops
	 * the frame loop for good and posts to the main thread the alert "Error!"
	 * with message (none when message is null), then the termination with
	 * status 1. Later calls do nothing. logged, when given, is the text of
	 * the error's line in the log (errorLine), where it is not message.
	 */
	void									fail( const lang::String* message, const lang::String* logged = nullptr );

	/**
	 * The text of an error's line in the log, message being the text of
	 * error (a lang::Exception, as caught): where a script raised it (a
	 * lua::LuaException, which holds the script's text as the script wrote
	 * it), its lines go on one and what would command a terminal is escaped
	 * (lang::controlsEscaped; a backslash stays as it is); any other error's
	 * text is the line's as it is (the names it holds were escaped as the
	 * error was made, and the log escapes what is still raw). logError
	 * bounds the line. The alert shows message.
	 */
	static lang::String						errorLine( const std::exception_ptr& error, const lang::String& message );

	/**
	 * Writes "<what>: <message>" to the engine's debug log (lang::Debug),
	 * what is still raw in message escaped, within a line's bound
	 * (lang::boundedLine): message may name a path whole.
	 */
	static void								debugLine( const char* what, const lang::String& message );

	/** An error was reported (fail): no frame runs and the loop does not restart. */
	bool									hasFailed() const			{return m_failed.load();}

	/**
	 * Runs a main-thread entry point (an event, a notification, a posted
	 * task): a lang::Exception from it (or any other) goes to fail.
	 */
	void									guarded( const std::function<void()>& call );

	/** Captures the mouse on the main thread for an OS-interface request made elsewhere. */
	void									captureMouseOnMain( bool capture );

private:
	platform::Platform&							m_platform;
	RendererTable								m_renderers;
	Clock										m_clock;

	std::atomic<int64_t>						m_oldtime;
	lang::Ptr<gr::Context>						m_context;
	framework::App*								m_app;
	std::unique_ptr<framework::ShellOSInterface>	m_os;
	framework::App::Configuration				m_config;
	std::atomic<bool>							isInFullScreenMode;
	bool										isMiniaturized;
	bool										supportsProperFullscreenMode;
	std::atomic<bool>							isPausedForTransition;
	bool										goFullScreenAfterActive;
	bool										activatedOnce;
	std::unique_ptr<platform::Window>			fullScreenWindow;
	/** Owned; swapped under the update lock, read by frames. */
	std::atomic<OpenGLView*>					fullScreenView;
	std::unique_ptr<platform::Window>			windowedWindow;
	std::unique_ptr<OpenGLView>					openGLView;
	gr::GL1_State								windowedGL1_State;
	gr::GL_State								windowedGL_State;

	std::atomic<bool>							m_failed;
	std::atomic<bool>							m_quitPosted;
	bool										m_tornDown;
	/** The content size that the system mode applies once the window has left full screen. */
	platform::Size								m_pendingContentSize;
	/** Expires with the delegate: posted tasks check it. */
	std::shared_ptr<char>						m_alive;

	static std::atomic<AppDelegate*>			sm_shared;

	void									launch();
	gr::Context*							createContext( int width, int height );
	void									prepareSaveFolder();
	void									teardown();
	void									stopDisplayLinks();
	/** Throws once the system asked the application to end: the launch goes no further. */
	void									stopLaunchIfAsked();
	/** A launch that failed ends quietly: the system asked the application to end meanwhile. */
	bool									endedByTerminationRequest() const;
	/**
	 * Writes "<title>: <text>" to the platform's log (standard error on
	 * Linux), what is still raw in text escaped (lang::linesEscaped) and the
	 * line within a line's bound (lang::boundedLine): text may name a path
	 * whole.
	 */
	void									logError( const lang::String& title, const lang::String& text );
	/** Logs the error (logged, when given, as its line's text), then shows it in an alert with one "Ok" button. */
	void									showAlert( const lang::String& title, const lang::String& text,
												const lang::String* logged = nullptr );
	/** Logs the error (logged, when given, as its line's text), then shows it in an alert of the type (which does not write it again). */
	void									showLoggedAlert( const lang::String& title, const lang::String& text, int type,
												const lang::String* logged = nullptr );
	bool									updatesDisabledByUser() const;
	void									activationResize();
	void									systemGoFullScreen();
	void									systemGoWindowed( float width, float height );
	void									separateGoFullScreen( bool start );
	void									separateGoWindowed( float width, float height, bool start );
	void									destroyFullScreenView();

	AppDelegate( const AppDelegate& );
	AppDelegate& operator=( const AppDelegate& );
};

#endif

// The shell on the real Linux platform (SDL2 on X11, run under xvfb-run) with
// the real OpenGL back ends and the test game hooks. Each case runs in its own
// process (ctest): some lower the OpenGL version of their process, and the
// cases follow the X server's keyboard focus (activation), so they run while
// no other test shows windows.
#include "platform_linux/SdlTestWindowManager.h"
#include "support/framework/TestHooks.h"
#include "support/platform/RedirectedPlatform.h"

#include <framework/App.h>
#include <framework/shell/AppDelegate.h>
#include <framework/shell/applicationMain.h>
#include <framework/shell/ShellOSInterface.h>
#include <gr/Context.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <pf/common/AlertBoxImpl.h>
#include <platform/DisplayLink.h>
#include <platform/FileManager.h>
#include <platform/Window.h>
#include <platform/linux/PosixFileManager.h>
#include <platform/linux/SdlPlatform.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using framework::App;

namespace
{

const unsigned RED = 0xFFFF0000u;
const unsigned BLUE = 0xFF0000FFu;

/** A temporary folder, removed with everything in it. */
class TempFolder
{
public:
	TempFolder()
	{
		char name[] = "/tmp/ju-shell-XXXXXX";
		m_path = ::mkdtemp( name ) ? name : "";
	}
	~TempFolder()
	{
		platform::PosixFileManager files;
		if (!m_path.empty())
			files.remove( m_path.c_str() );
	}
	const std::string& path() const	{return m_path;}

private:
	std::string m_path;
};

/**
 * Clears the screen to a colour per key and reads the centre pixel back
 * after each clear; runs the test's script after each frame.
 */
class ColourApp : public App
{
public:
	struct Shared
	{
		std::thread::id				mainThread;
		std::vector<std::string>	events;
		std::thread::id				keyThread;
		std::vector<unsigned>		pixels;
		bool						destroyed = false;
		int							platformKind = -1;
		std::function<void(ColourApp&, int)>	script;
		/** resolutionChanged: "WxH full|window". */
		std::vector<std::string>	resolutions;
		/** mouseMove's positions (frame thread). */
		std::vector<platform::Point>	moves;
	};

	ColourApp( framework::OSInterface* os, gr::Context* context, Shared& shared ) :
		App(os), m_context(context), m_shared(shared), m_colour(BLUE), m_frames(0)
	{
		m_shared.platformKind = int(context->platform());
	}

	~ColourApp() override
	{
		m_shared.destroyed = true;
	}

	void update( float, gr::Context* context, int caller ) override
	{
		context->beginScene();
		context->clear( m_colour, true, false, false );
		GLubyte p[4] = {0, 0, 0, 0};
		glReadPixels( context->width() / 2, context->height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p );
		context->endScene();
		context->present();
		if (caller != 3)
			return;
		if (m_shared.events.empty() || m_shared.events.back() != "update")
			m_shared.events.push_back( "update" );
		m_shared.pixels.push_back( 0xFF000000u | unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2] );
		if (m_shared.script)
			m_shared.script( *this, ++m_frames );
	}

	void keyDown( KeyType key ) override
	{
		m_shared.events.push_back( std::string("keyDown ") + toString(key) );
		m_shared.keyThread = std::this_thread::get_id();
		if (key == KEY_R)
			m_colour = RED;
		if (key == KEY_ESCAPE)
			quit( 0 );
	}

	void activate( bool active ) override
	{
		App::activate( active );
		m_shared.events.push_back( active ? "activate" : "deactivate" );
	}

	void mouseMove( int x, int y ) override
	{
		m_shared.moves.push_back( platform::Point(x, y) );
	}

	void resolutionChanged() override
	{
		m_shared.resolutions.push_back( std::to_string(m_context->width()) + "x" + std::to_string(m_context->height())
			+ (getOSInterface()->isFullscreen() ? " full" : " window") );
	}

	gr::Context*	context() const		{return m_context;}
	unsigned		colour() const		{return m_colour;}
	void			setColour( unsigned c )	{m_colour = c;}

private:
	gr::Context*	m_context;
	Shared&			m_shared;
	unsigned		m_colour;
	int				m_frames;
};

/** Ends a hanging run: terminates the shared delegate's platform with 99. */
class Watchdog
{
public:
	explicit Watchdog( int seconds ) :
		m_thread( [this, seconds]
		{
			std::unique_lock<std::mutex> lock( m_mutex );
			if (m_wake.wait_for( lock, std::chrono::seconds(seconds), [this] {return m_done;} ))
				return;
			if (AppDelegate* d = AppDelegate::shared())
				d->getPlatform().terminate( 99 );
		} )
	{
	}
	~Watchdog()
	{
		{
			std::lock_guard<std::mutex> lock( m_mutex );
			m_done = true;
		}
		m_wake.notify_all();
		m_thread.join();
	}

private:
	std::mutex				m_mutex;
	std::condition_variable	m_wake;
	bool					m_done = false;
	std::thread				m_thread;
};

/** Pushes a key press and release to a window (any thread). */
void pushKey( Uint32 window, SDL_Keycode key )
{
	for (int down = 1; down >= 0; --down)
	{
		SDL_Event e;
		SDL_zero( e );
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.windowID = window;
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.sym = key;
		SDL_PushEvent( &e );
	}
}

class ShellLinux : public ::testing::Test
{
protected:
	ColourApp::Shared				shared;
	std::vector<std::string>		alerts;
	std::atomic<Uint32>				windowID{0};
	std::function<void(App::Configuration&)>	configure;

	void SetUp() override
	{
		frameworktest::TestHooks::reset();
		frameworktest::TestHooks::configure = [this]( App::Configuration& config, framework::OSInterface& )
		{
			shared.mainThread = std::this_thread::get_id();
			if (configure)
				configure( config );
		};
		frameworktest::TestHooks::init = [this]( framework::OSInterface* os, gr::Context* context ) -> App*
		{
			AppDelegate* d = AppDelegate::shared();
			windowID = d && d->getCurrentWindow() ? platform::SdlPlatform::windowID( *d->getCurrentWindow() ) : 0;
			return new ColourApp( os, context, shared );
		};
		pf::AlertBoxImpl::setPresenter( [this]( const pf::AlertBoxImpl::Request& r )
		{
			alerts.push_back( std::string(r.title.c_str()) + "|" + r.text.c_str() );
			return 0;
		} );
	}

	void TearDown() override
	{
		pf::AlertBoxImpl::setPresenter( pf::AlertBoxImpl::Presenter() );
		frameworktest::TestHooks::reset();
		unsetenv( "MESA_GL_VERSION_OVERRIDE" );
	}

	/** The lines that the shell wrote to the platform's log during runShell. */
	std::vector<std::string>		logged;

	/**
	 * Runs the shell on the SDL platform with the save folders in a temporary
	 * folder. signalAfterWindow, when not 0, is raised once the launch made
	 * its window: the termination signals then leave the window system.
	 */
	int runShell( bool systemFullScreen = true, int signalAfterWindow = 0 )
	{
		TempFolder support;
		platform::SdlPlatform::Options options;
		options.resourceFolder = "/resources";
		options.bundleIdentifier = "org.example.shell-test";
		options.systemFullScreen = systemFullScreen;
		platform::SdlPlatform sdl( options );
		struct Platform : platformtest::RedirectedPlatform
		{
			std::vector<std::string>&	logged;
			int							signal;

			Platform( platform::Platform& p, const lang::String& support, std::vector<std::string>& log, int s ) :
				RedirectedPlatform(p, support), logged(log), signal(s) {}
			std::unique_ptr<platform::Window> createWindow( const platform::Rect& r, platform::Window::Style s,
				const lang::String& t, const platform::PixelFormat& f ) override
			{
				std::unique_ptr<platform::Window> window = RedirectedPlatform::createWindow( r, s, t, f );
				if (signal)
					std::raise( signal );
				signal = 0;
				return window;
			}
			void log( const lang::String& m ) override
			{
				logged.push_back( m.c_str() );
				RedirectedPlatform::log( m );
			}
		};
		Platform p( sdl, support.path().c_str(), logged, signalAfterWindow );
		int status;
		{
			Watchdog dog( 60 );
			AppDelegate delegate( p );
			status = p.run( delegate );
		}
		return status;
	}

	/** The frames' script: quit at once. */
	void quitAtFirstFrame()
	{
		shared.script = []( ColourApp& a, int ) {a.quit( 0 );};
	}
};

TEST_F(ShellLinux, KeysReachTheAppOnTheFrameThreadAndEscapeQuits)
{
	// The program's entry, as the game's main calls it.
	platform::PosixFileManager files;
	const lang::String saveFolder = platform::SdlPlatform::userDataFolder() + "/org.example.shell-test";
	const bool saveFolderExisted = saveFolder.length() > 0 && files.exists( saveFolder );
	bool sentR = false, sentEscape = false;
	shared.script = [&]( ColourApp& a, int )
	{
		if (!sentR)
		{
			sentR = true;
			pushKey( windowID, SDLK_r );
		}
		else if (a.colour() == RED && shared.pixels.back() == RED && !sentEscape)
		{
			sentEscape = true;
			pushKey( windowID, SDLK_ESCAPE );
		}
	};
	int status;
	{
		Watchdog dog( 60 );
		char name[] = "test";
		char* argv[] = {name, nullptr};
		status = framework::applicationMain( 1, argv );
	}
	if (saveFolder.length() > 0 && !saveFolderExisted)
		files.remove( saveFolder );
	EXPECT_EQ( 0, status );
	EXPECT_TRUE( alerts.empty() );
	ASSERT_GE( shared.events.size(), 4u );
	// Frames start at the first activation.
	EXPECT_EQ( "activate", shared.events[0] );
	EXPECT_EQ( "update", shared.events[1] );
	const auto r = std::find( shared.events.begin(), shared.events.end(), "keyDown R" );
	ASSERT_NE( shared.events.end(), r );
	EXPECT_NE( shared.events.end(), std::find(r, shared.events.end(), "keyDown ESCAPE") );
	EXPECT_NE( shared.mainThread, shared.keyThread );
	EXPECT_NE( std::thread::id(), shared.keyThread );
	EXPECT_EQ( BLUE, shared.pixels.front() );
	EXPECT_NE( shared.pixels.end(), std::find(shared.pixels.begin(), shared.pixels.end(), RED) );
	// The teardown ran: the App is gone and the save folder's root path reset.
	EXPECT_TRUE( shared.destroyed );
	EXPECT_EQ( nullptr, App::get() );
	EXPECT_STREQ( "", io::AppDataInputStream::m_rootPath.c_str() );
	EXPECT_EQ( nullptr, AppDelegate::shared() );
}

TEST_F(ShellLinux, OpenGL14WithOnlyOpenGL2FailsWithOneBlock)
{
	ASSERT_EQ( 0, setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1) );
	configure = []( App::Configuration& config ) {config.renderer.add( gr::Context::PLATFORM_GL2 );};
	EXPECT_EQ( 1, runShell() );
	ASSERT_EQ( 1u, alerts.size() );
	EXPECT_EQ( "Error while initializing|OpenGL 2.0 renderer not supported! Reason:\nOpenGL 2.0 is not supported\n\n",
		alerts[0] );
	EXPECT_FALSE( shared.destroyed );
	EXPECT_EQ( -1, shared.platformKind );
}

TEST_F(ShellLinux, OpenGL14DefaultListFallsBackToTheFixedFunctionContext)
{
	ASSERT_EQ( 0, setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1) );
	quitAtFirstFrame();
	EXPECT_EQ( 0, runShell() );
	EXPECT_TRUE( alerts.empty() );
	EXPECT_EQ( int(gr::Context::PLATFORM_GL1), shared.platformKind );
	ASSERT_FALSE( shared.pixels.empty() );
	EXPECT_EQ( BLUE, shared.pixels[0] );
	EXPECT_TRUE( shared.destroyed );
}

TEST_F(ShellLinux, OpenGL12FailsBothRenderersWithTwoBlocks)
{
	ASSERT_EQ( 0, setenv("MESA_GL_VERSION_OVERRIDE", "1.2", 1) );
	EXPECT_EQ( 1, runShell() );
	ASSERT_EQ( 1u, alerts.size() );
	EXPECT_EQ( "Error while initializing|OpenGL 2.0 renderer not supported! Reason:\nOpenGL 2.0 is not supported\n\n"
		"OpenGL 1.4 renderer not supported! Reason:\nOpenGL 1.3 is not supported\n\n", alerts[0] );
}

/** On the main thread: sizes the current window to the screen, as a window manager grants a full screen. */
void grantFullScreen()
{
	if (AppDelegate* d = AppDelegate::shared())
		d->post( []
		{
			AppDelegate* delegate = AppDelegate::shared();
			if (delegate && delegate->getCurrentWindow())
				sdltest::windowManagerSetsContent( *delegate->getCurrentWindow(),
					delegate->getPlatform().screenFrame() );
		} );
}

/**
 * setFullscreen(true) from a frame, pixels there, then back; quits when back.
 * Xvfb has no window manager: the test grants the system's full screen.
 */
void fullScreenThereAndBack( ColourApp::Shared& shared, int& phase, int& framesInPhase )
{
	shared.script = [&shared, &phase, &framesInPhase]( ColourApp& a, int )
	{
		framework::OSInterface& os = *a.getOSInterface();
		++framesInPhase;
		switch (phase)
		{
		case 0:
			a.setColour( RED );
			os.setFullscreen( true );
			phase = 1;
			framesInPhase = 0;
			break;
		case 1:
			if (os.isFullscreen())
			{
				grantFullScreen();
				phase = 2;
				framesInPhase = 0;
			}
			break;
		case 2:
			// There: frames draw at the screen's size.
			if (os.isFullscreen() && a.context()->width() == 1280 && framesInPhase > 3 && shared.pixels.back() == RED)
			{
				a.setColour( BLUE );
				os.setFullscreen( false );
				phase = 3;
				framesInPhase = 0;
			}
			break;
		case 3:
			if (!os.isFullscreen() && a.context()->width() == 1024 && framesInPhase > 3 && shared.pixels.back() == BLUE)
			{
				phase = 4;
				a.quit( 0 );
			}
			break;
		default:
			break;
		}
	};
}

TEST_F(ShellLinux, SetFullscreenFromUpdateGoesThereAndBack)
{
	int phase = 0, framesInPhase = 0;
	fullScreenThereAndBack( shared, phase, framesInPhase );
	// A window manager announced (these tests run alone) once the window has
	// the keyboard focus (SDL would ask it for the focus): the request goes
	// to it.
	std::unique_ptr<sdltest::WindowManagerMark> windowManager;
	const std::function<void(ColourApp&, int)> script = shared.script;
	shared.script = [&windowManager, script]( ColourApp& a, int frame )
	{
		if (!windowManager)
			windowManager.reset( new sdltest::WindowManagerMark );
		script( a, frame );
	};
	EXPECT_EQ( 0, runShell() );
	EXPECT_EQ( 4, phase );
	ASSERT_FALSE( shared.resolutions.empty() );
	EXPECT_EQ( "1280x1024 full", shared.resolutions.front() );
	EXPECT_EQ( "1024x819 window", shared.resolutions.back() );
	EXPECT_TRUE( alerts.empty() );
	ASSERT_TRUE( windowManager && windowManager->made() );
}

TEST_F(ShellLinux, WithoutAWindowManagerFullScreenLeavesTheGameAtTheWindowsSize)
{
	// Nothing grants the request: the window keeps its size, and so must the
	// game (SDL would take the screen's size for granted); the game learns
	// that it is not in full screen.
	int phase = 0, framesInPhase = 0;
	shared.script = [&]( ColourApp& a, int )
	{
		framework::OSInterface& os = *a.getOSInterface();
		++framesInPhase;
		if (phase == 0)
		{
			os.setFullscreen( true );
			phase = 1;
			framesInPhase = 0;
		}
		else if (phase == 1 && framesInPhase > 30)
		{
			EXPECT_FALSE( os.isFullscreen() );
			os.setFullscreen( false );
			phase = 2;
			framesInPhase = 0;
		}
		else if (phase == 2 && !os.isFullscreen() && framesInPhase > 10)
		{
			phase = 3;
			a.quit( 0 );
		}
		if (phase > 0)
			shared.events.push_back( std::to_string(a.context()->width()) + "x" + std::to_string(a.context()->height()) );
	};
	EXPECT_EQ( 0, runShell() );
	EXPECT_EQ( 3, phase );
	EXPECT_EQ( std::vector<std::string>{}, shared.resolutions );
	EXPECT_EQ( shared.events.end(), std::find(shared.events.begin(), shared.events.end(), "1280x1024") );
	EXPECT_NE( shared.events.end(), std::find(shared.events.begin(), shared.events.end(), "1024x819") );
	EXPECT_TRUE( alerts.empty() );
}

TEST_F(ShellLinux, SeparateWindowFullScreenThereAndBackOnASecondContext)
{
	int phase = 0, framesInPhase = 0;
	fullScreenThereAndBack( shared, phase, framesInPhase );
	EXPECT_EQ( 0, runShell(false) );
	EXPECT_EQ( 4, phase );
	ASSERT_FALSE( shared.resolutions.empty() );
	EXPECT_NE( shared.resolutions.end(), std::find(shared.resolutions.begin(), shared.resolutions.end(), "1280x1024 full") );
	EXPECT_EQ( "1024x819 window", shared.resolutions.back() );
	// The main view stopped while the full-screen one ran.
	EXPECT_NE( shared.events.end(), std::find(shared.events.begin(), shared.events.end(), "deactivate") );
	EXPECT_TRUE( alerts.empty() );
}

std::string pointText( const platform::Point& p )
{
	return std::to_string( p.x ) + "," + std::to_string( p.y );
}


/**
 * Whether the X window of the shell's current window is known in xWindow;
 * until it is, asks the main thread for it (on a frame thread).
 */
bool knowXWindow( std::atomic<unsigned long>& xWindow )
{
	if (xWindow.load() != 0)
		return true;
	if (AppDelegate* d = AppDelegate::shared())
		d->post( [&xWindow]
		{
			if (AppDelegate* delegate = AppDelegate::shared())
				xWindow = sdltest::x11Window( *delegate->getCurrentWindow() );
		} );
	return false;
}
TEST_F(ShellLinux, UnderAWindowManagerThePointerStaysAndTheGameHasItAfterEveryChange)
{
	// A real window manager: full screen from a frame (as the game's F key
	// asks), back, then a move of the window. The program never moves the
	// pointer: it stays where it is on the screen. After each change the
	// game has the pointer's place in its view at once, without a movement.
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::REAL );
	ASSERT_TRUE( display.ready() );
	const platform::Point pointer( 400, 500 );
	ASSERT_TRUE( sdltest::movePointer(pointer.x, pointer.y) );
	std::atomic<unsigned long> xWindow{0};
	std::atomic<bool> moveAsked{false};
	std::vector<std::string> seen;
	int phase = 0;
	std::chrono::steady_clock::time_point phaseStart = std::chrono::steady_clock::now();
	platform::Rect windowed;
	// Each change's outcome, once the game has the pointer's place or a
	// generous time has passed without it.
	const auto settle = [&]( const char* name, bool changed )
	{
		const platform::Rect content = sdltest::serverContent( xWindow.load() );
		const platform::Point want( pointer.x - content.x, pointer.y - content.y );
		const bool there = changed && !shared.moves.empty() && shared.moves.back() == want;
		if (!there && std::chrono::steady_clock::now() - phaseStart < std::chrono::seconds(10))
			return false;
		seen.push_back( std::string(name) + ": pointer " + pointText(sdltest::pointerOnScreen()) + ", game " +
			(there ? "at the pointer" : (changed ? "at " + (shared.moves.empty() ? std::string("none") :
			pointText(shared.moves.back())) + ", not " + pointText(want) : std::string("unchanged"))) );
		phaseStart = std::chrono::steady_clock::now();
		return true;
	};
	shared.script = [&]( ColourApp& a, int )
	{
		framework::OSInterface& os = *a.getOSInterface();
		switch (phase)
		{
		case 0:
			if (!knowXWindow( xWindow ))
				break;
			windowed = sdltest::serverContent( xWindow.load() );
			os.setFullscreen( true );
			phase = 1;
			phaseStart = std::chrono::steady_clock::now();
			break;
		case 1:
			if (settle( "full screen", os.isFullscreen() && a.context()->width() == 1280 ))
			{
				os.setFullscreen( false );
				phase = 2;
			}
			break;
		case 2:
			if (settle( "back", !os.isFullscreen() && a.context()->width() == windowed.width ))
			{
				windowed = sdltest::serverContent( xWindow.load() );
				if (AppDelegate* d = AppDelegate::shared())
					d->post( [&moveAsked, windowed]
					{
						AppDelegate* delegate = AppDelegate::shared();
						if (delegate && delegate->getCurrentWindow())
							sdltest::windowManagerSetsContent( *delegate->getCurrentWindow(),
								platform::Rect(windowed.x + 60, windowed.y + 40, windowed.width, windowed.height) );
						moveAsked = true;
					} );
				phase = 3;
			}
			break;
		case 3:
			if (moveAsked.load() && settle( "moved", sdltest::serverContent(xWindow.load()).x != windowed.x ))
			{
				phase = 4;
				a.quit( 0 );
			}
			break;
		default:
			break;
		}
	};
	EXPECT_EQ( 0, runShell() );
	EXPECT_EQ( 4, phase );
	EXPECT_EQ( (std::vector<std::string>{"full screen: pointer 400,500, game at the pointer",
		"back: pointer 400,500, game at the pointer", "moved: pointer 400,500, game at the pointer"}), seen );
	EXPECT_TRUE( alerts.empty() );
}

std::string rectText( const platform::Rect& r )
{
	return std::to_string( r.x ) + "," + std::to_string( r.y ) + " " + std::to_string( r.width ) + "x" +
		std::to_string( r.height );
}

/** A screen of 768x1024: narrower than the window's smallest size of 800x600. */
const platform::Rect NARROW_SCREEN( 0, 0, 768, 1024 );

/**
 * The shell on a display of its own with a narrow screen (NARROW_SCREEN),
 * with a real window manager (managed) or none: what the window and the
 * game's size are at first, and then in full screen (managed), or at the
 * smallest size and at the screen's size (sizes asked of the window, as the
 * user would), each as "<phase>: content <rect>[, frame in the screen yes|no],
 * game <WxH>".
 */
std::vector<std::string> narrowScreenRun( ColourApp::Shared& shared, bool managed,
	const std::function<int()>& runShell )
{
	std::vector<std::string> seen;
	sdltest::ManagedDisplay display( managed ? sdltest::ManagedDisplay::REAL : sdltest::ManagedDisplay::NONE,
		"768x1024x24" );
	EXPECT_TRUE( display.ready() );
	if (!display.ready())
		return seen;
	const platform::Rect screen = NARROW_SCREEN;
	std::atomic<unsigned long> xWindow{0};
	int phase = 0;
	std::chrono::steady_clock::time_point phaseStart = std::chrono::steady_clock::now();
	// The window as the server has it (its frame: the manager's around it)
	// and the game's size, once the game has the size wanted or a generous
	// time has passed without it.
	const auto settle = [&]( const char* name, ColourApp& a, const platform::Size& wanted, bool frame )
	{
		const bool there = a.context()->width() == wanted.width && a.context()->height() == wanted.height;
		if (!there && std::chrono::steady_clock::now() - phaseStart < std::chrono::seconds(10))
			return false;
		const platform::Rect f = sdltest::serverFrame( xWindow.load() );
		const bool inside = f.x >= screen.x && f.y >= screen.y && f.x + f.width <= screen.x + screen.width &&
			f.y + f.height <= screen.y + screen.height;
		seen.push_back( std::string(name) + ": content " + rectText(sdltest::serverContent(xWindow.load())) +
			(frame ? std::string(", frame in the screen ") + (inside ? "yes" : "no") : std::string()) + ", game " +
			std::to_string(a.context()->width()) + "x" + std::to_string(a.context()->height()) );
		phaseStart = std::chrono::steady_clock::now();
		return true;
	};
	// Sizes the window's content on the main thread.
	const auto sizeContent = []( const platform::Size& size )
	{
		if (AppDelegate* d = AppDelegate::shared())
			d->post( [size]
			{
				AppDelegate* delegate = AppDelegate::shared();
				if (delegate && delegate->getCurrentWindow())
					delegate->getCurrentWindow()->setContentSize( size );
			} );
	};
	shared.script = [&]( ColourApp& a, int )
	{
		framework::OSInterface& os = *a.getOSInterface();
		switch (phase)
		{
		case 0:
			if (!knowXWindow( xWindow ))
				break;
			phaseStart = std::chrono::steady_clock::now();
			phase = 1;
			break;
		case 1:
			if (!settle( "first", a, platform::Size(614, 819), true ))
				break;
			if (managed)
				os.setFullscreen( true );
			else
				sizeContent( platform::Size(1, 1) );
			phase = managed ? 3 : 2;
			break;
		case 2:
			if (!settle( "smallest", a, platform::Size(614, 600), true ))
				break;
			sizeContent( screen.size() );
			phase = 3;
			break;
		case 3:
			if (settle( managed ? "full screen" : "the screen's size", a, screen.size(), managed ))
			{
				phase = 4;
				a.quit( 0 );
			}
			break;
		default:
			break;
		}
	};
	EXPECT_EQ( 0, runShell() );
	EXPECT_EQ( 4, phase );
	return seen;
}

TEST_F(ShellLinux, OnAScreenNarrowerThanTheSmallestWindowTheWindowFitsTheScreen)
{
	// The window opens at 80% of the screen, its smallest size no wider than
	// the screen, and sized to the screen it is the screen's size, for the
	// window and the game.
	const std::vector<std::string> seen = narrowScreenRun( shared, false, [this] {return runShell();} );
	EXPECT_EQ( (std::vector<std::string>{
		"first: content 76,102 614x819, frame in the screen yes, game 614x819",
		"smallest: content 76,102 614x600, frame in the screen yes, game 614x600",
		"the screen's size: content 76,102 768x1024, game 768x1024"}), seen );
	EXPECT_TRUE( alerts.empty() );
}

TEST_F(ShellLinux, OnAScreenNarrowerThanTheSmallestWindowTheWindowFitsTheScreenUnderAWindowManager)
{
	// With its frame, where the manager puts it; full screen is the screen's size.
	const std::vector<std::string> seen = narrowScreenRun( shared, true, [this] {return runShell();} );
	ASSERT_EQ( 2u, seen.size() );
	EXPECT_NE( std::string::npos, seen[0].find(" 614x819, frame in the screen yes, game 614x819") ) << seen[0];
	EXPECT_EQ( "full screen: content 0,0 768x1024, frame in the screen yes, game 768x1024", seen[1] );
	EXPECT_TRUE( alerts.empty() );
}

TEST_F(ShellLinux, ATerminationSignalWhileTheShellLaunchesEndsItQuietlyWithZero)
{
	// A logout, `timeout`, an interrupt or a terminal that went, just after
	// the window came: the window system is gone for the shell, its OpenGL
	// context never becomes current and the launch fails for that reason.
	// Not an error to show or write: the signal ends the shell, with the
	// status that it gives later.
	for (int signal : {SIGTERM, SIGINT, SIGHUP})
	{
		SCOPED_TRACE( strsignal(signal) );
		alerts.clear();
		logged.clear();
		frameworktest::TestHooks::initCalls = 0;
		quitAtFirstFrame();
		EXPECT_EQ( 0, runShell(true, signal) );
		EXPECT_EQ( std::vector<std::string>{}, alerts );
		EXPECT_EQ( std::vector<std::string>{}, logged );
		EXPECT_EQ( 0, frameworktest::TestHooks::initCalls ) << "the launch went on without the window system";
	}
}

TEST_F(ShellLinux, TheProgramsEndKeepsItsStatusAfterATerminationSignal)
{
	// The program's entry takes the termination signals for the process's
	// life: one that comes while the program ends, after its run loop, leaves
	// the status it ends with (the system's default action would end it at
	// once, killed by the signal).
	platform::PosixFileManager files;
	const lang::String saveFolder = platform::SdlPlatform::userDataFolder() + "/org.example.shell-test";
	const bool saveFolderExisted = saveFolder.length() > 0 && files.exists( saveFolder );
	quitAtFirstFrame();
	int status;
	{
		Watchdog dog( 60 );
		char name[] = "test";
		char* argv[] = {name, nullptr};
		status = framework::applicationMain( 1, argv );
	}
	for (int signal : {SIGTERM, SIGINT, SIGHUP})
		std::raise( signal );
	if (saveFolder.length() > 0 && !saveFolderExisted)
		files.remove( saveFolder );
	EXPECT_EQ( 0, status );
	EXPECT_TRUE( alerts.empty() );
	EXPECT_TRUE( platform::SdlPlatform::terminationSignalled() );
}

TEST_F(ShellLinux, ATerminationSignalBeforeTheRunEndsItWithoutALaunch)
{
	// Taken by the program's first step and come before the run loop: the
	// window system does not start (its server may be going too) and nothing
	// launches.
	platform::SdlPlatform::takeTerminationSignals();
	std::raise( SIGTERM );
	EXPECT_EQ( 0, runShell() );
	EXPECT_EQ( 0, frameworktest::TestHooks::configureCalls );
	EXPECT_TRUE( alerts.empty() );
	EXPECT_TRUE( logged.empty() );
}

} // namespace

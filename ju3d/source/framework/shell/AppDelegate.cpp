#include <framework/shell/AppDelegate.h>

#include <framework/shell/OpenGLView.h>
#include <framework/shell/SaveFolder.h>
#include <framework/shell/ShellOSInterface.h>
#include <gr/GraphicsException.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl1/GL1_createContext.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lua/LuaException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/shortened.h>
#include <lang/System.h>
#include <lang/throwError.h>
#include <pf/AlertBox.h>
#include <pf/common/AlertBoxImpl.h>
#include <platform/GLView.h>
#include <platform/PixelFormat.h>
#include <platform/Platform.h>
#include <platform/Rect.h>
#include <platform/SaveFolderDecision.h>
#include <platform/Window.h>

#include <mutex>
#include <utility>

using framework::App;

namespace
{

/** Alert type with one "Ok" button. */
const int ALERT_OK = 0;
/** Alert type outside the table: the system's own "OK" button. */
const int ALERT_SYSTEM_OK = -1;

/** Exit status after an error. */
const int STATUS_ERROR = 1;

/** The smallest content the user can give the main window. */
const int MIN_WIDTH = 800;
const int MIN_HEIGHT = 600;

/**
 * Throws where the paths of the data would not lead into folder, the
 * resources' own: a path name turns a backslash into a slash and folds away
 * a name that ends in "." or holds "..", so that they would name another
 * folder, which may hold other files. Asked of the data folder's path as the
 * data's paths join it (framework::App::path). A folder too long for a path
 * name is left to the data's paths, whose own message names it.
 */
void checkResourceFolder( const lang::String& folder )
{
	const char* const data = "data";
	lang::String named;
	try
	{
		const io::PathName joined( folder.c_str(), data );
		// A path name puts a slash between the two, unless the folder is empty or ends in one.
		const bool slashed = folder.length() == 0 || folder.endsWith("/");
		const lang::String expected = folder + (slashed ? "" : "/") + data;
		if (joined.toString() == expected)
			return;
		named = joined.parent().toString();
	}
	catch (const io::IOException&)
	{
		return;
	}
	if (folder.indexOf('\\') >= 0)
		lang::throwError( lang::Exception(lang::Format("The game's folder {0} holds a backslash, which the paths of "
			"its data read as a slash: they would lead into {1}, another folder. Move the game's folder to a path "
			"without a backslash.", lang::shownPath(folder), lang::shownPath(named))) );
	lang::throwError( lang::Exception(lang::Format("The game's folder {0} holds a name that ends in \".\" or holds "
		"\"..\", which the paths of its data leave out: they would lead into {1}, another folder. Move the game's "
		"folder to a path without such a name.", lang::shownPath(folder), lang::shownPath(named))) );
}

} // namespace

std::atomic<AppDelegate*> AppDelegate::sm_shared( nullptr );

void present()
{
	if (AppDelegate* delegate = AppDelegate::shared())
		delegate->flushBuffer();
}

AppDelegate::RendererTable AppDelegate::defaultRenderers()
{
	RendererTable table;
	table[gr::Context::PLATFORM_GL2] = &gr::GL_createContext;
	table[gr::Context::PLATFORM_GL1] = &gr::GL1_createContext;
	return table;
}

int64_t AppDelegate::systemClock()
{
	return lang::System::currentTimeMicros();
}

AppDelegate::AppDelegate( platform::Platform& platform ) :
	AppDelegate(platform, defaultRenderers(), &AppDelegate::systemClock)
{
}

AppDelegate::AppDelegate( platform::Platform& platform, const RendererTable& renderers, const Clock& clock ) :
	m_platform(platform),
	m_renderers(renderers),
	m_clock(clock ? clock : Clock(&AppDelegate::systemClock)),
	m_oldtime(0),
	m_app(nullptr),
	isInFullScreenMode(false),
	isMiniaturized(false),
	supportsProperFullscreenMode(false),
	isPausedForTransition(false),
	goFullScreenAfterActive(false),
	activatedOnce(false),
	fullScreenView(nullptr),
	m_failed(false),
	m_quitPosted(false),
	m_tornDown(false),
	m_alive(std::make_shared<char>(0))
{
	sm_shared = this;
}

AppDelegate::~AppDelegate()
{
	teardown();
	m_alive.reset();
	AppDelegate* self = this;
	sm_shared.compare_exchange_strong( self, nullptr );
}

AppDelegate* AppDelegate::shared()
{
	return sm_shared.load();
}

// --- launch -----------------------------------------------------------------

void AppDelegate::didFinishLaunching()
{
	try
	{
		launch();
	}
	catch (const lang::Exception& e)
	{
		const lang::String message = e.getMessage().format();
		debugLine( "Exception while initializing", message );
		m_failed = true;
		stopDisplayLinks();
		if (endedByTerminationRequest())
			return;
		const lang::String line = errorLine( std::current_exception(), message );
		showAlert( "Error while initializing", message, &line );
		m_platform.terminate( STATUS_ERROR );
	}
	catch (...)
	{
		m_failed = true;
		stopDisplayLinks();
		if (endedByTerminationRequest())
			return;
		m_platform.log( "Unknown exception while initializing!" );
		m_platform.terminate( STATUS_ERROR );
	}
}

void AppDelegate::stopLaunchIfAsked()
{
	// Asked between two steps of the launch: the rest of it (the window's
	// view, the graphics context, the game, which loads its scripts and
	// assets) would only be torn down again. Once the game has started, the
	// launch ends as it would and the request ends the game as it ends a
	// running one.
	if (m_platform.terminationAsked())
		lang::throwError( lang::Exception(lang::Format("The launch stopped: the system asked the application to end")) );
}

bool AppDelegate::endedByTerminationRequest() const
{
	// The system asked the application to end (a logout, a termination
	// signal) while it launched: the window system is gone for it, and the
	// launch failed for that reason, not for one to report. The application
	// ends as the request ends it, without an alert that would wait for an
	// answer.
	return m_platform.terminationAsked();
}

void AppDelegate::launch()
{
	// 1. The window: 80% of the screen, offset by 10%.
	const platform::Rect screen = m_platform.screenFrame();
	const platform::Rect content( int(0.1 * screen.width), int(0.1 * screen.height),
		int(0.8 * screen.width), int(0.8 * screen.height) );
	windowedWindow = m_platform.createWindow( content, platform::Window::TITLED, m_platform.bundleDisplayName(),
		platform::PixelFormat() );
	stopLaunchIfAsked();

	// 2. Miniaturisation (and, 3., full-screen) notifications.
	windowedWindow->setListener( this );

	// 3.
	supportsProperFullscreenMode = windowedWindow->supportsSystemFullScreen();

	// 4. The view; its context stays locked to this thread until the game has started.
	openGLView.reset( new OpenGLView(m_platform, *windowedWindow, nullptr) );
	openGLView->setMainController( this );
	openGLView->setFullScreen( false );
	stopLaunchIfAsked();
	{
		OpenGLView::UpdateScope scope( openGLView.get() );

		// 5.
		m_os.reset( new framework::ShellOSInterface(this) );

		// 6.
		m_config.width = content.width;
		m_config.height = content.height;
		m_config.fullscreen = false;
		m_config.orientation = 0;
		framework::configure( m_config, *m_os );
		stopLaunchIfAsked();

		// 7. The data is read from the resources' folder, never another.
		const lang::String resources = m_platform.resourceFolder();
		checkResourceFolder( resources );
		m_os->setDefaultDataPath( resources.c_str() );

		// 8.
		prepareSaveFolder();

		// 9.
		m_os->captureMouse( m_config.captureMouse );

		// 10. The configuration's own size is not used.
		stopLaunchIfAsked();
		gr::Context* context = createContext( content.width, content.height );

		// 11.
		m_context = context;
		openGLView->setContext( context );

		// 12. The scene library's resource manager on that context.
		hgr::DefaultResourceManager::set( new hgr::DefaultResourceManager(context) );

		// 13.
		context->setNativeSize( screen.width, screen.height );

		// 14. A decision about the save folder that the game did not take goes.
		stopLaunchIfAsked();
		m_app = framework::init( m_os.get(), context );
		platform::SaveFolderDecision::drop();
	}

	// 15.
	windowedWindow->setMinContentSize( platform::Size(MIN_WIDTH, MIN_HEIGHT) );

	// 16.
	if (supportsProperFullscreenMode)
	{
		windowedWindow->showAsKey();
		windowedWindow->setAcceptsMouseMovedEvents( true );
		if (m_config.fullscreen)
			goFullScreenAfterActive = true;
	}
	else
	{
		goWindow( false );
	}
}

gr::Context* AppDelegate::createContext( int width, int height )
{
	// The configuration's own list grows to the default one.
	lang::Array<gr::Context::PlatformType>& renderers = m_config.renderer;
	if (renderers.size() == 0)
	{
		renderers.add( gr::Context::PLATFORM_GL2 );
		renderers.add( gr::Context::PLATFORM_GL1 );
	}
	const gr::Context::OrientationType orientation = gr::Context::OrientationType(m_config.orientation);
	lang::String report;
	for (int i = 0; i < renderers.size(); ++i)
	{
		// Not inside the attempt: a stop is not a renderer's failure.
		if (i > 0)
			stopLaunchIfAsked();
		const gr::Context::PlatformType kind = renderers[i];
		try
		{
			const RendererTable::const_iterator it = m_renderers.find( kind );
			if (it == m_renderers.end() || !it->second)
				lang::throwError( gr::GraphicsException(lang::Format("Not supported")) );
			gr::Context* context = it->second( width, height, orientation, &::present );
			if (!context)
				lang::throwError( gr::GraphicsException(lang::Format("Not supported")) );
			return context;
		}
		catch (const lang::Throwable& e)
		{
			report += lang::Format( "{0} renderer not supported! Reason:\n{1}\n\n",
				gr::Context::getDescription(kind), e.getMessage().format() ).format();
		}
	}
	lang::throwError( gr::GraphicsException(lang::Format("{0}", report)) );
	return nullptr;
}

void AppDelegate::prepareSaveFolder()
{
	SaveFolder::Prepared prepared = SaveFolder::prepare( m_platform.fileManager(),
		[this]( const lang::String& line ) {m_platform.log( line );}, m_platform.applicationSupportFolder(),
		m_platform.bundleIdentifier(), m_config.publisher, m_config.product,
		[this] {return m_platform.terminationAsked();} );
	if (prepared.path.length() == 0)
		return;
	io::AppDataInputStream::setRootPath( prepared.path );
	io::AppDataOutputStream::setRootPath( prepared.path );
	// The game takes what the save folder is as this start decided it.
	platform::SaveFolderDecision::hand( prepared.path, std::move(prepared.state) );
}

// --- activation -------------------------------------------------------------

bool AppDelegate::updatesDisabledByUser() const
{
	return !m_os || m_os->userDisabledUpdate();
}

void AppDelegate::didBecomeActive()
{
	guarded( [this]
	{
		if (!m_os)
			return;
		activationResize();
		if (!updatesDisabledByUser() && !isMiniaturized)
			startUpdate();
		activatedOnce = true;
		if (goFullScreenAfterActive)
		{
			goFullScreenAfterActive = false;
			goFullScreen( true );
		}
	} );
}

void AppDelegate::willResignActive()
{
	guarded( [this]
	{
		if (!updatesDisabledByUser() && !isMiniaturized)
			stopUpdate();
	} );
}

void AppDelegate::windowWillMiniaturize( platform::Window& )
{
	guarded( [this]
	{
		isMiniaturized = true;
		if (!updatesDisabledByUser())
			stopUpdate();
	} );
}

void AppDelegate::windowDidDeminiaturize( platform::Window& )
{
	guarded( [this]
	{
		isMiniaturized = false;
		// Also when the application is not active.
		if (!updatesDisabledByUser())
			startUpdate();
	} );
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed()
{
	return true;
}

void AppDelegate::startUpdate()
{
	if (m_failed || m_tornDown)
		return;
	m_oldtime = m_clock();
	if (OpenGLView* view = currentView())
		view->startAnimation();
}

void AppDelegate::stopUpdate()
{
	if (OpenGLView* view = currentView())
		view->stopAnimation();
}

// --- the frame --------------------------------------------------------------

void AppDelegate::update()
{
	const int64_t now = m_clock();
	const int64_t delta = now - m_oldtime.exchange( now );
	gr::Context* context = m_context;
	if (!context || !context->ready())
		return;
	double seconds = double(float(delta)) * 0.000001;
	if (!(seconds >= 0.0))
		seconds = 0.0;
	else if (seconds > 0.1)
		seconds = 0.1;
	const float dt = float(seconds);
	context->setTime( context->time() + dt );
	App* app = App::get();
	if (!app)
		return;
	app->update( isPausedForTransition ? 0.f : dt, context, 3 );
	if (app->quitRequested() && !m_quitPosted.exchange( true ))
	{
		platform::Platform* platform = &m_platform;
		post( [platform] {platform->terminate( 0 );} );
	}
}

void AppDelegate::flushBuffer()
{
	if (OpenGLView* view = currentView())
		view->present();
}

OpenGLView* AppDelegate::currentView() const
{
	if (!supportsProperFullscreenMode && isInFullScreenMode)
		return fullScreenView.load();
	return openGLView.get();
}

platform::Window* AppDelegate::getCurrentWindow() const
{
	if (!supportsProperFullscreenMode && isInFullScreenMode)
		return fullScreenWindow.get();
	return windowedWindow.get();
}

// --- errors -----------------------------------------------------------------

void AppDelegate::post( std::function<void()> task )
{
	std::weak_ptr<char> alive = m_alive;
	AppDelegate* self = this;
	m_platform.post( [alive, self, task]
	{
		if (!alive.expired() && !self->m_tornDown)
			task();
	} );
}

void AppDelegate::stopDisplayLinks()
{
	// Stopping never waits; a frame in flight sees its link stopped.
	if (openGLView)
		openGLView->stopDisplayLink();
	if (OpenGLView* view = fullScreenView.load())
		view->stopDisplayLink();
}

lang::String AppDelegate::errorLine( const std::exception_ptr& error, const lang::String& message )
{
	// The exceptions carry no type of their own at run time: their handlers tell them apart.
	try
	{
		std::rethrow_exception( error );
	}
	catch (const lua::LuaException&)
	{
		return lang::controlsEscaped( message.trim() );
	}
	catch (...)
	{
	}
	return message;
}

void AppDelegate::debugLine( const char* what, const lang::String& message )
{
	lang::Debug::printf( "%s\n", lang::boundedLine(lang::String(what) + ": ", lang::linesEscaped(message)).c_str() );
}

void AppDelegate::fail( const lang::String* message, const lang::String* logged )
{
	if (m_failed.exchange( true ))
		return;
	stopDisplayLinks();
	const bool alert = message != nullptr;
	const lang::String text = message ? *message : lang::String();
	const lang::String line = logged ? *logged : text;
	post( [this, alert, text, line]
	{
		if (alert)
			showAlert( "Error!", text, &line );
		m_platform.terminate( STATUS_ERROR );
	} );
}

void AppDelegate::guarded( const std::function<void()>& call )
{
	try
	{
		call();
	}
	catch (const lang::Exception& e)
	{
		const lang::String message = e.getMessage().format();
		debugLine( "Exception from game", message );
		const lang::String line = errorLine( std::current_exception(), message );
		fail( &message, &line );
	}
	catch (...)
	{
		lang::Debug::printf( "Unknown exception from game!\n" );
		fail( nullptr );
	}
}

void AppDelegate::logError( const lang::String& title, const lang::String& text )
{
	// Also where a player who started the program from a terminal, or a run
	// nobody watches, can read it: the alert waits for a click first. A
	// message may name a path whole, or quote a script's text.
	m_platform.log( lang::boundedLine(title + ": ", lang::linesEscaped(text.trim())) );
}

void AppDelegate::showAlert( const lang::String& title, const lang::String& text, const lang::String* logged )
{
	showLoggedAlert( title, text, ALERT_OK, logged );
}

void AppDelegate::showErrorDialog( const lang::String& title, const lang::String& text )
{
	showLoggedAlert( title, text, ALERT_SYSTEM_OK );
}

void AppDelegate::showLoggedAlert( const lang::String& title, const lang::String& text, int type,
	const lang::String* logged )
{
	logError( title, logged ? *logged : text );
	lang::Ptr<pf::AlertBox> box = new pf::AlertBox;
	// In the log already: an alert that cannot be shown is not written twice.
	box->impl()->setLoggedByCaller( true );
	box->show( title, text, type, nullptr );
}

void AppDelegate::captureMouseOnMain( bool capture )
{
	if (m_os)
		m_os->captureMouse( capture );
}

// --- shutdown ---------------------------------------------------------------

void AppDelegate::willTerminate()
{
	try
	{
		if (m_os && !m_os->userDisabledUpdate() && !isMiniaturized)
			stopUpdate();
	}
	catch (...)
	{
		lang::Debug::printf( "Unknown exception from game!\n" );
	}
	if (windowedWindow)
		windowedWindow->setListener( nullptr );
	teardown();
}

void AppDelegate::teardown()
{
	if (m_tornDown)
		return;
	m_tornDown = true;
	platform::SaveFolderDecision::drop();

	// Frames end here: the display-link threads are joined before the game goes.
	if (OpenGLView* view = fullScreenView.load())
		view->destroyDisplayLink();
	if (openGLView)
		openGLView->destroyDisplayLink();

	{
		OpenGLView* view = currentView();
		OpenGLView::UpdateScope scope( view ? view : openGLView.get() );
		try
		{
			if (App::initialized())
				App::deleteApp();
		}
		catch (...)
		{
			lang::Debug::printf( "Unknown exception from game!\n" );
		}
		hgr::Globals::cleanup();
		if (openGLView)
			openGLView->setContext( nullptr );
		if (OpenGLView* full = fullScreenView.load())
			full->setContext( nullptr );
		m_context = nullptr;
	}

	m_os.reset();
	m_config = App::Configuration();
	destroyFullScreenView();
	fullScreenWindow.reset();
	openGLView.reset();
	windowedWindow.reset();
}

// --- full screen --------------------------------------------------------------

void AppDelegate::toggleFullScreenAction()
{
	guarded( [this] {toggleFullScreen();} );
}

void AppDelegate::toggleFullScreen()
{
	if (isInFullScreenMode)
		goWindow( true );
	else
		goFullScreen( true );
}

void AppDelegate::goFullScreenAndStart()
{
	guarded( [this] {goFullScreen( true );} );
}

void AppDelegate::goWindowAndStart()
{
	guarded( [this] {goWindow( true );} );
}

void AppDelegate::goWindow( bool start )
{
	goWindowed( -1.f, -1.f, start );
}

void AppDelegate::goWindowed1024()
{
	guarded( [this] {goWindowed( 1024.f, 768.f, true );} );
}

void AppDelegate::goWindowed1280()
{
	guarded( [this] {goWindowed( 1280.f, 1024.f, true );} );
}

void AppDelegate::goFullScreen( bool start )
{
	if (m_tornDown || !windowedWindow || !openGLView)
		return;
	if (supportsProperFullscreenMode)
		systemGoFullScreen();
	else
		separateGoFullScreen( start );
}

void AppDelegate::goWindowed( float width, float height, bool start )
{
	if (m_tornDown || !windowedWindow || !openGLView)
		return;
	if (supportsProperFullscreenMode)
		systemGoWindowed( width, height );
	else
		separateGoWindowed( width, height, start );
}

void AppDelegate::systemGoFullScreen()
{
	// The first activation performs a request made before it.
	if (!activatedOnce)
	{
		goFullScreenAfterActive = true;
		return;
	}
	if (isInFullScreenMode)
		return;
	// The frame loop keeps running; the view's reshape carries the new size.
	windowedWindow->toggleFullScreen();
	isInFullScreenMode = true;
}

void AppDelegate::systemGoWindowed( float width, float height )
{
	if (!activatedOnce)
	{
		goFullScreenAfterActive = false;
		return;
	}
	if (!isInFullScreenMode)
		return;
	windowedWindow->toggleFullScreen();
	isInFullScreenMode = false;
	// The window takes its size from before the full screen when it leaves
	// it: the size asked for applies after that.
	if (width > 0.f && height > 0.f)
		m_pendingContentSize = platform::Size( int(width), int(height) );
	// No setResolution with the view's size now: the window leaves full
	// screen later, from the run loop, and would hand the game the full
	// screen's size once more. The view's reshape carries the new size when
	// the window has it, as on the way in, and only a size the window has.
}

void AppDelegate::windowWillEnterFullScreen( platform::Window& )
{
	if (supportsProperFullscreenMode)
		isPausedForTransition = true;
}

void AppDelegate::windowDidEnterFullScreen( platform::Window& )
{
	if (!supportsProperFullscreenMode)
		return;
	isInFullScreenMode = true;
	isPausedForTransition = false;
}

void AppDelegate::windowWillExitFullScreen( platform::Window& )
{
	if (supportsProperFullscreenMode)
		isPausedForTransition = true;
}

void AppDelegate::windowDidExitFullScreen( platform::Window& window )
{
	if (!supportsProperFullscreenMode)
		return;
	isInFullScreenMode = false;
	isPausedForTransition = false;
	const platform::Size size = m_pendingContentSize;
	m_pendingContentSize = platform::Size();
	if (size.width > 0 && size.height > 0 && !window.isInFullScreen())
		guarded( [&window, size] {window.setContentSize( size );} );
}

void AppDelegate::separateGoFullScreen( bool start )
{
	// A second switch would save the full-screen context's cache over the
	// window's and make a second window.
	if (isInFullScreenMode)
		return;

	// 1.
	isInFullScreenMode = true;
	openGLView->stopAnimation();

	// 2. The new context starts from the default state.
	const gr::Context::PlatformType kind = m_context ? m_context->platform() : gr::Context::PLATFORM_COUNT;
	if (kind == gr::Context::PLATFORM_GL1)
	{
		windowedGL1_State = gr::GL1_State::sm_current;
		gr::GL1_State::sm_current = gr::GL1_State::sm_defaults;
	}
	else if (kind == gr::Context::PLATFORM_GL2)
	{
		windowedGL_State = gr::GL_State::sm_current;
		gr::GL_State::reset();
	}

	// 3.
	const platform::Rect screen = m_platform.screenFrame();

	// 4.
	fullScreenWindow = m_platform.createWindow( screen, platform::Window::BORDERLESS, m_platform.bundleDisplayName(),
		platform::PixelFormat() );
	fullScreenWindow->setHidesOnDeactivate( true );

	// 5.
	OpenGLView* view = new OpenGLView( m_platform, *fullScreenWindow, openGLView.get() );
	view->setUpdateLock( openGLView->updateLock() );
	view->setContext( m_context );
	view->setMainController( this );
	view->setFullScreen( true );
	{
		std::lock_guard<OpenGLView::Lock> update( *openGLView->updateLock() );
		fullScreenView = view;
	}

	// 6.
	{
		OpenGLView::UpdateScope scope( view );
		view->openGLContext().makeCurrent();
		view->openGLContext().update();
		view->openGLContext().attachFullScreen();
	}

	// 7.
	windowedWindow->orderOut();

	// 8.
	{
		OpenGLView::UpdateScope scope( view );
		m_os->setResolution( screen.width, screen.height );
	}

	// 9. Above the desktop's panels and menus.
	fullScreenWindow->showAsKey();
	fullScreenWindow->setAcceptsMouseMovedEvents( true );
	fullScreenWindow->setAlwaysOnTop( true );

	// 10.
	if (!updatesDisabledByUser() && start && !isMiniaturized)
		view->startAnimation();
}

void AppDelegate::destroyFullScreenView()
{
	OpenGLView* view = fullScreenView.load();
	if (!view)
		return;
	{
		std::lock_guard<OpenGLView::Lock> update( *view->updateLock() );
		fullScreenView = nullptr;
	}
	// Waits for a frame of its link in flight: no lock of the shell is held here.
	delete view;
}

void AppDelegate::separateGoWindowed( float width, float height, bool start )
{
	// 1.
	const bool wasFullScreen = isInFullScreenMode;
	if (wasFullScreen)
	{
		isInFullScreenMode = false;
		if (OpenGLView* view = fullScreenView.load())
			view->stopAnimation();
		destroyFullScreenView();
		fullScreenWindow.reset();
	}

	// 2.
	if (width > 0.f && height > 0.f)
		windowedWindow->setContentSize( platform::Size(int(width), int(height)) );

	// 3.
	{
		OpenGLView::UpdateScope scope( openGLView.get() );
		openGLView->openGLContext().makeCurrent();
		openGLView->openGLContext().update();
	}

	// 4.
	{
		const platform::Size bounds = openGLView->openGLContext().drawableSize();
		OpenGLView::UpdateScope scope( openGLView.get() );
		m_os->setResolution( bounds.width, bounds.height );
	}

	// 5.
	windowedWindow->showAsKey();
	windowedWindow->setAcceptsMouseMovedEvents( true );

	// 6. Only a cache saved on entering full screen is restored, not one at
	// every call: while windowed (the launch's goWindow, the menu's
	// goWindowed1024 in a window) the cache describes the window's context,
	// which frames use, and the members hold the default or an old state; put
	// back, the back end would skip state changes that the context needs.
	if (wasFullScreen)
	{
		const gr::Context::PlatformType kind = m_context ? m_context->platform() : gr::Context::PLATFORM_COUNT;
		if (kind == gr::Context::PLATFORM_GL1)
			gr::GL1_State::sm_current = windowedGL1_State;
		else if (kind == gr::Context::PLATFORM_GL2)
			gr::GL_State::sm_current = windowedGL_State;
	}

	// 7.
	if (wasFullScreen && !updatesDisabledByUser() && start && !isMiniaturized)
		openGLView->startAnimation();
}

void AppDelegate::activationResize()
{
	// A display change while the separate full-screen window was hidden.
	if (supportsProperFullscreenMode || !isInFullScreenMode || !fullScreenWindow)
		return;
	OpenGLView* view = fullScreenView.load();
	const platform::Rect screen = m_platform.screenFrame();
	if (!view || screen == fullScreenWindow->frame())
		return;
	fullScreenWindow->setFrame( screen );
	OpenGLView::UpdateScope scope( view );
	view->openGLContext().makeCurrent();
	view->openGLContext().update();
	view->openGLContext().attachFullScreen();
	if (m_context)
	{
		m_context->setNativeSize( screen.width, screen.height );
		m_context->reset( screen.width, screen.height );
	}
	if (App* app = App::get())
		app->resolutionChanged();
}

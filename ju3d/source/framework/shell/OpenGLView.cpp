/*
 * Carries window input and display link ticks into the game's App. The input handlers turn
 * platform events into MyEvent records and queue them under m_inputLock; each display link tick
 * that passes updateGame's checks empties the queue into the App and then updates the controller.
 * Drawing, resizing and activation share m_updateLock and the GL context lock, taken in that
 * order, so they never overlap a frame. The display link gates it all: a stopped link means no
 * frames, and an exception from the game stops it.
 */
#include <framework/shell/OpenGLView.h>

#include <framework/shell/AppDelegate.h>
#include <framework/shell/ShellOSInterface.h>
#include <framework/TouchEvent.h>
#include <gr/Context.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <platform/DisplayLink.h>
#include <platform/GLContextLock.h>
#include <platform/GLView.h>
#include <platform/Platform.h>
#include <platform/Window.h>

#include <functional>
#include <utility>

using framework::App;

namespace
{

// The order matters: dispatch tests a range, from KIND_BUTTON_DOWN to KIND_TOUCH_ENDED, to find
// the events that carry a position. A new kind inside that range is treated as positioned unless
// it is excluded there, as KIND_WHEEL is.
enum EventKind
{
	KIND_KEY_DOWN		= 0,
	KIND_KEY_UP			= 1,
	KIND_BUTTON_DOWN	= 2,
	KIND_BUTTON_UP		= 3,
	KIND_MOVE			= 4,
	KIND_WHEEL			= 5,
	KIND_TOUCH_BEGAN	= 6,
	KIND_TOUCH_MOVED	= 7,
	KIND_TOUCH_ENDED	= 8,
	KIND_COMMAND		= 9
};

/** A normalised touch coordinate, 0 to 1 (anything else, NaN included, brought into that range). */
float normalised( float v )
{
	// NaN fails the first comparison and so becomes 0; 1.5 becomes 1 and -0.2 becomes 0.
	return v >= 0.f ? (v <= 1.f ? v : 1.f) : 0.f;
}

} // namespace

OpenGLView::UpdateScope::UpdateScope( OpenGLView* view ) :
	m_view(view)
{
	if (m_view)
	{
		// The update lock comes before the context lock, as in updateGame; taking them the other
		// way round could deadlock against a tick. A null view takes neither.
		m_view->m_updateLock->lock();
		m_view->m_glView->lockContext();
	}
}

OpenGLView::UpdateScope::~UpdateScope()
{
	if (m_view)
	{
		m_view->m_glView->unlockContext();
		m_view->m_updateLock->unlock();
	}
}

OpenGLView::OpenGLView( platform::Platform& platform, platform::Window& window, OpenGLView* share ) :
	m_controller(nullptr),
	m_context(nullptr),
	m_updateLock(new Lock),
	m_fullScreen(true)
{
	m_glView = window.createGLView( share ? share->m_glView.get() : nullptr );
	{
		platform::GLContextLock lock( *m_glView );
		m_glView->makeCurrent();
		// Refused on some displays (a virtual one): frames then go unsynchronised.
		m_glView->setSwapInterval( 1 );
	}
	m_displayLink = platform.createDisplayLink( [this] {getFrameForTime();} );
	// Set last, so that a callback from the view finds the view and the display link already in
	// place.
	m_glView->setListener( this );
}

OpenGLView::~OpenGLView()
{
	// The link goes first, since its callback uses this object and the GL view. The listener is
	// then detached before the view is released, so the view cannot call back into an object being
	// destroyed.
	destroyDisplayLink();
	if (m_glView)
		m_glView->setListener( nullptr );
	m_glView.reset();
}

void OpenGLView::setFullScreen( bool fullScreen )
{
	m_fullScreen = fullScreen;
	m_glView->setFullScreenCursor( fullScreen );
}

void OpenGLView::stopDisplayLink()
{
	if (m_displayLink && m_displayLink->isRunning())
		m_displayLink->stop();
}

bool OpenGLView::isAnimating() const
{
	return m_displayLink && m_displayLink->isRunning();
}

void OpenGLView::destroyDisplayLink()
{
	stopDisplayLink();
	m_displayLink.reset();
}

bool OpenGLView::mouseCaptured() const
{
	framework::ShellOSInterface* os = m_controller ? m_controller->getOSInterface() : nullptr;
	return os && os->isMouseCaptured();
}

void OpenGLView::startAnimation()
{
	if (!App::initialized())
		return;
	if (!mouseCaptured())
	{
		// The pointer may have moved while no frames ran; queued before the link starts, its
		// position reaches the App with the first frame.
		const platform::Point p = m_glView->pointerLocation();
		queueEvent( MyEvent(KIND_MOVE, p.x, p.y, App::KEY_NONE, 0) );
	}
	{
		// The inner block gives both locks back before the link starts, so the first tick need not
		// wait for them.
		UpdateScope scope( this );
		if (App* app = App::get())
		{
			app->activate( true );
			app->activateAudio( true );
		}
	}
	if (m_displayLink && !m_displayLink->isRunning())
		m_displayLink->start();
}

void OpenGLView::stopAnimation()
{
	// Stopped before the update lock is taken: a tick still waiting for that lock then finds the
	// link not running and returns, so no update follows the deactivation.
	if (m_displayLink && m_displayLink->isRunning())
		m_displayLink->stop();
	if (!App::initialized())
		return;
	UpdateScope scope( this );
	if (App* app = App::get())
	{
		app->activate( false );
		app->activateAudio( false );
	}
}

void OpenGLView::present()
{
	m_glView->flush();
}

void OpenGLView::frameChanged()
{
	const std::function<void()> change = [this]
	{
		reshape();
		queuePointer();
	};
	// With a controller the change runs through its guarded call; without one it runs directly.
	if (m_controller)
		m_controller->guarded( change );
	else
		change();
}

void OpenGLView::exposed()
{
	// The window system lost what the view showed (a window that covered it
	// went). While frames run the next one draws it; a stopped game draws
	// none: the last frame shows again as it was, without an update of the
	// game (which would advance it) and so without a sound.
	if (isAnimating())
		return;
	UpdateScope scope( this );
	// Asked again under the locks, as the animation may have started while this waited for them.
	if (!isAnimating())
		m_glView->redisplay();
}

void OpenGLView::queuePointer()
{
	// The pointer stayed put while the view moved or changed size under it
	// (a full-screen switch, a move): its place in the view is new, and the
	// game's cursor follows at the next frame, not at the next movement.
	if (!App::initialized() || mouseCaptured())
		return;
	const platform::Point p = m_glView->pointerLocation();
	queueEvent( MyEvent(KIND_MOVE, p.x, p.y, App::KEY_NONE, 0) );
}

void OpenGLView::reshape()
{
	UpdateScope scope( this );
	m_glView->update();
	gr::Context* context = m_controller ? m_controller->getContext() : nullptr;
	if (!context)
		return;
	const platform::Size size = m_glView->drawableSize();
	if (size.width == context->width() && size.height == context->height())
		return;
	// Reached only when the size really differs. The context takes the new size before the App
	// hears of it, so code that reads the context in resolutionChanged or update sees the new
	// dimensions.
	context->reset( size.width, size.height );
	if (App* app = App::get())
	{
		app->resolutionChanged();
		app->update( 0.f, context, 1 );
	}
}

void OpenGLView::getFrameForTime()
{
	// The display link's callback must not throw: updateGame hands errors on.
	try
	{
		updateGame();
	}
	catch (...)
	{
	}
}

void OpenGLView::updateGame()
{
	// Held for the whole tick. The context lock follows, then the input lock in delegateEvents;
	// other code that needs several of them must keep this order.
	std::lock_guard<Lock> update( *m_updateLock );
	// A tick that began before its link was stopped does nothing.
	if (!m_displayLink || !m_displayLink->isRunning() || !m_controller || m_controller->hasFailed())
		return;
	platform::GLContextLock context( *m_glView );
	m_glView->makeCurrent();
	try
	{
		delegateEvents();
		m_controller->update();
	}
	catch (const lang::Exception& e)
	{
		const lang::String message = e.getMessage().format();
		AppDelegate::debugLine( "Exception from game", message );
		// The link stops before the controller is told, and hasFailed keeps later ticks out as
		// well.
		m_displayLink->stop();
		const lang::String line = AppDelegate::errorLine( std::current_exception(), message );
		m_controller->fail( &message, &line );
	}
	catch (...)
	{
		lang::Debug::printf( "Unknown exception from game!\n" );
		m_displayLink->stop();
		m_controller->fail( nullptr );
	}
}

void OpenGLView::delegateEvents()
{
	// Without an App the queue is left untouched, so its events wait for a later frame.
	App* app = App::get();
	if (!app)
		return;
	// Held while the events are dispatched, so a callback that queues takes this lock a second
	// time on the same thread: Lock has to allow that. Other threads that queue wait until the
	// batch is done.
	std::lock_guard<Lock> input( m_inputLock );
	// The queue is emptied first: a callback that queues (startUpdate queues
	// the pointer's position) leaves its event for the next frame.
	const lang::Array<MyEvent> events( std::move(m_eventQueue) );
	for (int i = 0; i < events.size(); ++i)
		dispatch( *app, events[i] );
}

// The App's own key state filters the events: a press counts only for a key that is up, a release
// only for one that is down. Each callback runs before the state changes, so it still sees the old
// one.
void OpenGLView::dispatch( App& app, const MyEvent& e )
{
	int x = e.x;
	int y = e.y;
	// The wheel is left out because its y holds a direction, not a place; transforming it would
	// spoil the value.
	const bool positioned = e.kind >= KIND_BUTTON_DOWN && e.kind <= KIND_TOUCH_ENDED && e.kind != KIND_WHEEL;
	if (positioned && m_context)
		m_context->transformPointToScreen( x, y );
	switch (e.kind)
	{
	case KIND_KEY_DOWN:
		if (!app.isKeyDown( e.key ))
		{
			app.keyDown( e.key );
			app.setKeyDown( e.key, true );
		}
		break;
	case KIND_KEY_UP:
		if (app.isKeyDown( e.key ))
		{
			app.keyUp( e.key );
			app.setKeyDown( e.key, false );
		}
		break;
	case KIND_BUTTON_DOWN:
		// The pointer moves first, so the press is handled at the place where it happened.
		app.mouseMove( x, y );
		if (!app.isKeyDown( App::KEY_LBUTTON ))
		{
			app.keyDown( App::KEY_LBUTTON );
			app.setKeyDown( App::KEY_LBUTTON, true );
		}
		break;
	case KIND_BUTTON_UP:
		app.mouseMove( x, y );
		if (app.isKeyDown( App::KEY_LBUTTON ))
		{
			app.keyUp( App::KEY_LBUTTON );
			app.setKeyDown( App::KEY_LBUTTON, false );
		}
		break;
	case KIND_MOVE:
		app.mouseMove( x, y );
		break;
	case KIND_WHEEL:
		app.mouseWheel( e.y );
		break;
	case KIND_TOUCH_BEGAN:
	case KIND_TOUCH_MOVED:
	case KIND_TOUCH_ENDED:
	{
		// Identities are pointer-sized; the App's record keeps 32 bits.
		const framework::TouchEvent touch( static_cast<int32_t>(static_cast<uint32_t>(e.touch)), x, y );
		if (e.kind == KIND_TOUCH_BEGAN)
			app.touchBegan( touch );
		else if (e.kind == KIND_TOUCH_MOVED)
			app.touchMoved( touch );
		else
			app.touchEnded( touch );
		break;
	}
	case KIND_COMMAND:
		// Releases whatever is held, each key with its keyUp, so that no key stays down through a
		// Command chord, whose presses keyDown drops.
		for (int code = 0; code < App::KEY_COUNT; ++code)
		{
			const App::KeyType key = App::KeyType(code);
			if (app.isKeyDown( key ))
			{
				app.keyUp( key );
				app.setKeyDown( key, false );
			}
		}
		break;
	default:
		break;
	}
}

void OpenGLView::queueEvent( const MyEvent& event )
{
	std::lock_guard<Lock> input( m_inputLock );
	m_eventQueue.add( event );
}

int OpenGLView::queuedEvents() const
{
	std::lock_guard<Lock> input( m_inputLock );
	return m_eventQueue.size();
}

// Maps a character code to the App's key. The ranges below rely on KeyType numbering each run
// consecutively: '0' (48) gives 60, 'A' (65) and 'a' (97) both give 1, and 0xF704 (63236) gives
// 41, up to 52 for 0xF70F. Unlisted codes give KEY_NONE.
App::KeyType OpenGLView::mapKey( int c )
{
	switch (c)
	{
	case 13:		return App::KEY_RETURN;
	case 27:		return App::KEY_ESCAPE;
	case 32:		return App::KEY_SPACE;
	case 0xF700:	return App::KEY_UP;
	case 0xF701:	return App::KEY_DOWN;
	case 0xF702:	return App::KEY_LEFT;
	case 0xF703:	return App::KEY_RIGHT;
	case 0xF727:	return App::KEY_INSERT;
	case 0xF728:	return App::KEY_DELETE;
	case 0xF729:	return App::KEY_HOME;
	case 0xF72B:	return App::KEY_END;
	case 0xF72C:	return App::KEY_PAGEUP;
	case 0xF72D:	return App::KEY_PAGEDOWN;
	case 0xF730:	return App::KEY_PAUSE;
	default:		break;
	}
	if (c >= '0' && c <= '9')
		return App::KeyType(c + 12);
	if (c >= 'A' && c <= 'Z')
		return App::KeyType(c - 64);
	if (c >= 'a' && c <= 'z')
		return App::KeyType(c - 96);
	if (c >= 0xF704 && c <= 0xF70F)
		return App::KeyType(c - 63195);
	return App::KEY_NONE;
}

void OpenGLView::keyDown( const platform::KeyEvent& event )
{
	// None: dropped. More than one character: not a key of the game.
	if (event.characters.size() != 1)
		return;
	// Repeats and Command chords are dropped.
	if (event.repeat || event.command)
		return;
	queueEvent( MyEvent(KIND_KEY_DOWN, 0, 0, mapKey(event.characters[0]), 0) );
}

void OpenGLView::keyUp( const platform::KeyEvent& event )
{
	// Unlike keyDown, this does not look at Command, so a key pressed earlier is still released
	// while Command is held. A release without a matching press does no harm: dispatch ignores it.
	if (event.characters.size() != 1)
		return;
	queueEvent( MyEvent(KIND_KEY_UP, 0, 0, mapKey(event.characters[0]), 0) );
}

void OpenGLView::flagsChanged( const platform::ModifierEvent& event )
{
	if (event.command)
		queueEvent( MyEvent(KIND_COMMAND, 0, 0, App::KEY_NONE, 0) );
}

void OpenGLView::queueMouse( int kind, const platform::MouseEvent& event )
{
	// Positions come from the top left already; captured, the movement.
	if (mouseCaptured())
		queueEvent( MyEvent(kind, event.deltaX, event.deltaY, App::KEY_NONE, 0) );
	else
		queueEvent( MyEvent(kind, event.x, event.y, App::KEY_NONE, 0) );
}

void OpenGLView::mouseDown( const platform::MouseEvent& event )
{
	queueMouse( KIND_BUTTON_DOWN, event );
}

void OpenGLView::mouseUp( const platform::MouseEvent& event )
{
	queueMouse( KIND_BUTTON_UP, event );
}

void OpenGLView::mouseMoved( const platform::MouseEvent& event )
{
	queueMouse( KIND_MOVE, event );
}

void OpenGLView::mouseDragged( const platform::MouseEvent& event )
{
	queueMouse( KIND_MOVE, event );
}

void OpenGLView::scrollWheel( const platform::ScrollEvent& event )
{
	// Without this a zero movement would count as -1 below. Only the direction is kept: 0.3 gives
	// 1 and -7 gives -1.
	if (event.deltaY == 0.f)
		return;
	queueEvent( MyEvent(KIND_WHEEL, 0, event.deltaY > 0.f ? 1 : -1, App::KEY_NONE, 0) );
}

void OpenGLView::touch( const platform::Touch& t )
{
	const platform::Size size = m_glView->drawableSize();
	const int x = int(normalised(t.x) * float(size.width));
	// Flips the vertical axis: with a height of 800, t.y of 0.25 gives 800 - 200 = 600. The result
	// runs from 0 to the height, both included.
	const int y = int(float(size.height) - float(int(normalised(t.y) * float(size.height))));
	// Any phase other than BEGAN and MOVED ends the touch.
	const int kind = t.phase == platform::Touch::BEGAN ? KIND_TOUCH_BEGAN
		: t.phase == platform::Touch::MOVED ? KIND_TOUCH_MOVED : KIND_TOUCH_ENDED;
	queueEvent( MyEvent(kind, x, y, App::KEY_NONE, t.identity) );
}

// The game on a display without a window manager, where nobody hands the
// keyboard focus back: another client's window (a second copy of the game,
// say) takes the focus and goes, and the focus goes nowhere. The game,
// inactive, has stopped its frames; a click in its window must resume it,
// as a window manager's click would, and it then plays to its end.
#include "gameplay/GameplayRun.h"
#include "support/process/XServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** The centre pixel of window's content (0, black, when it cannot be read). */
unsigned long centrePixel( Display* display, ::Window window )
{
	XWindowAttributes a;
	if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
		return 0;
	XImage* image = XGetImage( display, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap );
	if (!image)
		return 0;
	const unsigned long pixel = XGetPixel( image, 0, 0 );
	XDestroyImage( image );
	return pixel;
}

/**
 * The game's window once the game is active: it has the keyboard focus (a
 * window shown without a window manager takes it) and the game drew into
 * it, which it does only once active (so it has also taken in the focus
 * event; SDL ignores a click that comes right after one). 0 when the game
 * ended or did not get there in time.
 */
::Window activeWindow( Display* display, Child& game )
{
	const Clock::time_point until = Clock::now() + TIME_LIMIT;
	while (Clock::now() < until && !game.exited())
	{
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus( display, &focus, &revert );
		if (focus != None && focus != PointerRoot && centrePixel(display, focus) != 0)
			return focus;
		::usleep( 20000 );
	}
	return 0;
}

/**
 * Another client's window over the game's content, which takes the focus
 * as a program shown without a window manager does, then goes: the focus
 * reverts to none.
 */
bool anotherWindowTakesTheFocusAndGoes( Display* display, ::Window game )
{
	XWindowAttributes a;
	if (!XGetWindowAttributes(display, game, &a))
		return false;
	int x = 0, y = 0;
	::Window child = 0;
	XTranslateCoordinates( display, game, a.root, 0, 0, &x, &y, &child );
	const ::Window other = XCreateSimpleWindow( display, a.root, x, y, static_cast<unsigned>(a.width),
		static_cast<unsigned>(a.height), 0, 0, 0 );
	XSelectInput( display, other, StructureNotifyMask );
	XMapRaised( display, other );
	XEvent event;
	do
		XNextEvent( display, &event );
	while (event.type != MapNotify || event.xmap.window != other);
	XSetInputFocus( display, other, RevertToNone, CurrentTime );
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus( display, &focus, &revert );
	XDestroyWindow( display, other );
	XSync( display, False );
	return focus == other;
}

/** A left click at the centre of window's content, through the X server's XTEST extension. */
bool clickIn( Display* display, ::Window window )
{
	int event = 0, error = 0, major = 0, minor = 0;
	if (!XTestQueryExtension(display, &event, &error, &major, &minor))
		return false;
	XWindowAttributes a;
	if (!XGetWindowAttributes(display, window, &a))
		return false;
	XWarpPointer( display, None, window, 0, 0, 0, 0, a.width / 2, a.height / 2 );
	XTestFakeButtonEvent( display, 1, True, CurrentTime );
	XTestFakeButtonEvent( display, 1, False, CurrentTime );
	XSync( display, False );
	return true;
}

TEST_F(Gameplay, WithoutAWindowManagerAClickResumesTheGameAfterAnotherWindowHadTheFocus)
{
	testprocess::XServer x;
	if (x.display().empty())
		GTEST_SKIP() << "no Xvfb";
	std::string steps;
	RunSetUp setUp;
	setUp.started = [&]( Child& game )
	{
		Display* display = XOpenDisplay( x.display().c_str() );
		if (!display)
			return;
		const ::Window window = activeWindow( display, game );
		if (window)
		{
			steps += "active";
			if (anotherWindowTakesTheFocusAndGoes( display, window ))
			{
				steps += ", taken";
				if (clickIn( display, window ))
					steps += ", clicked";
			}
		}
		XCloseDisplay( display );
	};
	const Ending ending = play( nullptr, {"DISPLAY=" + x.display()}, setUp );
	EXPECT_EQ( "active, taken, clicked", steps );
	ASSERT_FALSE( ending.timedOut ) << "the game stayed stopped; output:\n" << ending.output;
	EXPECT_TRUE( ending.sawResult );
	EXPECT_TRUE( WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0 ) <<
		"status " << ending.status << "; output:\n" << ending.output;
}

} // namespace

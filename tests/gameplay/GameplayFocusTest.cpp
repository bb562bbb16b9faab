// The game on a display without a window manager, where nobody hands the
// keyboard focus back: another client's window (a second copy of the game,
// say) takes the focus and goes, and the focus goes nowhere. The game,
// inactive, has stopped its frames. The X server keeps no picture of its
// window: what another window covered and left shows the game's last frame
// again, while the game stays stopped. A click in its window must resume
// it, as a window manager's click would, and only resume it: the next click
// acts.
#include "gameplay/GameplayRun.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;
using Colours = std::vector<unsigned long>;

/** The colour of level 2's sky (the lake theme's sky colour); level 1 has none of it. */
const unsigned long LAKE_SKY = 0x78B0DEul;
/** The colour of the window that covers the game's. */
const unsigned long COVER = 0xFF00FFul;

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

/** The inode of the file at path; 0 while there is none. */
ino_t inodeOf( const fs::path& path )
{
	struct stat s;
	return ::stat( path.c_str(), &s ) == 0 ? s.st_ino : 0;
}

/**
 * The settings file once the result saved it (its text has the result's
 * score), as its inode; 0 when that did not come in time.
 */
ino_t settingsOfTheResult( const fs::path& file )
{
	const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
	while (Clock::now() < until)
	{
		const ino_t before = inodeOf( file );
		const std::string text = decrypted( readFile(file) );
		if (before != 0 && before == inodeOf(file) && text != "<no decrypt>" &&
			SaveText(text).table().isNumber("lastScore"))
			return before;
		::usleep( 20000 );
	}
	return 0;
}

/** Polls what the screen shows in rect until done says so; false when it did not in time. */
bool screenUntil( const platform::Rect& rect, const std::function<bool(const Colours&)>& done )
{
	const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
	while (Clock::now() < until)
	{
		if (done( sdltest::screenColours(rect) ))
			return true;
		::usleep( 50000 );
	}
	return false;
}

bool shows( const Colours& picture, unsigned long colour )
{
	return std::find( picture.begin(), picture.end(), colour ) != picture.end();
}

/**
 * At level 1's result, where a click starts level 2, on a display without a
 * window manager: the steps the game took, as far as it took them.
 */
std::string stopCoverAndClick( Display* x, Child& game, const fs::path& settings )
{
	std::string steps;
	const ino_t result = settingsOfTheResult( settings );
	const ::Window window = activeWindow( x, game );
	const platform::Rect content = sdltest::serverContent( window );
	if (!result || !window || content.width <= 0)
		return steps;
	steps += "active";
	if (!anotherWindowTakesTheFocusAndGoes(x, window))
		return steps;
	steps += ", taken";
	// Stopped, the game saves its settings.
	const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
	while (Clock::now() < until && inodeOf(settings) == result)
		::usleep( 20000 );
	if (inodeOf(settings) == result)
		return steps;
	steps += ", stopped";
	const Colours last = sdltest::screenColours( content );
	if (last.empty() || !sdltest::coverAndUncover(platform::Rect(content.x + content.width / 4,
			content.y + content.height / 4, content.width / 2, content.height / 2), COVER))
		return steps;
	steps += ", covered";
	if (!screenUntil(content, [&]( const Colours& now ) {return now == last;}))
		return steps;
	// And nothing moves: no frame ran.
	::usleep( 500000 );
	if (sdltest::screenColours(content) != last)
		return steps;
	steps += ", shown again";
	if (!clickIn(x, window))
		return steps;
	steps += ", clicked";
	Colours running;
	if (!screenUntil(content, [&]( const Colours& now ) {running = now; return now != last;}))
		return steps;
	steps += ", running";
	::usleep( 500000 );
	if (shows(running, LAKE_SKY) || shows(sdltest::screenColours(content), LAKE_SKY))
		return steps;
	steps += ", result kept";
	if (!clickIn(x, window) || !screenUntil(content, [&]( const Colours& now ) {return shows( now, LAKE_SKY );}))
		return steps;
	steps += ", level 2";
	return steps;
}

TEST_F(Gameplay, WithoutAWindowManagerTheStoppedGameKeepsItsPictureAndAClickOnlyResumesIt)
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::NONE );
	if (!display.ready())
		GTEST_SKIP() << "no Xvfb";
	std::string steps;
	const Ending ending = play( [&]( Child& game )
	{
		if (Display* x = openDisplay(std::getenv("DISPLAY")))
		{
			steps = stopCoverAndClick( x, game, m_saveFolder / "settings.lua" );
			XCloseDisplay( x );
		}
		// Level 2 would play on: the game ends as its quit ends it.
		game.signal( SIGTERM );
	} );
	EXPECT_EQ( "active, taken, stopped, covered, shown again, clicked, running, result kept, level 2", steps );
	ASSERT_FALSE( ending.timedOut ) << "output:\n" << ending.output;
	EXPECT_TRUE( ending.sawResult );
	EXPECT_TRUE( WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0 ) <<
		"status " << ending.status << "; output:\n" << ending.output;
}

} // namespace

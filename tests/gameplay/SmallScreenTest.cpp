// The game on screens barely larger than its window's smallest size of
// 800x600: the window opens at 80% of the screen, and the smallest size may
// grow it to more than fits from its place, or to more than fits with a
// window manager's frame around it. Whatever the smallest size asks, the
// window with its frame opens within the usable area (the part of the screen
// that the desktop's panels leave: the manager's work area), under a real
// window manager (openbox) and without one.
#include "gameplay/GameplayRun.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** How long the game may take to show its window (the sanitizers slow it). */
const std::chrono::seconds SHOW_LIMIT( 60 );

/** The values of window's CARDINAL property name (at most count); empty when it has none. */
std::vector<long> cardinals( Display* display, ::Window window, const char* name, long count )
{
	std::vector<long> values;
	Atom type = 0;
	int format = 0;
	unsigned long n = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, XA_CARDINAL, &type,
			&format, &n, &after, &data) == Success && data && type == XA_CARDINAL && format == 32)
		values.assign( reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n );
	if (data)
		XFree( data );
	return values;
}

std::string rectText( const platform::Rect& r )
{
	return std::to_string( r.width ) + "x" + std::to_string( r.height ) + "+" + std::to_string( r.x ) + "+" +
		std::to_string( r.y );
}

bool contains( const platform::Rect& outer, const platform::Rect& inner )
{
	return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
		inner.y + inner.height <= outer.y + outer.height;
}

/**
 * The game's window once shown on the display of $DISPLAY, and under a
 * manager (managed) framed: "frame <rect> within|past <usable area>", the frame
 * from the content and the manager's _NET_FRAME_EXTENTS, the usable area
 * its work area (_NET_WORKAREA) or else the screen. Empty when the window
 * did not get there in time.
 */
std::string shownFrame( Display* display, Child& game, bool managed )
{
	const ::Window root = DefaultRootWindow( display );
	const Clock::time_point until = Clock::now() + SHOW_LIMIT;
	while (Clock::now() < until && !game.exited())
	{
		for (::Window window : windowsTitled(display, "Pelzor"))
		{
			XWindowAttributes a;
			if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
				continue;
			const std::vector<long> extents = cardinals( display, window, "_NET_FRAME_EXTENTS", 4 );
			if (managed && extents.size() != 4)
				continue;
			const platform::Rect content = sdltest::serverContent( window );
			platform::Rect frame = content;
			if (managed)
				frame = platform::Rect( content.x - int(extents[0]), content.y - int(extents[2]),
					content.width + int(extents[0] + extents[1]), content.height + int(extents[2] + extents[3]) );
			const std::vector<long> area = cardinals( display, root, "_NET_WORKAREA", 4 );
			const platform::Rect usable = area.size() == 4 ?
				platform::Rect( int(area[0]), int(area[1]), int(area[2]), int(area[3]) ) :
				platform::Rect( 0, 0, DisplayWidth(display, DefaultScreen(display)),
					DisplayHeight(display, DefaultScreen(display)) );
			return "frame " + rectText( frame ) + (contains(usable, frame) ? " within " : " past ") + rectText( usable );
		}
		::usleep( 20000 );
	}
	return std::string();
}

TEST_F(Gameplay, OnASmallScreenTheWindowWithItsFrameOpensWithinTheUsableArea)
{
	struct Case
	{
		const char*	screen;
		bool		managed;
	};
	const Case cases[] = {{"800x600", false}, {"800x600", true}, {"1024x600", false}, {"1024x600", true}};
	for (const Case& c : cases)
	{
		const std::string name = std::string( c.screen ) + (c.managed ? " under openbox" : " without a manager");
		SCOPED_TRACE( name );
		sdltest::ManagedDisplay display( c.managed ? sdltest::ManagedDisplay::REAL : sdltest::ManagedDisplay::NONE,
			std::string(c.screen) + "x24" );
		ASSERT_TRUE( display.ready() );
		Child game( JU_GAME_PROGRAM, {}, defaultSignals );
		ASSERT_TRUE( game.started() );
		std::string shown;
		if (Display* x = openDisplay(std::getenv("DISPLAY")))
		{
			shown = shownFrame( x, game, c.managed );
			XCloseDisplay( x );
		}
		EXPECT_NE( std::string::npos, shown.find(" within ") ) << (shown.empty() ? "not shown" : shown) <<
			"; output:\n" << game.output();
		game.signal( SIGTERM );
		EXPECT_TRUE( endsBy(game, Clock::now() + SHOW_LIMIT) );
	}
}

} // namespace

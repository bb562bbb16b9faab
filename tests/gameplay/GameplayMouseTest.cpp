// The game's mouse as a new player meets it, with the game's own program on
// a display of the test's own, without a window manager (the game's window
// takes the focus, pointer moves disturb no other test) or with one
// (openbox), the pointer and the buttons moved through the X server's XTEST
// extension. Level 1's first bird is the red one: where the screen shows its
// red, the bird is.
#include "gameplay/GameplayRun.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <unistd.h>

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

/** How long a step of the game may take to show (the sanitizers slow it). */
const std::chrono::seconds SHOW_LIMIT( 30 );

/** The red bird as the screen shows it, in the window's content. */
struct Bird
{
	bool	seen = false;
	/** The centre of its red. */
	int		x = 0;
	int		y = 0;
	/** The rows its red spans: its height. */
	int		rows = 0;
};

/**
 * The red bird in the lower part of the window's content (the score
 * display's icons stay above it), as the screen shows it now: the bird's
 * body is the only red that the level draws.
 */
Bird redBird( const platform::Rect& content )
{
	const int top = content.height / 5;
	const platform::Rect area( content.x, content.y + top, content.width, content.height - top );
	const std::vector<unsigned long> picture = sdltest::screenColours( area );
	Bird bird;
	if (picture.empty())
		return bird;
	long count = 0, sumX = 0, sumY = 0;
	int first = -1, last = -1;
	for (int y = 0; y < area.height; ++y)
		for (int x = 0; x < area.width; ++x)
		{
			const unsigned long c = picture[static_cast<size_t>(y) * static_cast<size_t>(area.width) +
				static_cast<size_t>(x)];
			const unsigned long r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
			if (r < 170 || g > 110 || b > 110)
				continue;
			++count;
			sumX += x;
			sumY += y;
			if (first < 0)
				first = y;
			last = y;
		}
	if (count < 20)
		return bird;
	bird.seen = true;
	bird.x = static_cast<int>(sumX / count);
	bird.y = static_cast<int>(sumY / count) + top;
	bird.rows = last - first + 1;
	return bird;
}

/** The bird once done says so of it; not seen when that did not come in time. */
Bird birdUntil( const platform::Rect& content, const std::function<bool(const Bird&)>& done )
{
	const Clock::time_point until = Clock::now() + SHOW_LIMIT;
	while (Clock::now() < until)
	{
		const Bird bird = redBird( content );
		if (bird.seen && done(bird))
			return bird;
		::usleep( 20000 );
	}
	return Bird();
}

/** Whether the bird's centre is within distance of (x, y) on both axes. */
std::function<bool(const Bird&)> near( int x, int y, int distance )
{
	return [x, y, distance]( const Bird& b ) {return std::abs(b.x - x) <= distance && std::abs(b.y - y) <= distance;};
}

/** Whether the bird stays within 3 px of (x, y) for half a second (and shows all along). */
bool staysAt( const platform::Rect& content, int x, int y )
{
	for (int i = 0; i < 10; ++i)
	{
		if (!near(x, y, 3)(redBird(content)))
			return false;
		::usleep( 50000 );
	}
	return true;
}

/**
 * Where the game's window, or the keyboard focus, goes while the game
 * stops, and how it comes back; both false when that did not happen.
 */
struct Away
{
	/** Takes the window or the focus away and waits until the game stopped (it saves its settings). */
	std::function<bool(GameWindow&)>					go;
	/**
	 * Brings it back and waits until the game runs again in the window's
	 * content, where it was; rest: the bird's place at rest.
	 */
	std::function<bool(GameWindow&, const platform::Rect& content, int restX, int restY)>	back;
};

/**
 * A pull of level 1's first bird with the left button: pressed on the bird,
 * moved, released. With away, the window or the focus goes while the pull
 * is held (or, not pressed, with no button held), the button is let go
 * meanwhile and the window comes back.
 */
struct Pull
{
	const char*	name;
	/** The pointer's movement while held, in pixels (toBand: from the bird onto the band). */
	int			dx;
	int			dy;
	bool		toBand;
	/** Whether the release launches the bird (else it goes back to rest). */
	bool		flies;
	const Away*	away = nullptr;
	/** Whether the button goes down at all (else only away happens). */
	bool		pressed = true;
};

/**
 * Level 1 from the title's click (the pointer stays at the window's centre,
 * right of the sling), its first bird at rest, the pointer moved about
 * without a button (moveAbout), then the pulls in turn, each pressed on the bird where
 * it rests, moved over 0.6 s and released. The steps the game took, as far
 * as it took them.
 */
std::string pullsInLevelOne( GameWindow& w, bool moveAbout, const std::vector<Pull>& pulls )
{
	std::string steps;
	const platform::Rect content = sdltest::serverContent( w.window );
	if (!w.ready() || content.width <= 0)
		return steps;
	steps += "active";
	if (!clickIn(w.display, w.window))
		return steps;
	// The bird shows in the band while the level's title shows, then at rest.
	const Bird band = birdUntil( content, []( const Bird& ) {return true;} );
	if (!band.seen)
		return steps;
	steps += ", level 1";
	const Bird rest = birdUntil( content, [&]( const Bird& b ) {return !near(band.x, band.y, 4)(b);} );
	if (!rest.seen || !staysAt(content, rest.x, rest.y))
		return steps;
	steps += ", at rest";
	// Moved without a button, the pointer leaves the bird at rest.
	const int places[][2] = {{rest.x + 200, rest.y - 150}, {rest.x - 60, rest.y + 40}, {rest.x + 30, rest.y - 30},
		{rest.x, rest.y}};
	if (moveAbout)
	{
		for (const auto& place : places)
		{
			if (!pointerTo(w.display, w.window, place[0], place[1]) || !staysAt(content, rest.x, rest.y))
				return steps;
		}
		steps += ", still at rest";
	}
	for (const Pull& pull : pulls)
	{
		const int dx = pull.toBand ? band.x - rest.x : pull.dx, dy = pull.toBand ? band.y - rest.y : pull.dy;
		if (pull.pressed)
		{
			if (!pointerTo(w.display, w.window, rest.x, rest.y) || !mouseButton(w.display, 1, true))
				return steps;
			const int moves = 12;
			for (int i = 1; i <= moves; ++i)
			{
				::usleep( 50000 );
				pointerTo( w.display, w.window, rest.x + dx * i / moves, rest.y + dy * i / moves );
			}
			// Held, the bird has gone the pointer's way from its rest (a long
			// pull no farther than the band stretches).
			const Bird held = birdUntil( content, [&]( const Bird& b ) {
				return (dx == 0 || (b.x - rest.x) * dx > 0) && (dy == 0 || (b.y - rest.y) * dy > 0) &&
					std::abs(b.x - rest.x) + std::abs(b.y - rest.y) >= 8;} );
			if (!held.seen)
				return steps;
		}
		if (pull.away && !pull.away->go(w))
			return steps;
		if (pull.pressed && !mouseButton(w.display, 1, false))
			return steps;
		if (pull.away && !pull.away->back(w, content, rest.x, rest.y))
			return steps;
		steps += std::string(", ") + pull.name;
		if (pull.flies)
		{
			// It flies towards the structure, to the right of the sling.
			if (!birdUntil(content, [&]( const Bird& b ) {return b.x > band.x + 150;}).seen)
				return steps;
			steps += " flies";
		}
		else
		{
			if (!birdUntil(content, near(rest.x, rest.y, 3)).seen || !staysAt(content, rest.x, rest.y))
				return steps;
			steps += " back at rest";
		}
	}
	return steps;
}

// Right after the title's click, with the pointer where the click left it,
// the bird waits at rest; a press on it, a pull back of about 60 px and the
// release launch it towards the structure.
TEST_F(Gameplay, APressOnTheBirdAPullBackAndAReleaseLaunchIt)
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::NONE );
	if (!display.ready())
		GTEST_SKIP() << "no Xvfb";
	GameWindow w;
	ASSERT_TRUE( w.game.started() ) << w.game.failure();
	EXPECT_EQ( "active, level 1, at rest, back 60 px flies",
		pullsInLevelOne(w, false, {{"back 60 px", -48, 30, false, true}}) ) << "output:\n" << w.game.output();
}

// The pointer moved about without a button leaves the bird at rest; a pull
// forward (that would send the bird backwards) and one too short (the bird
// pulled onto the band) launch nothing and put the bird back at rest; a pull
// back after them launches it.
TEST_F(Gameplay, APullForwardOrTooShortLaunchesNothing)
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::NONE );
	if (!display.ready())
		GTEST_SKIP() << "no Xvfb";
	GameWindow w;
	ASSERT_TRUE( w.game.started() ) << w.game.failure();
	EXPECT_EQ( "active, level 1, at rest, still at rest, forward 60 px back at rest, onto the band back at rest, "
		"back 60 px flies",
		pullsInLevelOne(w, true, {{"forward 60 px", 60, 0, false, false}, {"onto the band", 0, 0, true, false},
			{"back 60 px", -48, 30, false, true}}) ) << "output:\n" << w.game.output();
}

/**
 * The height of level 1's first bird when the level opened after the given
 * wheel steps on the title (4 up, 5 down; a step each 150 ms, as a hand
 * turns the wheel); 0 when it did not show.
 */
int birdHeightAfterTitleWheel( unsigned button, int steps )
{
	GameWindow w;
	const platform::Rect content = sdltest::serverContent( w.window );
	if (!w.ready() || content.width <= 0)
		return 0;
	XWindowAttributes a;
	XGetWindowAttributes( w.display, w.window, &a );
	pointerTo( w.display, w.window, a.width / 2, a.height / 2 );
	for (int i = 0; i < steps; ++i)
	{
		mouseButton( w.display, button, true );
		mouseButton( w.display, button, false );
		::usleep( 150000 );
	}
	if (!clickIn(w.display, w.window))
		return 0;
	return birdUntil( content, []( const Bird& ) {return true;} ).rows;
}

TEST_F(Gameplay, TheWheelOnTheTitleLeavesTheZoomThatLevelOneOpensWith)
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::NONE );
	if (!display.ready())
		GTEST_SKIP() << "no Xvfb";
	const int unturned = birdHeightAfterTitleWheel( 4, 0 );
	ASSERT_GT( unturned, 10 );
	struct Case
	{
		const char*	name;
		unsigned	button;
	};
	const Case cases[] = {{"5 steps up", 4}, {"5 steps down", 5}};
	for (const Case& c : cases)
	{
		const int height = birdHeightAfterTitleWheel( c.button, 5 );
		EXPECT_NEAR( height, unturned, 2 ) << c.name;
	}
}

/**
 * Waits until the game runs again in its window: the window has the
 * keyboard focus, its content is back at content, and the picture moves
 * (the sling's dotted path does, frame by frame); false when that did not
 * come in time.
 */
bool runsAgain( GameWindow& w, const platform::Rect& content )
{
	if (!focusComes(w.display, w.window, SHOW_LIMIT))
		return false;
	std::vector<unsigned long> before;
	const Clock::time_point until = Clock::now() + SHOW_LIMIT;
	while (Clock::now() < until)
	{
		// A window manager puts a restored window back in its place a moment after it maps it.
		const platform::Rect now = sdltest::serverContent( w.window );
		const std::vector<unsigned long> picture = now == content ? sdltest::screenColours( content ) :
			std::vector<unsigned long>();
		if (!picture.empty() && !before.empty() && picture != before)
			return true;
		before = picture;
		::usleep( 100000 );
	}
	return false;
}

/** Runs away's step and waits until the game stopped: it saves its settings as it stops. */
bool stopsAfter( GameWindow& w, const std::function<void()>& away )
{
	const fs::path settings = w.saveFolder / "settings.lua";
	const ino_t before = inodeOf( settings );
	away();
	return replaced( settings, before ) != 0;
}

/** A click on the bird at rest that resumes a game stopped without a window manager (it only resumes it). */
bool resumingClick( GameWindow& w, const platform::Rect& content, int restX, int restY )
{
	return pointerTo( w.display, w.window, restX, restY ) && mouseButton( w.display, 1, true ) &&
		mouseButton( w.display, 1, false ) && runsAgain( w, content );
}

// Level 1's first bird at rest, with and without a window manager: the
// game's window goes away (minimised under openbox, unmapped without a
// manager) with no button held, then with a pull held back, let go while
// the window is away (the window never sees the release); the keyboard
// focus goes (to another window, or nowhere) while a pull is held back, let
// go while the window still shows. Each time the window comes back
// (restored or focused under openbox; without a manager mapped again, where
// it shows the game's picture and stops again, then a click on the bird
// that only resumes the game), the game runs with the bird at rest:
// nothing launched, the pull let go. Each next press on the bird takes
// hold of it, and the last pull launches it.
TEST_F(Gameplay, APullHeldWhileTheGameStopsLaunchesNothingAndTheNextPressPulls)
{
	::Window other = 0;
	const Away minimised = {
		[]( GameWindow& w ) {return stopsAfter( w, [&] {
			XIconifyWindow( w.display, w.window, DefaultScreen(w.display) );
			XSync( w.display, False );} );},
		[]( GameWindow& w, const platform::Rect& content, int, int )
		{
			XMapWindow( w.display, w.window );
			XSync( w.display, False );
			// The manager gives the restored window the focus, or the player clicks it.
			if (!focusComes(w.display, w.window, std::chrono::seconds(10)))
				XSetInputFocus( w.display, w.window, RevertToPointerRoot, CurrentTime );
			return runsAgain( w, content );
		}};
	const Away focusToAnother = {
		[&]( GameWindow& w ) {return stopsAfter( w, [&] {
			other = XCreateSimpleWindow( w.display, DefaultRootWindow(w.display), 0, 0, 300, 300, 0, 0, 0xFF00FFul );
			XMapRaised( w.display, other );
			XSync( w.display, False );
			if (!focusComes(w.display, other, std::chrono::seconds(10)))
				XSetInputFocus( w.display, other, RevertToPointerRoot, CurrentTime );
			XSync( w.display, False );} );},
		[&]( GameWindow& w, const platform::Rect& content, int, int )
		{
			XDestroyWindow( w.display, other );
			XSync( w.display, False );
			if (!focusComes(w.display, w.window, std::chrono::seconds(10)))
				XSetInputFocus( w.display, w.window, RevertToPointerRoot, CurrentTime );
			return runsAgain( w, content );
		}};
	const Away unmapped = {
		[]( GameWindow& w ) {return stopsAfter( w, [&] {
			XUnmapWindow( w.display, w.window );
			XSync( w.display, False );} );},
		[]( GameWindow& w, const platform::Rect& content, int restX, int restY )
		{
			// Restored without the focus, the game shows its picture and stops again.
			return stopsAfter( w, [&] {
				XMapWindow( w.display, w.window );
				XSync( w.display, False );} ) && resumingClick( w, content, restX, restY );
		}};
	const Away focusGone = {
		[]( GameWindow& w ) {return stopsAfter( w, [] {sdltest::focusGoesNowhere();} );},
		&resumingClick};
	struct Case
	{
		const char*					name;
		sdltest::ManagedDisplay::Manager	manager;
		std::vector<Pull>			pulls;
		const char*					steps;
	};
	const Case cases[] = {
		{"under openbox", sdltest::ManagedDisplay::REAL,
			{{"minimised at rest", 0, 0, false, false, &minimised, false},
			 {"minimised while held", -48, 30, false, false, &minimised},
			 {"the focus to another window while held", -48, 30, false, false, &focusToAnother},
			 {"back 60 px", -48, 30, false, true}},
			"active, level 1, at rest, minimised at rest back at rest, minimised while held back at rest, "
			"the focus to another window while held back at rest, back 60 px flies"},
		{"without a manager", sdltest::ManagedDisplay::NONE,
			{{"unmapped at rest", 0, 0, false, false, &unmapped, false},
			 {"unmapped while held", -48, 30, false, false, &unmapped},
			 {"the focus gone while held", -48, 30, false, false, &focusGone},
			 {"back 60 px", -48, 30, false, true}},
			"active, level 1, at rest, unmapped at rest back at rest, unmapped while held back at rest, "
			"the focus gone while held back at rest, back 60 px flies"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		sdltest::ManagedDisplay display( c.manager );
		ASSERT_TRUE( display.ready() );
		GameWindow w;
		ASSERT_TRUE( w.game.started() ) << w.game.failure();
		EXPECT_EQ( c.steps, pullsInLevelOne(w, false, c.pulls) ) << "output:\n" << w.game.output();
	}
}

} // namespace

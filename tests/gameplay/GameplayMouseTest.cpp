// The game's mouse as a new player meets it, with the game's own program on
// a display of the test's own without a window manager (the game's window
// takes the focus, pointer moves disturb no other test), the pointer and
// the buttons moved through the X server's XTEST extension. Level 1's first
// bird is the red one: where the screen shows its red, the bird is.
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

/**
 * Level 1 from the title's click, and its first bird pulled with the left
 * button: pressed on the bird in the sling, pulled about 60 px back over 0.6
 * s, released. The steps the game took, as far as it took them.
 */
std::string pullAndRelease( GameWindow& w )
{
	std::string steps;
	const platform::Rect content = sdltest::serverContent( w.window );
	if (!w.ready() || content.width <= 0)
		return steps;
	steps += "active";
	// The title's click starts level 1; the pointer stays at the window's centre.
	if (!clickIn(w.display, w.window))
		return steps;
	const Bird sling = birdUntil( content, []( const Bird& ) {return true;} );
	if (!sling.seen)
		return steps;
	steps += ", level 1";
	// Once the level's title goes, the pointer aims the bird: it follows the
	// pointer, put just behind where it waits.
	const int x = sling.x - 12, y = sling.y;
	if (!pointerTo(w.display, w.window, x, y) || !birdUntil(content, near(x, y, 5)).seen)
		return steps;
	steps += ", aimed";
	// Pressed on the bird and pulled back and down, 57 px in 0.6 s.
	if (!mouseButton(w.display, 1, true))
		return steps;
	const int dx = -48, dy = 30, moves = 12;
	for (int i = 1; i <= moves; ++i)
	{
		::usleep( 50000 );
		pointerTo( w.display, w.window, x + dx * i / moves, y + dy * i / moves );
	}
	steps += ", pulled";
	// Held, the bird stays in the sling where the pull puts it.
	const Bird held = birdUntil( content, near(x + dx, y + dy, 12) );
	if (!held.seen)
		return steps;
	steps += ", held";
	::usleep( 300000 );
	if (!near(x + dx, y + dy, 12)(redBird(content)))
		return steps;
	steps += ", still held";
	if (!mouseButton(w.display, 1, false))
		return steps;
	steps += ", released";
	// It flies towards the structure, to the right of the sling.
	if (!birdUntil(content, [&]( const Bird& b ) {return b.x > sling.x + 150;}).seen)
		return steps;
	steps += ", flying";
	return steps;
}

TEST_F(Gameplay, APressOnTheBirdAPullBackAndAReleaseLaunchIt)
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::NONE );
	if (!display.ready())
		GTEST_SKIP() << "no Xvfb";
	GameWindow w;
	ASSERT_TRUE( w.game.started() ) << w.game.failure();
	EXPECT_EQ( "active, level 1, aimed, pulled, held, still held, released, flying", pullAndRelease(w) ) <<
		"output:\n" << w.game.output();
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

} // namespace

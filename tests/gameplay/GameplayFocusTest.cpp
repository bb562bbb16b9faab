// The game on a display without a window manager, where nobody hands the
// keyboard focus back: another client's window (a second copy of the game,
// say) takes the focus and goes, and the focus goes nowhere. The game,
// inactive, has stopped its frames. The X server keeps no picture of its
// window: what another window covered and left shows the game's last frame
// again, while the game stays stopped. A click in its window must resume
// it, as a window manager's click would, and only resume it: the next click
// acts.
//
// Under a window manager (openbox), the game's window minimised while
// another window took the focus, then restored while that window keeps it:
// the game stops again, whatever order the restore and the focus that the
// manager gives and takes back reach it in.
#include "gameplay/GameplayRun.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
	// The autoplay program quits a few seconds of play after the result,
	// and the steps at the result take longer than that on a busy machine:
	// a copy of it that stays at a result until the test ends it.
	const ProgramFolderCopy copy;
	const std::string autoplay = copy.script( "scripts/autoplay.lua" );
	ASSERT_NE( "<no decrypt>", autoplay ) << "no copy of the autoplay program";
	ASSERT_TRUE( copy.writeScript("scripts/autoplay.lua", autoplay + "\nexitAfterResult = 3600\n") );
	RunSetUp setUp;
	setUp.program = copy.program();
	std::string steps;
	bool endedBefore = false;
	const Ending ending = play( [&]( Child& game )
	{
		if (Display* x = openDisplay(std::getenv("DISPLAY")))
		{
			steps = stopCoverAndClick( x, game, m_saveFolder / "settings.lua" );
			XCloseDisplay( x );
		}
		endedBefore = game.exited();
		// Level 2 would play on: the game ends as its quit ends it.
		game.signal( SIGTERM );
	}, {}, setUp );
	ASSERT_FALSE( endedBefore ) << "the game ended before the steps were done (status " << ending.status <<
		"); they went as far as: " << steps << "\noutput:\n" << ending.output;
	EXPECT_EQ( "active, taken, stopped, covered, shown again, clicked, running, result kept, level 2", steps );
	ASSERT_FALSE( ending.timedOut ) << "output:\n" << ending.output;
	EXPECT_TRUE( ending.sawResult );
	EXPECT_TRUE( WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0 ) <<
		"status " << ending.status << "; output:\n" << ending.output;
}

/**
 * The game on its title under openbox: its window minimised while another
 * client's window takes the focus, then restored (mapped, as `xdotool
 * windowmap` does) once the game resigned, while it is held still (SIGSTOP):
 * the manager gives the restored window the focus and the other window takes
 * it back, and the game reads all of it in one go. The steps it took, as far
 * as it took them.
 */
std::string minimiseAndRestoreWithoutTheFocus( GameWindow& w )
{
	std::string steps;
	Display* x = w.display;
	const fs::path settings = w.saveFolder / "settings.lua";
	if (!w.ready())
		return steps;
	steps += "active";
	XWindowAttributes a;
	if (!XGetWindowAttributes(x, w.window, &a))
		return steps;
	const ::Window other = XCreateSimpleWindow( x, a.root, 0, 0, 300, 300, 0, 0, COVER );
	XIconifyWindow( x, w.window, DefaultScreen(x) );
	XMapRaised( x, other );
	XSync( x, False );
	if (!focusComes(x, other, std::chrono::seconds(30)))
	{
		// The manager gives a new window the focus; else the window takes it.
		XSetInputFocus( x, other, RevertToPointerRoot, CurrentTime );
		if (!focusComes(x, other, std::chrono::seconds(30)))
			return steps;
	}
	steps += ", minimised";
	// Stopped, the game saves its settings.
	const ino_t minimised = replaced( settings, 0 );
	if (!minimised)
		return steps;
	steps += ", stopped";
	// The game resigns a while after the focus went (at most 1.25 s); the
	// restore comes after, when nothing but a resign could stop the game.
	::usleep( 2000000 );
	w.game.signal( SIGSTOP );
	XMapWindow( x, w.window );
	XSync( x, False );
	// The manager gives the restored window the focus, or not; the other takes it.
	focusComes( x, w.window, std::chrono::seconds(5) );
	XSetInputFocus( x, other, RevertToPointerRoot, CurrentTime );
	XSync( x, False );
	const bool kept = focusedOn( x, other );
	w.game.signal( SIGCONT );
	if (!kept)
		return steps;
	steps += ", restored without the focus";
	// It stops again: it saves its settings again.
	if (!replaced(settings, minimised))
		return steps;
	steps += ", stopped again";
	// And stays stopped, showing its picture.
	const platform::Rect content = sdltest::serverContent( w.window );
	const Colours last = sdltest::screenColours( content );
	::usleep( 500000 );
	if (last.empty() || sdltest::screenColours(content) != last || !focusedOn(x, other))
		return steps;
	steps += ", still";
	XDestroyWindow( x, other );
	XSync( x, False );
	return steps;
}

TEST_F(Gameplay, UnderAWindowManagerAWindowRestoredWithoutTheFocusStaysStopped)
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::REAL );
	if (!display.ready())
		GTEST_SKIP() << "no Xvfb or no openbox";
	GameWindow w;
	ASSERT_TRUE( w.game.started() ) << w.game.failure();
	EXPECT_EQ( "active, minimised, stopped, restored without the focus, stopped again, still",
		minimiseAndRestoreWithoutTheFocus(w) ) << "output:\n" << w.game.output();
}

} // namespace

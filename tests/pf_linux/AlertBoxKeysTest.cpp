// The Linux alert box answered as a user answers it: Escape presses its only
// button, or the one that cancels where it has one (no other), Return its
// default button, and its close button (the window manager's) presses the
// one that Escape presses, or closes it without a button where none
// cancels, which answers as the first. The keyboard reaches the box with a
// window manager (which gives it the focus) and without one (it takes the
// focus itself, and gives it back as it goes), wherever the pointer is.
// GoogleTest before Xlib, whose macros (None) its names would meet.
#include <gtest/gtest.h>

#include "platform_linux/SdlTestWindowManager.h"
#include "support/process/ChildProcess.h"
#include "support/process/XServer.h"
#include "support/process/XWindows.h"

#include <X11/extensions/XTest.h>

#include <pf/AlertBox.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

/**
 * How long a box may take to show once its window is made, and to go once
 * answered: the window manager's part.
 */
const std::chrono::seconds WAIT( 20 );

/**
 * How long the box's program may take to make its window: a process that
 * starts under the sanitizers, loads its libraries and connects to the
 * display, on a busy machine (see waitUntilShown).
 */
const std::chrono::seconds MADE( 60 );

/** The box's program (beside the test program), as its process is named. */
const char BOX_PROGRAM[] = "ju-alert-box";

/** What a user does to a box: keys pressed in turn, or its close button. */
struct Answer
{
	std::vector<std::string>	keys;
	bool						closeButton;
};

/** How a box went, as the test's user met it (written by the user's thread, read once it ended). */
struct Met
{
	std::atomic<bool>	shown{false};
	std::atomic<bool>	hadTheFocus{false};
	std::atomic<bool>	closedByTheAnswer{false};
	/** The box did not show, or go, in time: the test ended its process, so that the test goes on. */
	std::atomic<bool>	endedByTheTest{false};
	/** Where the box did not show: why, as the user's thread saw it (read once that thread ended). */
	std::string			notShown;
};

/** Ends the box's process: the box that show waits for is closed without an answer. */
void endTheBox( Met& met )
{
	met.endedByTheTest = testprocess::killChildren( BOX_PROGRAM ) > 0;
}

/** Seconds, to a tenth. */
std::string secondsOf( Clock::duration d )
{
	std::ostringstream text;
	text << std::fixed << std::setprecision( 1 ) << std::chrono::duration<double>( d ).count() << " s";
	return text.str();
}

/**
 * Waits for the box titled title to show and gives its window; one that
 * does not show in time is ended, met says why, and the window is 0.
 *
 * The window manager's time (WAIT) runs from when the box's window is first
 * seen, made and titled: what comes before is the program's start, which
 * has a limit of its own (MADE). That start (a process, the sanitizers' set
 * up, its libraries, its display's connection) is longest for the first box
 * of a run, and on busy cores far longer than what the window manager takes.
 * The window made is where the program's part ends and the manager's
 * begins, whatever the machine; warming the program up before the boxes
 * would not take its start off the wait, since each box is a process of
 * its own that starts anew, and on busy cores a start takes processor time
 * more than reading files.
 */
::Window waitUntilShown( const std::string& display, const std::string& title, Met& met )
{
	const Clock::time_point asked = Clock::now();
	Clock::time_point made = Clock::time_point::max();
	::Window box = 0;
	while (!(box = testprocess::shownWindowTitled(display, title)))
	{
		const Clock::time_point now = Clock::now();
		if (made == Clock::time_point::max() && testprocess::windowTitled(display, title))
			made = now;
		if (made == Clock::time_point::max() ? now > asked + MADE : now > made + WAIT)
		{
			met.notShown = (made == Clock::time_point::max() ?
				"no window bore its title within " + secondsOf(MADE) + " of asking for the box (its program had "
					"not made it)" :
				"its window was made " + secondsOf(made - asked) + " after the box was asked for, and not shown "
					"within " + secondsOf(WAIT) + " of that") +
				"; now " + testprocess::windowStatesTitled( display, title );
			endTheBox( met );
			return 0;
		}
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	}
	met.shown = true;
	return box;
}

/**
 * After the answer: whether the box titled title went (at most WAIT). One
 * that stays is answered with Return, for WAIT at most; one that still
 * stays then is ended.
 */
void waitUntilGone( const std::string& display, const std::string& title, Met& met )
{
	const Clock::time_point goneBy = Clock::now() + WAIT;
	while (testprocess::windowTitled(display, title) && Clock::now() < goneBy)
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	met.closedByTheAnswer = !testprocess::windowTitled( display, title );
	const Clock::time_point answeredBy = Clock::now() + WAIT;
	while (testprocess::pressKeysIn(display, title, {"Return"}) && Clock::now() < answeredBy)
		std::this_thread::sleep_for( std::chrono::milliseconds(200) );
	if (testprocess::windowTitled(display, title))
		endTheBox( met );
}

/** Checks what the user met of the box titled title: it showed (the result), and went on the answer. */
bool expectShownAndClosed( const std::string& title, const Met& met )
{
	if (!met.shown.load())
	{
		ADD_FAILURE() << "the box \"" << title << "\" did not show: " << met.notShown <<
			(met.endedByTheTest.load() ? "; the test ended it" : "");
		return false;
	}
	EXPECT_TRUE( met.closedByTheAnswer.load() ) << "the box \"" << title << "\" stayed after the answer" <<
		(met.endedByTheTest.load() ? ", and after Return: the test ended it" : "");
	return true;
}

/** Waits for the box titled title, then answers it (see waitUntilShown, waitUntilGone). */
void answer( const std::string& display, const std::string& title, const Answer& how, Met& met )
{
	if (!waitUntilShown(display, title, met))
		return;
	if (how.closeButton)
		testprocess::closeWindowsTitled( display, title );
	else
		testprocess::pressKeysIn( display, title, how.keys );
	waitUntilGone( display, title, met );
}

} // namespace

TEST(AlertBoxOnX, EscapePressesTheOnlyOrTheCancellingButton)
{
	const char* display = std::getenv( "DISPLAY" );
	if (!display)
		GTEST_SKIP() << "no X display";
	const Answer escape = {{"Escape"}, false};
	// Where Escape presses nothing, the Return after it does.
	const Answer escapeThenReturn = {{"Escape", "Return"}, false};
	const Answer enter = {{"Return"}, false};
	const Answer closeButton = {{}, true};
	const struct
	{
		int			type;
		Answer		how;
		int			result;
		const char*	what;
	} cases[] =
	{
		{0, escape, pf::AlertBox::RESULT_OK, "Ok: Escape presses it"},
		{1, escape, pf::AlertBox::RESULT_CANCEL, "Ok, Cancel: Escape presses Cancel"},
		{4, escape, pf::AlertBox::RESULT_CANCEL, "Retry, Cancel: Escape presses Cancel"},
		{3, escapeThenReturn, pf::AlertBox::RESULT_YES, "Yes, No: Escape presses neither"},
		{2, escapeThenReturn, pf::AlertBox::RESULT_ABORT, "Abort, Retry, Ignore: Escape presses none"},
		{9, escape, pf::AlertBox::RESULT_OK, "the system's button: Escape presses it"},
		{1, enter, pf::AlertBox::RESULT_OK, "Return presses the default button"},
		{4, enter, pf::AlertBox::RESULT_RETRY, "Return presses the default button"},
		{0, closeButton, pf::AlertBox::RESULT_OK, "closed: as Escape, its only button"},
		{3, closeButton, pf::AlertBox::RESULT_YES, "closed, none cancels: as the first button"},
		{1, closeButton, pf::AlertBox::RESULT_CANCEL, "closed: as Escape, Cancel"},
		{4, closeButton, pf::AlertBox::RESULT_CANCEL, "closed: as Escape, Cancel"},
	};
	int row = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE( std::string("type ") + std::to_string(c.type) + ", " + c.what );
		const std::string title = "Keys " + std::to_string(row++) + " of " + std::to_string(::getpid());
		Met met;
		std::thread user( [&] {answer( display, title, c.how, met );} );
		pf::AlertBox box;
		const int result = box.show( title.c_str(), "Answer me", c.type );
		user.join();
		expectShownAndClosed( title, met );
		EXPECT_EQ( c.result, result );
	}
}

namespace
{

/** The window that has the keyboard focus on display (None, PointerRoot or a window). */
::Window focusOf( Display* display )
{
	::Window focus = 0;
	int revert = 0;
	XGetInputFocus( display, &focus, &revert );
	return focus;
}

/** Whether focus is the window or a window within it (a window manager's frame holds the box's). */
bool within( Display* display, ::Window focus, ::Window window )
{
	for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 16; ++depth)
	{
		if (focus == window)
			return true;
		::Window root = 0, parent = 0;
		::Window* children = nullptr;
		unsigned count = 0;
		if (!XQueryTree(display, focus, &root, &parent, &children, &count))
			return false;
		if (children)
			XFree( children );
		if (parent == root)
			return false;
		focus = parent;
	}
	return false;
}

/**
 * A user at the keyboard: waits for the box titled title to show (see
 * waitUntilShown) and to have the keyboard focus (at most WAIT: then the
 * keys go wherever the focus is), then presses each key as the keyboard
 * does (the X server's XTEST extension), or asks the window manager to
 * close the box as its close button does (_NET_CLOSE_WINDOW); then waits
 * for it to go (see waitUntilGone).
 */
void answerAtTheKeyboard( const std::string& display, const std::string& title, const Answer& how, Met& met )
{
	// The window seen shown is the one answered: a second look could miss it
	// while the window manager frames it.
	const ::Window box = waitUntilShown( display, title, met );
	if (!box)
		return;
	Display* x = testprocess::openDisplay( display );
	if (!x)
	{
		waitUntilGone( display, title, met );
		return;
	}
	const Clock::time_point focusedBy = Clock::now() + WAIT;
	while (!within(x, focusOf(x), box) && Clock::now() < focusedBy)
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	met.hadTheFocus = within( x, focusOf(x), box );
	if (how.closeButton)
	{
		XEvent e;
		std::memset( &e, 0, sizeof(e) );
		e.xclient.type = ClientMessage;
		e.xclient.window = box;
		e.xclient.message_type = XInternAtom( x, "_NET_CLOSE_WINDOW", False );
		e.xclient.format = 32;
		e.xclient.data.l[0] = CurrentTime;
		e.xclient.data.l[1] = 2; // a user's request, as a pager's or a frame's button
		XSendEvent( x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e );
	}
	else
	{
		for (const std::string& key : how.keys)
			for (Bool down : {True, False})
				XTestFakeKeyEvent( x, XKeysymToKeycode(x, XStringToKeysym(key.c_str())), down, CurrentTime );
	}
	XSync( x, False );
	XCloseDisplay( x );
	waitUntilGone( display, title, met );
}

/** A case of the keyboard's: the box's type, what the user does, and the answer. */
struct KeyboardCase
{
	int			type;
	Answer		how;
	int			result;
	const char*	what;
};

const Answer ESCAPE = {{"Escape"}, false};
const Answer RETURN = {{"Return"}, false};
const Answer CLOSE_BUTTON = {{}, true};

/**
 * Shows a box of each case's type, answers it at the keyboard from another
 * thread and checks that the box had the keyboard (focusMessage otherwise),
 * closed on the answer and gave the case's result; then runs after, still
 * in the case's trace.
 */
void answerEachAtTheKeyboard( const std::string& display, const std::vector<KeyboardCase>& cases,
	const std::string& titled, const char* focusMessage, const std::function<void()>& after = {} )
{
	int row = 0;
	for (const KeyboardCase& c : cases)
	{
		SCOPED_TRACE( std::string("type ") + std::to_string(c.type) + ", " + c.what );
		const std::string title = titled + " " + std::to_string(row++) + " of " + std::to_string(::getpid());
		Met met;
		std::thread user( [&] {answerAtTheKeyboard( display, title, c.how, met );} );
		pf::AlertBox box;
		const int result = box.show( title.c_str(), "Answer me", c.type );
		user.join();
		if (expectShownAndClosed(title, met))
		{
			EXPECT_TRUE( met.hadTheFocus.load() ) << focusMessage;
		}
		EXPECT_EQ( c.result, result );
		if (after)
			after();
	}
}

} // namespace

TEST(AlertBoxOnX, WithoutAWindowManagerTheBoxTakesTheKeysAndGivesThemBack)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	sdltest::ManagedDisplay screen( sdltest::ManagedDisplay::NONE );
	if (!screen.ready())
		GTEST_SKIP() << "no Xvfb";
	const std::string display = std::getenv( "DISPLAY" );
	// A window of the test's own with the keyboard focus, as a running
	// game's, and the pointer over it, away from the box.
	Display* x = testprocess::openDisplay( display );
	ASSERT_NE( nullptr, x );
	const ::Window own = XCreateSimpleWindow( x, DefaultRootWindow(x), 0, 0, 200, 200, 0, 0, 0 );
	XSelectInput( x, own, KeyPressMask | KeyReleaseMask );
	XMapWindow( x, own );
	XSync( x, False );
	XSetInputFocus( x, own, RevertToParent, CurrentTime );
	XWarpPointer( x, None, own, 0, 0, 0, 0, 100, 100 );
	XSync( x, False );
	ASSERT_EQ( own, focusOf(x) );
	answerEachAtTheKeyboard( display,
		{
			{0, ESCAPE, pf::AlertBox::RESULT_OK, "Ok: Escape presses it"},
			{1, ESCAPE, pf::AlertBox::RESULT_CANCEL, "Ok, Cancel: Escape presses Cancel"},
			{1, RETURN, pf::AlertBox::RESULT_OK, "Ok, Cancel: Return presses Ok"},
			{4, ESCAPE, pf::AlertBox::RESULT_CANCEL, "Retry, Cancel: Escape presses Cancel"},
		}, "Keyboard", "the box did not take the keyboard", [&]
		{
			// The keys were the box's, not the window's that had the focus,
			// which has it again.
			XSync( x, False );
			XEvent key;
			EXPECT_FALSE( XCheckWindowEvent(x, own, KeyPressMask | KeyReleaseMask, &key) ) << "a key reached the window";
			EXPECT_EQ( own, focusOf(x) ) << "the focus did not come back";
		} );
	XDestroyWindow( x, own );
	XCloseDisplay( x );
}

TEST(AlertBoxOnX, UnderAWindowManagerItsCloseButtonCancelsAndItsKeysWork)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	sdltest::ManagedDisplay screen( sdltest::ManagedDisplay::REAL );
	if (!screen.ready())
		GTEST_SKIP() << "no Xvfb or openbox";
	const std::string display = std::getenv( "DISPLAY" );
	answerEachAtTheKeyboard( display,
		{
			{1, CLOSE_BUTTON, pf::AlertBox::RESULT_CANCEL, "Ok, Cancel: closed as Escape, Cancel"},
			{4, CLOSE_BUTTON, pf::AlertBox::RESULT_CANCEL, "Retry, Cancel: closed as Escape, Cancel"},
			{0, CLOSE_BUTTON, pf::AlertBox::RESULT_OK, "Ok: closed as Escape, its only button"},
			{3, CLOSE_BUTTON, pf::AlertBox::RESULT_YES, "Yes, No: none cancels, closed as the first"},
			{1, ESCAPE, pf::AlertBox::RESULT_CANCEL, "Ok, Cancel: Escape presses Cancel"},
			{1, RETURN, pf::AlertBox::RESULT_OK, "Ok, Cancel: Return presses Ok"},
		}, "Managed", "the window manager did not give the box the keyboard" );
}

// The looks for the box must leave the X server to the box's program: the
// server resets when its last client goes, and a reset drops a connection
// still being set up (a program slow to send its setup, as on a busy
// machine, then has no display).
TEST(XWindowLook, LeavesTheServerToAProgramStillConnecting)
{
	testprocess::XServer server;
	if (server.display().empty())
		GTEST_SKIP() << "no Xvfb";
	const int program = ::socket( AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0 );
	ASSERT_GE( program, 0 );
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	const std::string path = "/tmp/.X11-unix/X" + server.display().substr( 1 );
	std::strncpy( address.sun_path, path.c_str(), sizeof(address.sun_path) - 1 );
	ASSERT_EQ( 0, ::connect(program, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ) << path;
	// The idle server takes the connection at once: the look comes after
	// (on a server slower than that, the test shows nothing and passes).
	std::this_thread::sleep_for( std::chrono::milliseconds(200) );
	EXPECT_FALSE( testprocess::windowTitled(server.display(), "No such window") );
	std::this_thread::sleep_for( std::chrono::milliseconds(200) );

	// The program's setup: byte order, protocol 11.0, no authorization.
	const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	ASSERT_EQ( ssize_t(sizeof(setup)), ::send(program, setup, sizeof(setup), MSG_NOSIGNAL) );
	pollfd reply = {program, POLLIN, 0};
	ASSERT_EQ( 1, ::poll(&reply, 1, int(std::chrono::milliseconds(WAIT).count())) );
	unsigned char status = 0;
	EXPECT_EQ( 1, ::recv(program, &status, 1, 0) ) << "the server dropped the program's connection";
	EXPECT_EQ( 1, status ) << "the server refused the program";
	::close( program );
}

// What a failure says of a window that did not show: whether one bears the
// title, whether it is mapped and shown, and what holds it.
TEST(XWindowLook, TellsWhetherAWindowBearingTheTitleIsMadeMappedAndShown)
{
	testprocess::XServer server;
	if (server.display().empty())
		GTEST_SKIP() << "no Xvfb";
	Display* x = testprocess::openDisplay( server.display() );
	ASSERT_NE( nullptr, x );
	const ::Window root = DefaultRootWindow( x );
	const auto states = [&]
	{
		XSync( x, False );
		return testprocess::windowStatesTitled( server.display(), "Looked at" );
	};
	EXPECT_EQ( "no window bears the title", states() );

	const ::Window window = XCreateSimpleWindow( x, root, 0, 0, 100, 100, 0, 0, 0 );
	XStoreName( x, window, "Looked at" );
	EXPECT_EQ( "a window bears the title: not mapped, a child of the root", states() );
	XMapWindow( x, window );
	EXPECT_EQ( "a window bears the title: mapped and shown, a child of the root", states() );

	// Another window holds it, as a window manager's frame does.
	const ::Window frame = XCreateSimpleWindow( x, root, 0, 0, 120, 120, 0, 0, 0 );
	XReparentWindow( x, window, frame, 10, 10 );
	XMapWindow( x, window );
	EXPECT_EQ( "a window bears the title: mapped, within a window not shown, within another window (a window "
		"manager's frame)", states() );
	XMapWindow( x, frame );
	EXPECT_EQ( "a window bears the title: mapped and shown, within another window (a window manager's frame)",
		states() );
	XUnmapWindow( x, window );
	EXPECT_EQ( "a window bears the title: not mapped, within another window (a window manager's frame)", states() );

	// Each window bearing it.
	const ::Window second = XCreateSimpleWindow( x, root, 0, 0, 100, 100, 0, 0, 0 );
	XStoreName( x, second, "Looked at" );
	const std::string both = states();
	EXPECT_NE( std::string::npos, both.find("a window bears the title: not mapped, within another window") ) << both;
	EXPECT_NE( std::string::npos, both.find("a window bears the title: not mapped, a child of the root") ) << both;
	EXPECT_NE( std::string::npos, both.find("; ") ) << both;
	XDestroyWindow( x, frame );
	XDestroyWindow( x, second );
	EXPECT_EQ( "no window bears the title", states() );
	XCloseDisplay( x );
}

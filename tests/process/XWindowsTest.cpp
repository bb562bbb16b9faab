// The test support's look at the windows of other clients on an X display:
// a window that goes while it looks is passed over, whatever error handler
// the test's process has by then.
// GoogleTest before Xlib, whose macros (None) its names would meet.
#include <gtest/gtest.h>

#include "support/process/ChildCall.h"
#include "support/process/XServer.h"
#include "support/process/XWindows.h"

#include <string>
#include <vector>

namespace
{

const char* const TITLE = "Looked at";

struct Case
{
	const char*	name;
	/** The window manager's list of clients names a window that went. */
	bool		listsAWindowThatWent;
	/** A shown window bears the title. */
	bool		titledWindow;
	const char*	expected;
};

/** What each look of the helpers finds, in a process whose error handler is then the X library's own. */
std::string looksOn( const Case& c )
{
	testprocess::XServer server;
	if (server.display().empty())
		return "no X server";
	Display* own = XOpenDisplay( server.display().c_str() );
	if (!own)
		return "no connection";
	const ::Window root = DefaultRootWindow( own );
	std::vector<unsigned long> clients;
	if (c.titledWindow)
	{
		const ::Window titled = XCreateSimpleWindow( own, root, 10, 10, 100, 50, 0, 0, 0 );
		XStoreName( own, titled, TITLE );
		XMapWindow( own, titled );
		clients.push_back( titled );
	}
	if (c.listsAWindowThatWent)
	{
		const ::Window went = XCreateSimpleWindow( own, root, 0, 0, 10, 10, 0, 0, 0 );
		XDestroyWindow( own, went );
		clients.insert( clients.begin(), went );
	}
	XChangeProperty( own, root, XInternAtom(own, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(clients.data()), static_cast<int>(clients.size()) );
	XSync( own, False );
	// A first look, then the handler goes back to the X library's own, which
	// ends the process on any error: as a library of the process may put it
	// back on another thread (SDL does around each context made current).
	testprocess::windowTitled( server.display(), "none" );
	XSetErrorHandler( nullptr );
	std::string found;
	found += testprocess::windowTitled( server.display(), TITLE ) ? "titled" : "no title";
	found += testprocess::windowTitled( server.display(), TITLE, true ) ? ", shown" : ", not shown";
	found += ", " + std::to_string( testprocess::placesOfWindowsTitled(server.display(), TITLE).size() ) + " placed";
	found += testprocess::pressKeysIn( server.display(), TITLE, {"Return"} ) ? ", pressed" : ", not pressed";
	found += testprocess::closeWindowsTitled( server.display(), TITLE ) ? ", closed" : ", not closed";
	XCloseDisplay( own );
	return found;
}

} // namespace

TEST(XWindows, AWindowThatWentIsPassedOverWhateverTheProcesssErrorHandler)
{
	const Case cases[] = {
		{"a window that went, listed before the titled one", true, true, "titled, shown, 1 placed, pressed, closed"},
		{"a window that went, and none titled", true, false, "no title, not shown, 0 placed, not pressed, not closed"},
		// As before: nothing went.
		{"the titled window alone", false, true, "titled, shown, 1 placed, pressed, closed"},
		{"no window", false, false, "no title, not shown, 0 placed, not pressed, not closed"},
	};
	for (const Case& c : cases)
		EXPECT_EQ( c.expected, testprocess::inChild([&c] {return looksOn(c);}, 60) ) << c.name;
}

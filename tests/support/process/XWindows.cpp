// Xlib's interface for extensions stays in this file: its macros (min, max,
// Data) would meet the names of the tests that include XWindows.h.
#include <X11/Xlibint.h>

namespace testprocess
{

namespace
{

/** Takes an error off the wire and drops it: the X library reports it to no handler. */
Bool dropped( Display*, XErrorEvent*, xError* )
{
	return False;
}

} // namespace

void dropErrorsOf( Display* display )
{
	// Error code 0 is none; the X library converts the rest, the core's and
	// every extension's, through this display's table.
	for (int code = 1; code < 256; ++code)
		XESetWireToError( display, code, &dropped );
}

} // testprocess

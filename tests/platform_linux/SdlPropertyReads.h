#ifndef PLATFORM_LINUX_SDLPROPERTYREADS_H
#define PLATFORM_LINUX_SDLPROPERTYREADS_H

// How often the program reads window properties from the X server, looks up
// atoms, and waits for the server's replies: the test program's own
// XGetWindowProperty, XInternAtom, XQueryPointer and the X library's _XReply
// (which each of its round trips goes through) count each call and pass it
// on to the X library's, for every caller in the program (SDL's too).

namespace sdltest
{

/** The reads of the property named name, of any window, since the program started (any thread). */
unsigned propertyReads(const char* name);

/**
 * The atoms that this thread looked up (XInternAtom, which asks the server
 * where the library does not know the name yet), since the thread started.
 */
unsigned atomLookups();

/**
 * The round trips (replies of the X server waited for) of this thread since
 * its last pointer query (XQueryPointer), or since it started.
 */
unsigned roundTripsSincePointerQuery();

} // sdltest

#endif

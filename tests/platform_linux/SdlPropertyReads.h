#ifndef PLATFORM_LINUX_SDLPROPERTYREADS_H
#define PLATFORM_LINUX_SDLPROPERTYREADS_H

// How often the program reads window properties from the X server, and looks
// up atoms: the test program's own XGetWindowProperty and XInternAtom count
// each call and pass it on to the X library's, for every caller in the
// program (SDL's too).

namespace sdltest
{

/** The reads of the property named name, of any window, since the program started (any thread). */
unsigned propertyReads(const char* name);

/**
 * The atoms that this thread looked up (XInternAtom, which asks the server
 * where the library does not know the name yet), since the thread started.
 */
unsigned atomLookups();

} // sdltest

#endif

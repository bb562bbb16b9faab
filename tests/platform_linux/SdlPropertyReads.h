#ifndef PLATFORM_LINUX_SDLPROPERTYREADS_H
#define PLATFORM_LINUX_SDLPROPERTYREADS_H

// How often the program reads window properties from the X server: the
// test program's own XGetWindowProperty counts each read and passes it on
// to the X library's, for every caller in the program (SDL's too).

namespace sdltest
{

/** The reads of the property named name, of any window, since the program started (any thread). */
unsigned propertyReads(const char* name);

} // sdltest

#endif

#include "platform_linux/SdlPropertyReads.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace
{

std::mutex s_mutex;
std::map<Atom, unsigned>* s_reads = nullptr;

using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
	unsigned long*, unsigned char**);
using InternAtom = Atom (*)(Display*, const char*, Bool);
using QueryPointer = Bool (*)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*);
using Reply = Status (*)(Display*, union _xReply*, int, Bool);

thread_local unsigned t_atomLookups = 0;
thread_local unsigned t_roundTrips = 0;
thread_local unsigned t_roundTripsAtPointerQuery = 0;

} // namespace

Atom XInternAtom(Display* display, const char* name, Bool onlyIfExists)
{
	static const InternAtom library = reinterpret_cast<InternAtom>(::dlsym(RTLD_NEXT, "XInternAtom"));
	++t_atomLookups;
	return library(display, name, onlyIfExists);
}

// The X library's waits for a reply (Xlibint.h, whose macros min and max would
// meet the standard library's names); its own calls of it come here too,
// through its table of symbols.
extern "C" Status _XReply(Display* display, union _xReply* reply, int extra, Bool discard)
{
	static const Reply library = reinterpret_cast<Reply>(::dlsym(RTLD_NEXT, "_XReply"));
	++t_roundTrips;
	return library(display, reply, extra, discard);
}

Bool XQueryPointer(Display* display, Window window, Window* root, Window* child, int* rootX, int* rootY, int* x,
	int* y, unsigned* mask)
{
	static const QueryPointer library = reinterpret_cast<QueryPointer>(::dlsym(RTLD_NEXT, "XQueryPointer"));
	const Bool answered = library(display, window, root, child, rootX, rootY, x, y, mask);
	t_roundTripsAtPointerQuery = t_roundTrips;
	return answered;
}

// Over the X library's: the program's calls (the platform's, and SDL's through
// its link to the library) come here first.
int XGetWindowProperty(Display* display, Window window, Atom property, long offset, long length, Bool remove,
	Atom type, Atom* actualType, int* actualFormat, unsigned long* count, unsigned long* after, unsigned char** data)
{
	static const GetWindowProperty library =
		reinterpret_cast<GetWindowProperty>(::dlsym(RTLD_NEXT, "XGetWindowProperty"));
	{
		std::lock_guard<std::mutex> lock(s_mutex);
		if (!s_reads)
			s_reads = new std::map<Atom, unsigned>; // never freed: any thread may read until the end
		++(*s_reads)[property];
	}
	return library(display, window, property, offset, length, remove, type, actualType, actualFormat, count, after,
		data);
}

namespace sdltest
{

unsigned propertyReads(const char* name)
{
	// Atoms are the server's: any connection names the same one.
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return 0;
	const Atom atom = XInternAtom(display, name, True);
	XCloseDisplay(display);
	std::lock_guard<std::mutex> lock(s_mutex);
	if (atom == None || !s_reads)
		return 0;
	const std::map<Atom, unsigned>::const_iterator it = s_reads->find(atom);
	return it == s_reads->end() ? 0 : it->second;
}

unsigned atomLookups()
{
	return t_atomLookups;
}

unsigned roundTripsSincePointerQuery()
{
	return t_roundTrips - t_roundTripsAtPointerQuery;
}

} // sdltest

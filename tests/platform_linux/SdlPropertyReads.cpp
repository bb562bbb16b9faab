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

thread_local unsigned t_atomLookups = 0;

} // namespace

Atom XInternAtom(Display* display, const char* name, Bool onlyIfExists)
{
	static const InternAtom library = reinterpret_cast<InternAtom>(::dlsym(RTLD_NEXT, "XInternAtom"));
	++t_atomLookups;
	return library(display, name, onlyIfExists);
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

} // sdltest

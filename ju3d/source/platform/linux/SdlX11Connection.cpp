#include "SdlX11Connection.h"

#include "SdlX11Info.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

namespace platform
{

namespace
{

/** A display whose loss is handled here. */
struct Watched
{
	Display* display;
	/** The watcher's flag and call; null once it stopped watching a connection that broke. */
	std::atomic<bool>* lost;
	const std::function<void()>* onLost;
};

struct Watchers
{
	std::mutex mutex;
	std::vector<Watched> displays;
	bool installed = false;
	/** A watched connection broke: the process ends without the X library (endAtExit). */
	std::atomic<bool> broke{false};
	/** The X library's I/O error handler before ours: the one of the displays not watched. */
	XIOErrorHandler previous = nullptr;
};

Watchers& watchers()
{
	// Never destroyed: the X library may call its handlers until the process ends.
	static Watchers* w = new Watchers;
	return *w;
}

/** The entry of display; the caller holds the mutex. */
Watched* watched(Watchers& w, Display* display)
{
	for (Watched& d : w.displays)
		if (d.display == display)
			return &d;
	return nullptr;
}

/**
 * The X library's I/O error handler, for every display, on the thread that
 * met the error. The library's own prints its message and ends the process;
 * on a watched display this one returns quietly, and the library marks the
 * connection broken and calls the display's exit handler.
 */
int ioError(Display* display)
{
	Watchers& w = watchers();
	XIOErrorHandler previous;
	{
		std::lock_guard<std::mutex> lock(w.mutex);
		if (watched(w, display))
			return 0;
		previous = w.previous;
	}
	return previous ? previous(display) : 0;
}

/**
 * Runs at the process's exit, before the libraries' own clean-up: once a
 * watched connection broke, ends the process at once with the same status
 * (standard streams flushed). The thread that met the error keeps the
 * broken display's lock for good, and the OpenGL library's clean-up at exit
 * takes that lock: it would wait for ever.
 */
void endAtExit(int status, void*)
{
	if (!watchers().broke.load())
		return;
	std::fflush(nullptr);
	::_exit(status);
}

/**
 * The exit handler of a watched display: the connection is broken for good.
 * The X library's own would end the process; this one returns, and the
 * library leaves the display unusable: no call may touch it again. The
 * thread that met the error keeps the display's lock, so any other thread
 * that called would wait for ever: the owner learns of it here, on that
 * thread, while it holds the application's server lock, and lets no thread
 * call again (SdlApplication); at exit the process ends before the libraries
 * call (endAtExit).
 */
void connectionBroke(Display* display, void*)
{
	Watchers& w = watchers();
	std::lock_guard<std::mutex> lock(w.mutex);
	w.broke = true;
	Watched* d = watched(w, display);
	if (d && d->lost && !d->lost->exchange(true))
		(*d->onLost)();
}

} // namespace

SdlX11Connection::SdlX11Connection(std::function<void()> lost) :
	m_onLost(std::move(lost)),
	m_display(nullptr),
	m_lost(false)
{
}

SdlX11Connection::~SdlX11Connection()
{
	stop(false);
}

bool SdlX11Connection::watch(SDL_Window* window)
{
	if (m_display)
		return true;
	Display* display = nullptr;
	::Window xWindow = 0;
	if (!SdlX11Info::of(window, &display, &xWindow))
		return false;
	Watchers& w = watchers();
	{
		std::lock_guard<std::mutex> lock(w.mutex);
		if (!w.installed)
		{
			w.previous = XSetIOErrorHandler(&ioError);
			::on_exit(&endAtExit, nullptr);
			w.installed = true;
		}
		Watched* d = watched(w, display);
		if (!d)
		{
			w.displays.push_back(Watched());
			d = &w.displays.back();
			d->display = display;
		}
		d->lost = &m_lost;
		d->onLost = &m_onLost;
	}
	// Outside the lock: the display's own lock is taken.
	XSetIOErrorExitHandler(display, &connectionBroke, nullptr);
	m_display = display;
	return true;
}

int SdlX11Connection::fd() const
{
	return m_display ? ConnectionNumber(static_cast<Display*>(m_display)) : -1;
}

void SdlX11Connection::stop(bool closing)
{
	if (!m_display)
		return;
	Watchers& w = watchers();
	std::lock_guard<std::mutex> lock(w.mutex);
	for (std::vector<Watched>::iterator d = w.displays.begin(); d != w.displays.end(); ++d)
	{
		if (d->display != m_display)
			continue;
		if (closing)
		{
			w.displays.erase(d);
		}
		else
		{
			d->lost = nullptr;
			d->onLost = nullptr;
		}
		break;
	}
	m_display = nullptr;
}

} // platform

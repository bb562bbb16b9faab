#include <platform/linux/SdlX11Connection.h>

#include "SdlX11Info.h"

#include <platform/linux/SdlDriverGuard.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <poll.h>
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
	/** The connection broke (its exit handler ran). */
	bool broken;
};

struct Watchers
{
	std::mutex mutex;
	std::vector<Watched> displays;
	bool installed = false;
	/** A watched connection broke: the process ends without the X library (endAtExit). */
	std::atomic<bool> broke{false};
	/** The process whose application starts: a connection that breaks ends it at once (0: none starts). */
	std::atomic<pid_t> starting{0};
	/** The X library's I/O error handler before ours: the one of the displays not watched. */
	XIOErrorHandler previous = nullptr;
	/** Its protocol error handler before ours. */
	XErrorHandler previousError = nullptr;
};

/** Where a loss that this thread meets leaves its pump (SdlX11Connection::pumpCall); null outside one. */
thread_local std::jmp_buf* t_pumpLeft = nullptr;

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
 * while the application starts this one ends it quietly; later, on a
 * watched display, it returns quietly, and the library marks the connection
 * broken and calls the display's exit handler.
 */
int ioError(Display* display)
{
	Watchers& w = watchers();
	// Not in a process forked meanwhile (a message box's): it is not the one that starts.
	if (w.starting.load() == ::getpid())
	{
		std::fflush(nullptr);
		::_exit(SdlX11Connection::LOST_STATUS);
	}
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
 * The X library's protocol error handler, for every display (SDL's passes
 * the errors on to it). Once a watched connection broke, the calls that go
 * on on it fail, and the OpenGL library reports some of those failures as
 * protocol errors of its own making (a window whose driver it could not ask
 * the server for when swapping: GLXBadDrawable): they are the loss's, not
 * the program's. Any other error gets the X library's handling (its message
 * and the end of the process).
 */
int protocolError(Display* display, XErrorEvent* error)
{
	Watchers& w = watchers();
	XErrorHandler previous;
	{
		std::lock_guard<std::mutex> lock(w.mutex);
		const Watched* d = watched(w, display);
		if (d && d->broken)
			return 0;
		previous = w.previousError;
	}
	return previous ? previous(display, error) : 0;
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

/** Installs the handlers for the process, once; the caller holds the mutex. */
void install(Watchers& w)
{
	if (w.installed)
		return;
	w.previous = XSetIOErrorHandler(&ioError);
	w.previousError = XSetErrorHandler(&protocolError);
	::on_exit(&endAtExit, nullptr);
	w.installed = true;
}

/**
 * The exit handler of a watched display: the connection is broken for good.
 * The X library's own would end the process; this one returns (or leaves
 * the pump of the thread, see SdlX11Connection::pumpCall), and the
 * library leaves the display unusable: no call may touch it again. The
 * thread that met the error keeps the display's lock, so any other thread
 * that called would wait for ever: the owner learns of it here, on that
 * thread, while it holds the application's server lock, and lets no thread
 * call again (SdlApplication); at exit the process ends before the libraries
 * call (endAtExit).
 */
void connectionBroke(Display* display, void*)
{
	{
		Watchers& w = watchers();
		std::lock_guard<std::mutex> lock(w.mutex);
		w.broke = true;
		Watched* d = watched(w, display);
		if (d)
			d->broken = true;
		if (d && d->lost && !d->lost->exchange(true))
			(*d->onLost)();
	}
	// A pump of this thread goes no further. What the X library and SDL
	// leave half done there is the display's, which nobody uses again.
	if (std::jmp_buf* left = t_pumpLeft)
	{
		t_pumpLeft = nullptr;
		std::longjmp(*left, 1);
	}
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

void SdlX11Connection::beginStart()
{
	Watchers& w = watchers();
	std::lock_guard<std::mutex> lock(w.mutex);
	install(w);
	w.starting = ::getpid();
}

void SdlX11Connection::endStart()
{
	watchers().starting = 0;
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
		install(w);
		Watched* d = watched(w, display);
		if (!d)
		{
			w.displays.push_back(Watched());
			d = &w.displays.back();
			d->display = display;
			d->broken = false;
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

bool SdlX11Connection::hungUp() const
{
	const int connection = fd();
	if (connection < 0)
		return false;
	// Only the hang-up and error conditions: what is there to read (events,
	// replies) stays for the X library, and nothing is read or written.
	pollfd look = {connection, POLLRDHUP, 0};
	if (::poll(&look, 1, 0) <= 0)
		return false;
	return (look.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SdlX11Connection::answers()
{
	if (!m_display)
		return true;
	if (!m_lost.load())
		XSync(static_cast<Display*>(m_display), False);
	return !m_lost.load();
}

void SdlX11Connection::driverCall(const std::function<void()>& call)
{
	const int connection = fd();
	if (connection < 0)
	{
		call();
		return;
	}
	SdlDriverGuard guard(connection);
	call();
}

bool SdlX11Connection::pumpCall(void (*pump)(void*), void* data)
{
	std::jmp_buf* const outer = t_pumpLeft;
	std::jmp_buf left;
	if (setjmp(left) != 0)
	{
		t_pumpLeft = outer;
		return false;
	}
	t_pumpLeft = &left;
	pump(data);
	t_pumpLeft = outer;
	return true;
}

void SdlX11Connection::stop(bool closing)
{
	endStart();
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

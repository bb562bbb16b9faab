#ifndef PLATFORM_LINUX_SDLX11CONNECTION_H
#define PLATFORM_LINUX_SDLX11CONNECTION_H

#include <SDL2/SDL_video.h>

#include <atomic>
#include <functional>

namespace platform
{

/**
 * SDL's connection to the X server, watched for its loss. When the server
 * goes (the user logs out, a virtual server is stopped together with the
 * program) the X library would print its message and end the process at
 * once, from whichever thread noticed first, with the sound still playing
 * and nothing saved. On a watched connection it stays quiet instead (the
 * library's public exit handler of a display): the owner is told (once, on
 * the thread that noticed, inside the X library's call) and the call returns.
 * The display is then unusable and keeps its lock for that thread: the owner
 * makes no call on it again, from any thread, and ends without the window
 * system. Connections nobody watches keep the X library's own handling.
 * The protocol errors that the OpenGL library makes of its own failed calls
 * on a watched connection that broke are the loss's too: they are ignored,
 * where the X library would print them and end the process.
 *
 * While the application starts (beginStart until endStart), a connection of the
 * process that breaks ends the process at once instead, quietly and with
 * status 0, the status of an application whose window system went: SDL and
 * the OpenGL driver go on inside the call that met the loss as if the server
 * were there (they fill the library's request buffer, which no longer
 * empties, until it refuses with its own message; showing a window waits for
 * the server's answer for ever), and what the start made so far needs no
 * orderly end. The driver also reads a reply that a broken connection does not
 * give (Mesa's software rasteriser, when it sets up its screen): a fault
 * inside the driver's calls (driverCall) once the connection broke ends the
 * process the same way. Kept apart from the other classes, as Xlib's headers
 * define names as macros.
 */
class SdlX11Connection
{
public:
	/** The status that the process ends with when the connection breaks while it starts. */
	static const int LOST_STATUS = 0;

	/** lost is called (once) when the watched connection breaks; it must not call into X, nor wait. */
	explicit SdlX11Connection(std::function<void()> lost);
	~SdlX11Connection();

	/**
	 * The application starts (main thread, before SDL opens its connection):
	 * takes the X library's connection losses for the process, and until
	 * endStart (or stop) a connection that breaks ends the process at once.
	 */
	void beginStart();
	/**
	 * The start is over (the application launched, or its window system did
	 * not start): from here on a loss of the watched connection is told to
	 * the owner.
	 */
	void endStart();

	/**
	 * Watches the connection of window's display; the first window's is the
	 * one of SDL's video, later calls do nothing. False when window is not an
	 * X11 window.
	 */
	bool watch(SDL_Window* window);
	/**
	 * Stops telling the owner. A connection that stays open stays quiet on
	 * a loss; one that SDL is closing (closing) is forgotten.
	 */
	void stop(bool closing);
	/** The connection's file descriptor; -1 while none is watched. */
	int fd() const;

	/**
	 * Whether the watched connection shows, on its descriptor and without a
	 * request, that it broke: the server closed its end (it ended, or ended
	 * the connection), or the socket failed (main thread, without the server
	 * lock; one system call). The X library learns of it only when it next
	 * reads or writes (answers). False while none is watched and while the server keeps its
	 * end open; a server that hangs but keeps it open shows nothing.
	 */
	bool hungUp() const;

	/**
	 * Whether the server answers on the watched connection (one round trip,
	 * under the application's server lock): false once it broke, which the
	 * round trip makes known as any call would (the owner is told, or the
	 * process ends while it starts). True while none is watched.
	 */
	bool answers();

	/**
	 * Runs call, an SDL call that runs the OpenGL driver on the watched
	 * connection (main thread, under the server lock): a fault while it runs,
	 * once the connection broke, ends the process as a loss while the
	 * application starts does. Any other fault stays the fault it is (the
	 * process's own handling, a sanitizer's report).
	 */
	void driverCall(const std::function<void()>& call);

	/**
	 * Runs pump(data), a call that reads the server's events and hands them
	 * to SDL (main thread, under the server lock). SDL handles what it read
	 * as if the server were there: once the connection broke, its calls fail
	 * and it uses answers that never came (a window that gets the keyboard
	 * focus asks for the modifier keys' map, and a map that is not there
	 * faults). A loss that this thread meets during the call leaves it right
	 * there, once the owner was told, and the call returns false; a loss that
	 * another thread meets leaves the call as it is. True when pump returned.
	 * No object with a destructor may live in pump's frames or in those it
	 * calls: they are left without unwinding. SDL's event watchers
	 * (SDL_AddEventWatch) run inside the pump, holding SDL's lock of its
	 * watchers, which a loss met there would leave held: a watcher makes no
	 * call on the server.
	 */
	bool pumpCall(void (*pump)(void*), void* data);

private:
	const std::function<void()> m_onLost;
	/** The watched display (an Xlib Display); null while none is. */
	void* m_display;
	std::atomic<bool> m_lost;

	SdlX11Connection(const SdlX11Connection&) = delete;
	SdlX11Connection& operator=(const SdlX11Connection&) = delete;
};

} // platform

#endif

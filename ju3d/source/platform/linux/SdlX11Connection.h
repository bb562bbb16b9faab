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
 * system. Connections nobody watches keep the X library's own handling. Kept
 * apart from the other classes, as Xlib's headers define names as macros.
 */
class SdlX11Connection
{
public:
	/** lost is called (once) when the watched connection breaks; it must not call into X, nor wait. */
	explicit SdlX11Connection(std::function<void()> lost);
	~SdlX11Connection();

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

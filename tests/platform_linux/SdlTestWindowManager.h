#ifndef PLATFORM_LINUX_SDLTESTWINDOWMANAGER_H
#define PLATFORM_LINUX_SDLTESTWINDOWMANAGER_H

// The X server of the tests (Xvfb) has no window manager: nothing grants a
// window's request for full screen. These functions act as one would, and
// ask the server where a window really is (defined apart: Xlib's headers
// define macros that clash with GoogleTest's names).

#include <platform/Rect.h>
#include <platform/Window.h>

namespace sdltest
{

/**
 * Moves and sizes the window's content to rect, as a window manager may at
 * any time, on SDL's X connection: the server has done it before the next
 * query of the platform. False when the window is no X11 window.
 */
bool windowManagerSetsContent(const platform::Window& window, const platform::Rect& rect);

/** The window's content as the X server has it, asked on a connection of its own. */
platform::Rect serverContent(const platform::Window& window);

} // sdltest

#endif

#include "platform_linux/SdlTestWindowManager.h"

#include "support/process/XServer.h"

#include <platform/linux/SdlPlatform.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstdlib>

namespace sdltest
{

namespace
{

bool x11Window(const platform::Window& window, SDL_SysWMinfo* info)
{
	SDL_Window* w = SDL_GetWindowFromID(platform::SdlPlatform::windowID(window));
	SDL_VERSION(&info->version);
	return w && SDL_GetWindowWMInfo(w, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

} // namespace

bool windowManagerSetsContent(const platform::Window& window, const platform::Rect& rect)
{
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return false;
	XMoveResizeWindow(info.info.x11.display, info.info.x11.window, rect.x, rect.y,
		static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
	XFlush(info.info.x11.display);
	return true;
}

platform::Rect serverContent(const platform::Window& window)
{
	SDL_SysWMinfo info;
	if (!x11Window(window, &info))
		return platform::Rect();
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return platform::Rect();
	XWindowAttributes a;
	int x = 0, y = 0;
	::Window child = 0;
	platform::Rect rect;
	if (XGetWindowAttributes(display, info.info.x11.window, &a) &&
		XTranslateCoordinates(display, info.info.x11.window, a.root, 0, 0, &x, &y, &child))
		rect = platform::Rect(x, y, a.width, a.height);
	XCloseDisplay(display);
	return rect;
}

WindowManagerMark::WindowManagerMark()
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return;
	m_display = display;
	const ::Window root = DefaultRootWindow(display);
	const ::Window window = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
	const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
	const unsigned long value = window;
	XChangeProperty(display, window, check, XA_WINDOW, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(&value), 1);
	XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(&value), 1);
	XSync(display, False);
	m_window = window;
}

WindowManagerMark::~WindowManagerMark()
{
	Display* display = static_cast<Display*>(m_display);
	if (!display)
		return;
	if (m_window)
	{
		XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
		XDestroyWindow(display, m_window);
	}
	XCloseDisplay(display);
}

ManagedDisplay::ManagedDisplay(bool managed) :
	m_server(new testprocess::XServer),
	m_hadDisplay(std::getenv("DISPLAY") != nullptr),
	m_managed(managed)
{
	if (m_hadDisplay)
		m_previous = std::getenv("DISPLAY");
	if (m_server->display().empty())
		return;
	::setenv("DISPLAY", m_server->display().c_str(), 1);
	if (managed)
		m_mark.reset(new WindowManagerMark);
}

ManagedDisplay::~ManagedDisplay()
{
	m_mark.reset();
	if (m_hadDisplay)
		::setenv("DISPLAY", m_previous.c_str(), 1);
	else
		::unsetenv("DISPLAY");
}

bool ManagedDisplay::ready() const
{
	return !m_server->display().empty() && (!m_managed || (m_mark && m_mark->made()));
}

bool movePointer(int x, int y)
{
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return false;
	XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
	XSync(display, False);
	XCloseDisplay(display);
	return true;
}

} // sdltest

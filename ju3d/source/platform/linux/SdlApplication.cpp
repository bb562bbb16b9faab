#include "SdlApplication.h"

#include "SdlDisplayLink.h"
#include "SdlGLView.h"
#include "SdlKeyMap.h"
#include "SdlWindow.h"
#include "SdlX11Pointer.h"
#include "SdlX11WindowManager.h"

#include <platform/ApplicationDelegate.h>
#include <platform/ViewListener.h>
#include <platform/WindowListener.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{

namespace
{

/** Idle wake-up of the run loop; events and posted tasks wake it at once. */
const Uint32 IDLE_WAIT_MS = 100;

/** Start attempts: a busy X server now and then refuses a connection. */
const int START_ATTEMPTS = 5;
const Uint32 START_RETRY_MS = 100;

/** The arrow cursor's square at the view's bottom-right corner. */
const int CURSOR_CORNER = 15;

/** The signals that ask the application to end. */
const int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler touches is constant-initialised: it is there before any
// constructor runs, as takeTerminationSignals may be the program's first code.
// Termination signals that the handler received, in the process's life.
std::atomic<unsigned> s_termSignals(0);
/** The count when the signals were taken: by the process, or by the last run. */
std::atomic<unsigned> s_termBase(0);
/** The process took the signals for its whole life (takeTerminationSignals). */
std::atomic<bool> s_processTookSignals(false);
/** The handler's wake-up descriptor (signalWakeFd); -1 until made. */
std::atomic<int> s_signalWakeFd(-1);

void wakeFd(int fd)
{
	const std::uint64_t one = 1;
	if (fd >= 0)
		(void)!::write(fd, &one, sizeof(one));
}

/**
 * Gives signal the handler when its action is the default one (a program's
 * own stays, and so does an ignored one); previous, when given, receives
 * that action. A call that the handler interrupts in any thread goes on
 * (SA_RESTART): nothing waits for these signals in a system call, the run
 * loop is woken through its descriptor.
 */
bool replaceDefaultAction(int signal, void (*handler)(int), struct sigaction* previous)
{
	struct sigaction current;
	if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
		return false;
	struct sigaction action;
	std::memset(&action, 0, sizeof(action));
	action.sa_handler = handler;
	action.sa_flags = SA_RESTART;
	sigemptyset(&action.sa_mask);
	return ::sigaction(signal, &action, previous) == 0;
}

/** The termination signals' handler: async-signal-safe, the run loop does the rest. */
void onTerminateSignal(int)
{
	const int savedErrno = errno;
	s_termSignals.fetch_add(1);
	wakeFd(s_signalWakeFd.load());
	errno = savedErrno;
}

/** An event of SDL's queue, and whether there was one (pollEvent). */
struct Poll
{
	SDL_Event event;
	bool polled = false;
};

/** SDL's poll, as SdlX11Connection::pumpCall runs it: reads the server's events and gives the next event. */
void pollEvent(void* poll)
{
	Poll* p = static_cast<Poll*>(poll);
	p->polled = SDL_PollEvent(&p->event) != 0;
}

/** SDL's pump alone, as SdlX11Connection::pumpCall runs it. */
void pumpEventsOnly(void*)
{
	SDL_PumpEvents();
}

} // namespace

bool SdlApplication::termSignalledSince(unsigned base)
{
	return s_termSignals.load() != base;
}

void SdlApplication::takeTerminationSignals()
{
	// System calls and atomics only: this may run before the C++ run time
	// and the libraries started. A second call keeps what the first took,
	// and the signals that came since.
	if (s_processTookSignals.load())
		return;
	// The handler's descriptor exists before the handler can run.
	signalWakeFd();
	s_termBase = s_termSignals.load();
	for (int signal : TERMINATION_SIGNALS)
		replaceDefaultAction(signal, &onTerminateSignal, nullptr);
	s_processTookSignals = true;
}

bool SdlApplication::terminationSignalled()
{
	return termSignalledSince(s_termBase.load());
}

int SdlApplication::signalWakeFd()
{
	// Made before any handler can run (when the signals are taken, or by the
	// first application), never closed.
	int fd = s_signalWakeFd.load();
	if (fd < 0)
	{
		const int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		if (s_signalWakeFd.compare_exchange_strong(fd, made))
			fd = made;
		else if (made >= 0)
			::close(made);
	}
	return fd;
}

SdlApplication::SdlApplication(bool systemFullScreen) :
	m_systemFullScreen(systemFullScreen),
	m_mainThread(std::this_thread::get_id()),
	m_ran(false),
	m_terminateRequested(false),
	m_status(0),
	m_wakeFd(signalWakeFd()),
	m_terminating(false),
	m_windowSystemLeft(std::make_shared<std::atomic<bool>>(false)),
	m_termBase(s_termBase.load()),
	m_videoStarted(false),
	m_termHandled(),
	m_pipeHandled(false),
	m_x11([this] {connectionLost();}),
	m_watchedAtoms(),
	m_delegate(nullptr),
	m_focusWindow(0),
	m_active(false),
	m_activatingButtons(0),
	m_buttonsWindow(0),
	m_releasesHandedOn(0),
	m_focusLostAt(0),
	m_resignAfterRestore(false),
	m_keepFrames(false),
	m_frameKept(false),
	m_cursorShown(-1),
	m_lastFrame(),
	m_frameTold(false),
	m_connectionLooked(false),
	m_connectionLookedAt(0),
	m_nextFinger(1)
{
}

SdlApplication::~SdlApplication()
{
	// Windows the callers left open lose their SDL objects before SDL goes.
	const std::vector<SdlWindow*> windows = m_windows;
	for (SdlWindow* w : windows)
		w->detach();
	m_windows.clear();
	stopVideo();
	std::deque<std::function<void()>> dropped;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		dropped.swap(m_tasks);
	}
	// The wake-up descriptor stays open: the signals' handler may hold its number.
}

bool SdlApplication::startVideo()
{
	// Debian's GLEW needs GLX: insist on X11. Without a display SDL would
	// otherwise pick its "offscreen" driver, on which nothing shows.
	SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
	// Touches must not click: the views get them as touches only.
	SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
	// Closing the last window is the application delegate's decision.
	SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
	// A full-screen window that loses the focus stays as it is.
	SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
	// The termination signals are ours (SDL would install its own for SIGTERM
	// and SIGINT where none is, which only queue its quit); so is SIGPIPE,
	// which a write to a server that went raises.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	handleSignals();
	// From SDL's first call to the server on, a connection that breaks while
	// the application starts ends it (see SdlX11Connection).
	m_x11.beginStart();
	int attempt = 0;
	for (;;)
	{
		// Asked to end first: the window system does not start (its server
		// may be going too), and a start that failed meanwhile says nothing.
		if (terminationSignalled())
			break;
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
		{
			m_videoStarted = true;
			watchConnection();
			// The X events themselves, for what SDL does not pass on: the
			// window manager's state of a window (see SdlWindow::checkFullScreen).
			SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
			SDL_AddEventWatch(&SdlApplication::eventAdded, this);
			return true;
		}
		if (++attempt == START_ATTEMPTS)
		{
			if (!terminationSignalled())
				log(lang::Format("The window system could not start: {0}", SDL_GetError()).format().c_str());
			break;
		}
		SDL_Delay(START_RETRY_MS);
	}
	m_x11.endStart();
	restoreSignals(true);
	return false;
}

void SdlApplication::watchConnection()
{
	// SDL's connection is watched before the first window is made: making an
	// OpenGL window sets the driver up on the connection (see
	// SdlX11Connection::driverCall). SDL names its connection only through
	// a window: one that is never shown.
	std::lock_guard<std::recursive_mutex> server(m_serverLock);
	if (SDL_Window* window = SDL_CreateWindow(nullptr, 0, 0, 1, 1, SDL_WINDOW_HIDDEN))
	{
		if (m_x11.watch(window))
			m_watchedAtoms = SdlX11WindowManager::watchedAtoms(window);
		SDL_DestroyWindow(window);
	}
}

void SdlApplication::stopVideo()
{
	if (!m_videoStarted)
		return;
	m_videoStarted = false;
	// SDL's shutdown talks to the server, also on a second connection that
	// SDL keeps to it and that nothing watches (the X library would end the
	// process there): once the window system is left, SDL's video stays as
	// it is until the process ends.
	std::lock_guard<std::recursive_mutex> server(m_serverLock);
	SDL_DelEventWatch(&SdlApplication::eventAdded, this);
	const bool closing = !windowSystemLeft();
	m_x11.stop(closing);
	if (closing)
	{
		SDL_SetRelativeMouseMode(SDL_FALSE);
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
	// A connection that stays open may still be written to, until the end.
	restoreSignals(closing);
}

void SdlApplication::handleSignals()
{
	static_assert(sizeof(TERMINATION_SIGNALS) / sizeof(TERMINATION_SIGNALS[0]) == size_t(TERMINATION_SIGNAL_COUNT),
		"one entry per termination signal");
	// Taken by the process: a signal since then counts (it came before the
	// run, or while the program started); else the run takes them itself.
	if (!s_processTookSignals.load())
		s_termBase = s_termSignals.load();
	m_termBase = s_termBase.load();
	for (int i = 0; i < TERMINATION_SIGNAL_COUNT; ++i)
		m_termHandled[i] = replaceDefaultAction(TERMINATION_SIGNALS[i], &onTerminateSignal, &m_previousTerm[i]);
	m_pipeHandled = replaceDefaultAction(SIGPIPE, SIG_IGN, &m_previousPipe);
}

void SdlApplication::restoreSignals(bool pipeToo)
{
	for (int i = 0; i < TERMINATION_SIGNAL_COUNT; ++i)
	{
		if (m_termHandled[i])
			::sigaction(TERMINATION_SIGNALS[i], &m_previousTerm[i], nullptr);
		m_termHandled[i] = false;
	}
	if (m_pipeHandled && pipeToo)
		::sigaction(SIGPIPE, &m_previousPipe, nullptr);
	m_pipeHandled = false;
}

int SdlApplication::run(ApplicationDelegate& delegate)
{
	if (m_ran)
	{
		log("The application's run loop runs once");
		return 1;
	}
	m_ran = true;
	m_mainThread = std::this_thread::get_id();
	// Asked to end before the window system started: nothing was launched,
	// and the status is the one a termination signal gives later.
	if (!startVideo())
		return terminationSignalled() ? 0 : 1;
	m_delegate = &delegate;
	delegate.didFinishLaunching();
	m_x11.endStart();
	while (!terminateRequested())
	{
		pumpEvents();
		if (terminateRequested())
			break;
		afterEvents();
		runTasks();
		if (!terminateRequested())
			waitForEvents(waitTimeout());
	}
	m_delegate = nullptr;
	delegate.willTerminate();
	std::deque<std::function<void()>> dropped;
	int status;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		dropped.swap(m_tasks);
		status = m_status;
	}
	return status;
}

void SdlApplication::post(std::function<void()> task)
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_tasks.push_back(std::move(task));
	}
	wake();
}

void SdlApplication::terminate(int status)
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		if (!requestTermination(status))
			return;
	}
	wake();
}

bool SdlApplication::requestTermination(int status)
{
	if (m_terminateRequested)
		return false;
	m_terminateRequested = true;
	m_status = status;
	m_terminating = true;
	return true;
}

void SdlApplication::wake()
{
	wakeFd(m_wakeFd);
}

void SdlApplication::connectionLost()
{
	// Any thread, in the X library's error handling: the application ends
	// as on a termination signal.
	m_windowSystemLeft->store(true);
	wake();
}

void SdlApplication::pumpEvents()
{
	Poll poll;
	while (!terminateRequested() && serverCall([&] {poll.polled = false; m_x11.pumpCall(&pollEvent, &poll);}) &&
		poll.polled)
		handleEvent(poll.event);
	// Left after a termination signal or a lost connection: the application
	// ends as SDL's quit ends it.
	if (windowSystemLeft())
		terminate(0);
}

int SdlApplication::eventAdded(void* application, SDL_Event* event)
{
	// As SDL reads the events off the connection (main thread, in its pump),
	// before any of them is handled: the window manager's change of a
	// window's state is known when the frame change that comes with it is.
	if (event->type != SDL_SYSWMEVENT)
		return 0;
	SdlApplication* app = static_cast<SdlApplication*>(application);
	const unsigned long state = app->m_watchedAtoms.state;
	if (const unsigned long changed = SdlX11WindowManager::propertyChanged(event->syswm.msg, state))
	{
		for (SdlWindow* w : app->m_windows)
			if (w->x11Window() == changed)
				w->managerStateChanged();
	}
	return 0;
}

void SdlApplication::waitForEvents(Uint32 timeoutMs)
{
	// The server's connection, or a wake-up; not SDL's wait, which would
	// call the server again once a termination signal woke it. Events that
	// calls since the last pump read off the connection (into the X library's
	// queue or SDL's) would not wake the poll: they are pumped first.
	serverCall([&]
	{
		if (m_x11.pumpCall(&pumpEventsOnly, nullptr) && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
			timeoutMs = 0;
	});
	pollfd fds[2];
	nfds_t count = 0;
	fds[count++] = {m_wakeFd, POLLIN, 0};
	const int x11 = m_x11.fd();
	if (x11 >= 0)
		fds[count++] = {x11, POLLIN, 0};
	::poll(fds, count, int(timeoutMs));
	std::uint64_t wakes;
	while (::read(m_wakeFd, &wakes, sizeof(wakes)) > 0)
	{
	}
}

bool SdlApplication::windowSystemGone()
{
	// Asked as often as a copy meets a file: a connection that is there
	// costs no request, and its descriptor is looked at no more often than
	// every CONNECTION_LOOK_MS. Once it shows that the server closed its
	// end, one round trip makes the loss known to the X library, which tells
	// it as any call would (or ends the process while the application starts).
	if (isMainThread() && m_videoStarted && !m_windowSystemLeft->load() && connectionLookDue() && m_x11.hungUp())
		serverCall([this] {m_x11.answers();});
	return m_windowSystemLeft->load();
}

bool SdlApplication::connectionLookDue()
{
	const Uint64 now = SDL_GetTicks64();
	if (m_connectionLooked && now - m_connectionLookedAt < CONNECTION_LOOK_MS)
		return false;
	m_connectionLooked = true;
	m_connectionLookedAt = now;
	return true;
}

bool SdlApplication::isMainThread() const
{
	return std::this_thread::get_id() == m_mainThread.load();
}

void SdlApplication::log(const char* message)
{
	// What is still raw in it (a library's words, a text that a message
	// quotes whole) commands no terminal; what was escaped stays as it was.
	std::fprintf(stderr, "%s\n", lang::linesEscaped(message).c_str());
	std::fflush(stderr);
}

Rect SdlApplication::screenFrame() const
{
	SDL_Rect r;
	if (!m_videoStarted || SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayBounds(0, &r) != 0)
		return Rect();
	return Rect(r.x, r.y, r.w, r.h);
}

std::unique_ptr<Window> SdlApplication::createWindow(const Rect& content, Window::Style style,
	const lang::String& title, const PixelFormat& format)
{
	if (!m_videoStarted)
		lang::throwError(lang::Exception(lang::Format("Windows are made while the application runs")));
	const Uint32 flags = SDL_WINDOW_HIDDEN | (style == Window::TITLED ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS);
	int x = content.x;
	int y = content.y;
	int w = std::max(content.width, 1);
	int h = std::max(content.height, 1);
	SDL_Rect usable = {0, 0, 0, 0};
	if (style == Window::TITLED)
		serverCall([&] {if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};});
	if (usable.w > 0 && usable.h > 0)
	{
		// Within the usable area: the screen but for a window manager's panels.
		w = std::min(w, usable.w);
		h = std::min(h, usable.h);
		x = std::max(usable.x, std::min(x, usable.x + usable.w - w));
		y = std::max(usable.y, std::min(y, usable.y + usable.h - h));
	}
	// X11 fixes the pixel format with the window's visual.
	SdlWindow::applyPixelFormat(format);
	SDL_Window* window = nullptr;
	bool openGL = false;
	lang::String error = "the window system is gone";
	serverCall([&]
	{
		m_x11.driverCall([&]
		{
			window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags | SDL_WINDOW_OPENGL);
		});
		openGL = window != nullptr;
		if (!window)
		{
			// A server that went refuses every format: that is no missing one.
			if (m_x11.answers())
				log("No OpenGL pixel format");
			window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
		}
		if (window)
			m_x11.watch(window);
		else
			error = SDL_GetError();
	});
	if (!window)
		lang::throwError(lang::Exception(lang::Format("Creating a window failed: {0}", error)));
	return std::unique_ptr<Window>(new SdlWindow(*this, window, openGL, format));
}

std::unique_ptr<DisplayLink> SdlApplication::createDisplayLink(std::function<void()> callback)
{
	SDL_DisplayMode mode;
	double hz = 0.0;
	if (m_videoStarted && SDL_GetCurrentDisplayMode(0, &mode) == 0)
		hz = mode.refresh_rate;
	// A frame draws into the window system: none once it is left.
	const std::shared_ptr<std::atomic<bool>> left = m_windowSystemLeft;
	const unsigned termBase = m_termBase;
	std::function<void()> frame = [left, termBase, callback]
	{
		if (!left->load() && !termSignalledSince(termBase))
			callback();
	};
	return std::unique_ptr<DisplayLink>(new SdlDisplayLink(std::move(frame), hz));
}

bool SdlApplication::captureMouse(bool capture)
{
	bool done = false;
	if (m_videoStarted)
		serverCall([&] {done = SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE) == 0;});
	return done;
}

void SdlApplication::addWindow(SdlWindow* window)
{
	m_windows.push_back(window);
}

void SdlApplication::removeWindow(SdlWindow* window)
{
	m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
	if (m_focusWindow == window->id())
		focusWent();
}

bool SdlApplication::lastFrame(SdlX11WindowManager::FrameExtents* frame) const
{
	if (m_frameTold)
		*frame = m_lastFrame;
	return m_frameTold;
}

void SdlApplication::frameTold(const SdlX11WindowManager::FrameExtents& frame)
{
	m_lastFrame = frame;
	m_frameTold = true;
}

void SdlApplication::focusWent()
{
	m_focusWindow = 0;
	m_focusLostAt = SDL_GetTicks();
	m_frameKept = false;
	m_keepFrames = true;
}

void SdlApplication::windowRestored()
{
	m_resignAfterRestore = true;
	if (!windowWithID(m_focusWindow))
		focusWent();
}

void SdlApplication::frameKept()
{
	// The first since the focus went wakes the run loop, which may be
	// waiting to resign.
	if (!m_frameKept.exchange(true))
		wake();
}

SdlWindow* SdlApplication::windowWithID(Uint32 id) const
{
	if (id == 0)
		return nullptr;
	for (SdlWindow* w : m_windows)
		if (w->id() == id)
			return w;
	return nullptr;
}

SdlWindow* SdlApplication::eventWindow(Uint32 id) const
{
	return windowWithID(id != 0 ? id : m_focusWindow);
}

void SdlApplication::updateCursor(SdlWindow& window, int x, int y)
{
	bool show = true;
	if (const SdlGLView* view = window.view())
	{
		// Every motion comes here: the size as last seen, without asking the server.
		const Size size = window.lastDrawableSize();
		show = !view->fullScreenCursor() && x >= size.width - CURSOR_CORNER && y >= size.height - CURSOR_CORNER;
	}
	const int state = show ? SDL_ENABLE : SDL_DISABLE;
	if (state != m_cursorShown && serverCall([state] {SDL_ShowCursor(state);}))
		m_cursorShown = state;
}

void SdlApplication::handleEvent(const SDL_Event& event)
{
	switch (event.type)
	{
	case SDL_QUIT:
		terminate(0);
		break;
	case SDL_WINDOWEVENT:
		handleWindowEvent(event.window);
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		handleKey(event.key);
		break;
	case SDL_MOUSEMOTION:
		handleMouseMotion(event.motion);
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
		handleMouseButton(event.button);
		break;
	case SDL_MOUSEWHEEL:
		handleWheel(event.wheel);
		break;
	case SDL_FINGERDOWN:
	case SDL_FINGERMOTION:
	case SDL_FINGERUP:
		handleFinger(event.tfinger);
		break;
	case SDL_SYSWMEVENT:
		// The window manager's frame of a window (or its estimate) came
		// after the window's smallest size was fitted without it.
		if (const unsigned long changed =
				SdlX11WindowManager::propertyChanged(event.syswm.msg, m_watchedAtoms.frameExtents))
		{
			const std::vector<SdlWindow*> windows = m_windows;
			for (SdlWindow* w : windows)
				if (w->x11Window() == changed)
					w->frameExtentsChanged();
		}
		break;
	default:
		break;
	}
}

void SdlApplication::handleWindowEvent(const SDL_WindowEvent& event)
{
	SdlWindow* window = windowWithID(event.windowID);
	if (!window)
		return;
	// The window tells its listener that it came back from the miniaturised
	// state, and a delegate may resume on it also while the application is
	// inactive: the focus that the window manager gives it, or not, decides.
	const bool restoring = (event.event == SDL_WINDOWEVENT_RESTORED || event.event == SDL_WINDOWEVENT_MAXIMIZED) &&
		window->isMiniaturized();
	switch (event.event)
	{
	case SDL_WINDOWEVENT_FOCUS_GAINED:
		m_focusWindow = event.windowID;
		m_keepFrames = false;
		m_buttonsWindow = event.windowID;
		break;
	case SDL_WINDOWEVENT_SHOWN:
	case SDL_WINDOWEVENT_RESTORED:
	case SDL_WINDOWEVENT_ENTER:
		m_buttonsWindow = event.windowID;
		break;
	case SDL_WINDOWEVENT_FOCUS_LOST:
		if (m_focusWindow == event.windowID)
			focusWent();
		break;
	case SDL_WINDOWEVENT_CLOSE:
		windowClosed(event.windowID);
		return;
	default:
		break;
	}
	window->handleWindowEvent(event);
	if (restoring)
		windowRestored();
}

void SdlApplication::windowClosed(Uint32 id)
{
	SdlWindow* window = windowWithID(id);
	window->orderOut();
	if (WindowListener* listener = window->listener())
		listener->windowClosed(*window);
	if (terminateRequested() || !m_delegate)
		return;
	for (SdlWindow* w : m_windows)
		if (w->isVisible())
			return;
	if (m_delegate->shouldTerminateAfterLastWindowClosed())
		terminate(0);
}

void SdlApplication::handleKey(const SDL_KeyboardEvent& event)
{
	SdlWindow* window = eventWindow(event.windowID);
	ViewListener* listener = window && window->view() ? window->view()->listener() : nullptr;
	if (!listener)
		return;
	const bool command = (event.keysym.mod & KMOD_GUI) != 0;
	if (SdlKeyMap::isModifier(event.keysym.sym))
	{
		ModifierEvent m;
		m.command = command;
		listener->flagsChanged(m);
		return;
	}
	KeyEvent k;
	k.characters = SdlKeyMap::characters(event.keysym.sym);
	k.repeat = event.repeat != 0;
	k.command = command;
	if (event.type == SDL_KEYDOWN)
		listener->keyDown(k);
	else
		listener->keyUp(k);
}

void SdlApplication::handleMouseMotion(const SDL_MouseMotionEvent& event)
{
	if (event.which == SDL_TOUCH_MOUSEID)
		return;
	SdlWindow* window = eventWindow(event.windowID);
	if (!window)
		return;
	updateCursor(*window, event.x, event.y);
	SdlGLView* view = window->view();
	if (!view)
		return;
	view->setPointerLocation(event.x, event.y);
	ViewListener* listener = view->listener();
	if (!listener)
		return;
	MouseEvent m;
	m.x = event.x;
	m.y = event.y;
	m.deltaX = event.xrel;
	m.deltaY = event.yrel;
	if (event.state & SDL_BUTTON_LMASK)
		listener->mouseDragged(m);
	else if (event.state == 0 && window->acceptsMouseMovedEvents())
		listener->mouseMoved(m);
}

void SdlApplication::handleMouseButton(const SDL_MouseButtonEvent& event)
{
	if (event.which == SDL_TOUCH_MOUSEID)
		return;
	SdlWindow* window = eventWindow(event.windowID);
	// The player clicked to come back, not to act (in a game: to shoot).
	const Uint32 button = event.button >= 1 && event.button <= 32 ? Uint32(1) << (event.button - 1) : 0;
	bool activating = false;
	if (m_releasesHandedOn & button)
	{
		// The release that takeButtonsAsTheyAre handed on already.
		m_releasesHandedOn &= ~button;
		if (event.type == SDL_MOUSEBUTTONUP)
			return;
	}
	if (event.type == SDL_MOUSEBUTTONDOWN)
	{
		activating = !m_active && window && window->isVisible();
		if (activating)
			m_activatingButtons |= button;
		else
			m_activatingButtons &= ~button;
		focusOnClick(event.windowID);
	}
	else if (m_activatingButtons & button)
	{
		m_activatingButtons &= ~button;
		activating = true;
	}
	if (event.button != SDL_BUTTON_LEFT)
		return;
	SdlGLView* view = window ? window->view() : nullptr;
	if (!view)
		return;
	view->setPointerLocation(event.x, event.y);
	ViewListener* listener = view->listener();
	if (!listener || activating)
		return;
	MouseEvent m;
	m.x = event.x;
	m.y = event.y;
	if (event.type == SDL_MOUSEBUTTONDOWN)
		listener->mouseDown(m);
	else
		listener->mouseUp(m);
}

void SdlApplication::focusOnClick(Uint32 id)
{
	// A window manager gives the keyboard focus to the window the user
	// clicks. Without one nobody does: once another application's window
	// took the focus and went, the focus goes nowhere, and the application
	// would stay inactive (its frames stopped) with no click or key to
	// resume it. Here the click does what the manager would.
	if (windowWithID(m_focusWindow))
		return;
	SdlWindow* window = windowWithID(id);
	if (!window || !window->isVisible())
		return;
	SDL_Window* w = window->sdlWindow();
	serverCall([w]
	{
		if (SdlX11WindowManager::running(w))
			return;
		SDL_RaiseWindow(w);
		SDL_SetWindowInputFocus(w);
	});
}

void SdlApplication::handleWheel(const SDL_MouseWheelEvent& event)
{
	if (event.which == SDL_TOUCH_MOUSEID)
		return;
	SdlWindow* window = eventWindow(event.windowID);
	SdlGLView* view = window ? window->view() : nullptr;
	ViewListener* listener = view ? view->listener() : nullptr;
	if (!listener)
		return;
	ScrollEvent s;
	s.deltaY = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.preciseY : event.preciseY;
	if (s.deltaY == 0.f)
		s.deltaY = 0.f; // no negative zero
	listener->scrollWheel(s);
}

void SdlApplication::handleFinger(const SDL_TouchFingerEvent& event)
{
	// A token per finger while it is down: SDL's 64-bit touch and finger ids
	// would collide when cut to the 32 bits that callers may keep.
	const std::pair<Sint64, Sint64> finger(event.touchId, event.fingerId);
	Touch t;
	t.x = event.x;
	t.y = 1.f - event.y;
	std::map<std::pair<Sint64, Sint64>, std::uintptr_t>::iterator it = m_fingers.find(finger);
	if (event.type == SDL_FINGERDOWN || it == m_fingers.end())
	{
		m_fingers[finger] = m_nextFinger++;
		it = m_fingers.find(finger);
	}
	t.identity = it->second;
	if (event.type == SDL_FINGERDOWN)
		t.phase = Touch::BEGAN;
	else if (event.type == SDL_FINGERMOTION)
		t.phase = Touch::MOVED;
	else
	{
		t.phase = Touch::ENDED;
		m_fingers.erase(it);
	}
	SdlWindow* window = eventWindow(event.windowID);
	SdlGLView* view = window ? window->view() : nullptr;
	if (ViewListener* listener = view ? view->listener() : nullptr)
		listener->touch(t);
}

void SdlApplication::takeButtonsAsTheyAre(Uint32 id)
{
	SdlWindow* window = windowWithID(id);
	const Uint32 held = SDL_GetMouseState(nullptr, nullptr) & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK);
	if (!window || !held)
		return;
	SDL_Window* w = window->sdlWindow();
	// One round trip: the releases are made from the place it tells.
	SdlX11Pointer::Place at;
	Uint32 down = 0;
	bool known = false;
	if (!serverCall([&] {known = SdlX11Pointer::state(w, &at, &down);}) || !known)
		return;
	for (Uint8 button : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_MIDDLE), Uint8(SDL_BUTTON_RIGHT)})
	{
		const Uint32 mask = SDL_BUTTON(button);
		if (!(held & mask) || (down & mask))
			continue;
		bool sent = false;
		serverCall([&] {sent = SdlX11Pointer::release(w, button, at);});
		if (sent)
			m_releasesHandedOn |= mask;
		// A press that activated the application reached no view, nor does its release.
		if (m_activatingButtons & mask)
		{
			m_activatingButtons &= ~mask;
			continue;
		}
		SdlGLView* view = window->view();
		if (button != SDL_BUTTON_LEFT || !view)
			continue;
		view->setPointerLocation(at.inWindow.x, at.inWindow.y);
		if (ViewListener* listener = view->listener())
		{
			MouseEvent m;
			m.x = at.inWindow.x;
			m.y = at.inWindow.y;
			listener->mouseUp(m);
		}
	}
}

void SdlApplication::afterEvents()
{
	if (const Uint32 id = m_buttonsWindow)
	{
		m_buttonsWindow = 0;
		takeButtonsAsTheyAre(id);
	}
	std::vector<Uint32> ids;
	for (SdlWindow* w : m_windows)
		ids.push_back(w->id());
	for (Uint32 id : ids)
	{
		if (terminateRequested())
			return;
		if (SdlWindow* w = windowWithID(id))
			w->followWindowSystem();
	}
	if (terminateRequested() || !m_delegate)
		return;
	const bool focused = windowWithID(m_focusWindow) != nullptr;
	if (focused)
		m_resignAfterRestore = false;
	if (focused && !m_active)
	{
		m_active = true;
		for (SdlWindow* w : std::vector<SdlWindow*>(m_windows))
			w->showAfterActivation();
		m_delegate->didBecomeActive();
	}
	else if (!focused && (m_active || m_resignAfterRestore) && resignDue())
	{
		// Also a second time: a window restored meanwhile without the focus
		// may have resumed the delegate's frames, and only a resign stops them.
		m_active = false;
		m_resignAfterRestore = false;
		m_delegate->willResignActive();
		if (terminateRequested())
			return;
		for (SdlWindow* w : std::vector<SdlWindow*>(m_windows))
			w->hideForDeactivation();
	}
}

void SdlApplication::runTasks()
{
	// The tasks at hand; those they post run at the next turn of the loop,
	// after the events that came meanwhile.
	std::deque<std::function<void()>> tasks;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		tasks.swap(m_tasks);
	}
	while (!tasks.empty() && !terminateRequested())
	{
		std::function<void()> task = std::move(tasks.front());
		tasks.pop_front();
		task();
	}
	if (!tasks.empty())
	{
		// Terminating: they are dropped with the rest at the end of run.
		std::lock_guard<std::mutex> lock(m_mutex);
		while (!tasks.empty())
		{
			m_tasks.push_front(std::move(tasks.back()));
			tasks.pop_back();
		}
	}
}

Uint32 SdlApplication::waitTimeout()
{
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		if (!m_tasks.empty())
			return 0;
	}
	if ((m_active || m_resignAfterRestore) && windowWithID(m_focusWindow) == nullptr)
	{
		if (resignDue())
			return 0;
		// A kept frame wakes the loop (frameKept).
		const Uint32 waited = SDL_GetTicks() - m_focusLostAt;
		const Uint32 until = waited < RESIGN_DELAY_MS ? RESIGN_DELAY_MS : RESIGN_DELAY_MS + KEEP_WAIT_MS;
		return std::min(IDLE_WAIT_MS, until - waited);
	}
	return IDLE_WAIT_MS;
}

bool SdlApplication::resignDue() const
{
	// The views keep the frames flushed since the focus went: the game's
	// last frame is one of them when the resign stops the frames after one.
	const Uint32 waited = SDL_GetTicks() - m_focusLostAt;
	return waited >= RESIGN_DELAY_MS && (m_frameKept.load() || waited >= RESIGN_DELAY_MS + KEEP_WAIT_MS);
}

} // platform

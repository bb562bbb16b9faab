#include <pf/common/AlertBoxImpl.h>

#include <pf/linux/AlertBoxMessage.h>
#include <pf/linux/ChildProgram.h>

#include <lang/printable.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pf
{

namespace
{

struct ButtonInfo
{
	const char*	name;
	int			result;
};

// Buttons of each type, the first is the default.
const ButtonInfo TYPE0[] = {{"Ok", 1}};
const ButtonInfo TYPE1[] = {{"Ok", 1}, {"Cancel", 2}};
const ButtonInfo TYPE2[] = {{"Abort", 3}, {"Retry", 4}, {"Ignore", 5}};
const ButtonInfo TYPE3[] = {{"Yes", 6}, {"No", 7}};
const ButtonInfo TYPE4[] = {{"Retry", 4}, {"Cancel", 2}};

struct TypeInfo
{
	const ButtonInfo*	buttons;
	int					count;
	/** The button that Escape presses (the only one, or "Cancel"); -1 for none. */
	int					escape;
};

const TypeInfo TYPES[] =
{
	{TYPE0, 1, 0},
	{TYPE1, 2, 1},
	{TYPE2, 3, -1},
	{TYPE3, 2, -1},
	{TYPE4, 2, 1},
};

const int TYPE_COUNT = int(sizeof(TYPES) / sizeof(TYPES[0]));

// What the system shows when a type adds no button of its own.
const char* const SYSTEM_DEFAULT_BUTTON = "OK";

/** The program that shows the box, beside the running program's file. */
const char BOX_PROGRAM[] = "ju-alert-box";

std::atomic<bool> s_attended(true);
std::atomic<bool (*)()> s_endAsked(nullptr);

/** The signals that ask the program to end. */
const int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
const int TERMINATION_SIGNAL_COUNT = int(sizeof(TERMINATION_SIGNALS) / sizeof(TERMINATION_SIGNALS[0]));

/*
 * The box shows in a process of its own, a program of its own that the
 * program starts (ChildProgram: a new program image, nothing of the
 * program's state, locks or descriptors but its standard ones) and waits
 * for on the thread that asked for the box. The two talk through a packet
 * socket pair made first: the box's end is the box program's channel, the
 * program sends the request there as one packet (an AlertBoxMessage), and
 * the box program answers with its exit status.
 *
 * A termination signal while the box is asked for ends the box's process
 * through the same pair: the box program, once it read the request, makes
 * itself the owner of its end with SIGKILL as the signal that the system
 * sends the owner when anything arrives there or the program's end goes
 * (F_SETOWN, F_SETSIG, O_ASYNC); the handler sends a packet of one byte
 * from the program's end. The owner is the process itself, not its number:
 * once it ended, the byte reaches no one, not a process that took over its
 * id. The box's process also ends with the program however the program
 * ends (the program's end goes with it), and SDL's own child of it with it.
 * Where the program cannot make the pair or start the box's program (none
 * beside it, a process limit), no box shows and the alert goes to standard
 * error, as where no display can show it.
 *
 * The handler wakes the waiting thread too (an eventfd), whichever thread
 * it runs on (the waiting one may block the signal): whatever the box's
 * program does (it may not have read its request yet, or may not heed the
 * channel at all: one that hangs), the wait then ends the box's process
 * itself, SIGTERM and SIGKILL after END_GRACE_MS, and reaps it before the
 * signal's own handling follows (a process that the system does not let go
 * within KILL_WAIT_MS of SIGKILL is left to it). The signal then goes to the
 * process, as it came, not to the waiting thread alone. The wait watches
 * the box's process through a descriptor (pidfd) where the system has them;
 * elsewhere it looks every EXIT_POLL_MS.
 *
 * The handler sends to a descriptor of the process's life, the program's
 * end of the pair while a box is asked for and an inert descriptor
 * otherwise, so that a handler on another thread never writes into one that
 * was closed and reused.
 */

/** The first termination signal that came while a box was asked for; 0 for none. */
std::atomic<int> s_signal(0);
/** The program's end of the pair while a box is asked for; else a copy of s_inert. */
int s_target = -1;
/** An eventfd: no socket. */
int s_inert = -1;
/** An eventfd that the handler writes to: it wakes the thread that waits for the box. */
int s_wake = -1;
/** The box's end of the pair while a box is asked for, until its program has it; else -1. */
int s_boxEnd = -1;

/** Takes the wake-ups that came (the signal that sent them is in s_signal). */
void drainWakes()
{
	std::uint64_t wakes;
	while (::read(s_wake, &wakes, sizeof(wakes)) > 0)
	{
	}
}

/** Closes the box, if one shows: its process ends. Async-signal-safe. */
void closeBox()
{
	const char byte = 0;
	(void)!::send(s_target, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

/** A termination signal while a box is asked for: closes it; the signal's own handling follows the box. */
void onTerminateDuringBox(int signal)
{
	const int savedErrno = errno;
	int none = 0;
	s_signal.compare_exchange_strong(none, signal);
	closeBox();
	const std::uint64_t one = 1;
	(void)!::write(s_wake, &one, sizeof(one));
	errno = savedErrno;
}

/**
 * The termination signals' handling while the box is asked for (one box at
 * a time): the box closes; once it has, the first signal goes to the
 * handling it had. Signals that the program ignores stay ignored. A box
 * that could not be closed is not to be shown (ready false).
 */
class TerminationDuringBox
{
public:
	TerminationDuringBox() : m_ready(false), m_installed()
	{
		static std::mutex mutex;
		std::lock_guard<std::mutex> lock(mutex);
		if (s_target < 0)
		{
			s_inert = ::eventfd(0, EFD_CLOEXEC);
			s_target = s_inert >= 0 ? ::fcntl(s_inert, F_DUPFD_CLOEXEC, 0) : -1;
			if (s_target < 0 && s_inert >= 0)
			{
				::close(s_inert);
				s_inert = -1;
			}
		}
		// Made once, never closed: the handler may hold its number.
		if (s_wake < 0)
			s_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		int pair[2];
		if (s_target < 0 || s_wake < 0 || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
			return;
		// The program's end takes the target's place (which stays a socket
		// while the box is asked for); the box's end stays for its program.
		if (::dup3(pair[0], s_target, O_CLOEXEC) < 0)
		{
			::close(pair[0]);
			::close(pair[1]);
			return;
		}
		::close(pair[0]);
		s_boxEnd = pair[1];
		m_ready = true;
		s_signal.store(0);
		// A wake-up of an earlier box is no request.
		drainWakes();
		struct sigaction action;
		std::memset(&action, 0, sizeof(action));
		action.sa_handler = &onTerminateDuringBox;
		// Calls that it interrupts in other threads go on.
		action.sa_flags = SA_RESTART;
		sigemptyset(&action.sa_mask);
		for (int i = 0; i < TERMINATION_SIGNAL_COUNT; ++i)
		{
			struct sigaction current;
			if (::sigaction(TERMINATION_SIGNALS[i], nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
				m_installed[i] = ::sigaction(TERMINATION_SIGNALS[i], &action, &m_previous[i]) == 0;
		}
	}

	~TerminationDuringBox()
	{
		if (!m_ready)
			return;
		// The box's process was reaped.
		release();
		for (int i = 0; i < TERMINATION_SIGNAL_COUNT; ++i)
			if (m_installed[i])
				::sigaction(TERMINATION_SIGNALS[i], &m_previous[i], nullptr);
		// To the process: the thread that waited for the box may block it.
		if (const int signal = s_signal.load())
			::kill(::getpid(), signal);
	}

	/** A termination signal came while the box was asked for (its own handling follows the box). */
	static bool signalled() {return s_signal.load() != 0;}

	/** The box can be closed by a termination signal: it may show. */
	bool ready() const {return m_ready;}

	/** A termination signal came while the box was asked for, or the program was asked to end before. */
	bool ended() const
	{
		bool (*endAsked)() = s_endAsked.load();
		return (m_ready && s_signal.load() != 0) || (endAsked && endAsked());
	}

	/** The box's end, once the box's program has it (or could not be started). */
	static void boxEndGiven()
	{
		::close(s_boxEnd);
		s_boxEnd = -1;
	}

private:
	bool m_ready;
	bool m_installed[TERMINATION_SIGNAL_COUNT];
	struct sigaction m_previous[TERMINATION_SIGNAL_COUNT];

	/** The target becomes inert again (the program's end goes with it), and the box's end goes. */
	static void release()
	{
		::dup3(s_inert, s_target, O_CLOEXEC);
		if (s_boxEnd >= 0)
			boxEndGiven();
	}
};

/** The box's program: ju-alert-box in the folder of the running program's file; empty when that is not known. */
std::string boxProgram()
{
	char self[PATH_MAX];
	const ssize_t size = ::readlink("/proc/self/exe", self, sizeof(self));
	if (size <= 0 || size_t(size) >= sizeof(self))
		return std::string();
	const std::string path(self, size_t(size));
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + BOX_PROGRAM;
}

/** How long a box asked to end (SIGTERM) has before it is killed. */
const int END_GRACE_MS = 500;
/**
 * How long the wait for a killed box lasts: a process ends within
 * milliseconds of SIGKILL unless the system holds it (a call that cannot be
 * interrupted, a tracer that has not let it go); the program does not wait
 * for that.
 */
const int KILL_WAIT_MS = 1000;
/** Without a descriptor of the box's process: how often the wait looks whether it ended. */
const int EXIT_POLL_MS = 50;

/**
 * The box's process, whose id stays its own until it is reaped (nothing else
 * in the program reaps children): a descriptor of it where the system has
 * them, so that the wait wakes as it ends.
 */
class BoxProcess
{
public:
	explicit BoxProcess(pid_t pid) : m_pid(pid), m_fd(int(::syscall(SYS_pidfd_open, pid, 0))) {}
	~BoxProcess()
	{
		if (m_fd >= 0)
			::close(m_fd);
	}

	/**
	 * Waits until the process was reaped (reaped true; true with status its
	 * wait status where this wait reaped it, false where the system did:
	 * SIGCHLD ignored), at most timeoutMs (-1: no limit, but a termination
	 * signal ends the wait); false with reaped false when it was not.
	 */
	bool waitFor(int* status, int timeoutMs, bool* reaped)
	{
		using Clock = std::chrono::steady_clock;
		const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
		*reaped = false;
		// The descriptor tells that the process ended; one that its parent
		// may not reap yet (a tracer holds it) leaves it telling so, and the
		// wait then looks every EXIT_POLL_MS.
		bool told = false, endedUnreaped = false;
		for (;;)
		{
			const pid_t ended = ::waitpid(m_pid, status, WNOHANG);
			if (ended == m_pid || (ended < 0 && errno != EINTR))
			{
				*reaped = true;
				return ended == m_pid;
			}
			endedUnreaped = endedUnreaped || (ended == 0 && told);
			if (timeoutMs < 0 && TerminationDuringBox::signalled())
				return false;
			const bool watched = m_fd >= 0 && !endedUnreaped;
			int wait = watched ? -1 : EXIT_POLL_MS;
			if (timeoutMs >= 0)
			{
				const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
					until - Clock::now()).count();
				if (left <= 0)
					return false;
				wait = wait < 0 || left < wait ? int(left) : wait;
			}
			pollfd fds[2] = {{s_wake, POLLIN, 0}, {m_fd, POLLIN, 0}};
			told = ::poll(fds, watched ? 2 : 1, wait) > 0 && watched && (fds[1].revents & POLLIN);
			drainWakes();
		}
	}

	/** Sends the process the signal. */
	void signal(int number)
	{
		if (m_fd >= 0)
			::syscall(SYS_pidfd_send_signal, m_fd, number, nullptr, 0);
		else
			::kill(m_pid, number);
	}

private:
	pid_t m_pid;
	int m_fd;
};

/**
 * Waits for the box's process to end: true with its wait status. A
 * termination signal meanwhile ends it, whatever its program does (SIGTERM,
 * then SIGKILL after END_GRACE_MS), and reaps it (waiting KILL_WAIT_MS at
 * most after SIGKILL): false, as where it cannot be waited for.
 */
bool waitForTheBox(pid_t box, int* status)
{
	BoxProcess process(box);
	bool reaped = false;
	if (process.waitFor(status, -1, &reaped))
		return true;
	if (!reaped)
	{
		process.signal(SIGTERM);
		process.waitFor(status, END_GRACE_MS, &reaped);
	}
	if (!reaped)
	{
		process.signal(SIGKILL);
		process.waitFor(status, KILL_WAIT_MS, &reaped);
	}
	return false;
}

/**
 * Shows the box in its own process and waits for it (a termination
 * signal's handler ends it): true with the pressed button's index (-1 for
 * none) when it showed and was answered, false when it could not show
 * (also where its program cannot be started) or was closed by a signal.
 */
bool showInItsOwnProcess(const AlertBoxMessage& message, int* pressed)
{
	// Made before the box's process starts: from there on nothing may throw
	// before the wait that ends and reaps it.
	const std::string request = message.encode();
	const std::string program = boxProgram();
	if (program.empty())
	{
		TerminationDuringBox::boxEndGiven();
		return false;
	}
	std::vector<char> name(program.begin(), program.end());
	name.push_back('\0');
	char* argv[] = {name.data(), nullptr};
	const pid_t box = ChildProgram::start(program.c_str(), argv, s_boxEnd);
	TerminationDuringBox::boxEndGiven();
	if (box < 0)
		return false;
	// One packet: a termination signal's byte comes before it or after it,
	// never within. A request that cannot be sent leaves the box's program
	// at the end of its channel: it ends without a box.
	if (::send(s_target, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
		::shutdown(s_target, SHUT_RDWR);
	int status = 0;
	if (!waitForTheBox(box, &status))
		return false;
	// Only a status that names a button of the box (or none, its close
	// button) answers it: a program that could not load, or crashed, did not.
	return WIFEXITED(status) &&
		AlertBoxMessage::answered(WEXITSTATUS(status), int(message.buttons.size()), pressed);
}

} // namespace

AlertBoxImpl::AlertBoxImpl() :
	m_loggedByCaller(false)
{
}

AlertBoxImpl::~AlertBoxImpl()
{
}

void AlertBoxImpl::getButtons( int type, lang::Array<lang::String>* names, lang::Array<int>* results )
{
	names->clear();
	results->clear();
	if (type < 0 || type >= TYPE_COUNT)
		return;
	for (int i = 0; i < TYPES[type].count; ++i)
	{
		names->add(TYPES[type].buttons[i].name);
		results->add(TYPES[type].buttons[i].result);
	}
}

int AlertBoxImpl::getEscapeButton( int type )
{
	return type < 0 || type >= TYPE_COUNT ? -1 : TYPES[type].escape;
}

int AlertBoxImpl::show( const lang::String& title, const lang::String& text, int type )
{
	Request request;
	request.title = title;
	request.text = text;
	request.defaultButton = 0;
	request.escapeButton = getEscapeButton(type);
	request.loggedByCaller = m_loggedByCaller;
	lang::Array<int> results;
	getButtons(type, &request.buttons, &results);

	const Presenter& presenter = replacement();
	const int index = presenter ? presenter(request) : presentWithSystem(request);

	if (results.size() == 0)
		return 1;
	if (index < 0 || index >= results.size())
		return results[0];
	return results[index];
}

void AlertBoxImpl::setLoggedByCaller( bool logged )
{
	m_loggedByCaller = logged;
}

void AlertBoxImpl::setAttended( bool attended )
{
	s_attended = attended;
}

void AlertBoxImpl::setEndAsked( bool (*asked)() )
{
	s_endAsked = asked;
}

void AlertBoxImpl::setPresenter( const Presenter& presenter )
{
	replacement() = presenter;
}

AlertBoxImpl::Presenter& AlertBoxImpl::replacement()
{
	static Presenter presenter;
	return presenter;
}

int AlertBoxImpl::presentWithSystem( const Request& request )
{
	// Title and message: the box's caption and its text.
	AlertBoxMessage message;
	message.title = request.title.c_str();
	message.text = request.text.c_str();
	for (int i = 0; i < request.buttons.size(); ++i)
		message.buttons.push_back(request.buttons[i].c_str());
	message.returnButton = request.defaultButton >= 0 && request.defaultButton < request.buttons.size() ?
		request.defaultButton : -1;
	message.escapeButton = request.escapeButton >= 0 && request.escapeButton < request.buttons.size() ?
		request.escapeButton : -1;
	if (message.buttons.empty())
	{
		// The system's default button, the box's only one; any answer is
		// the first result.
		message.buttons.push_back(SYSTEM_DEFAULT_BUTTON);
		message.returnButton = 0;
		message.escapeButton = 0;
	}

	int pressed = -1;
	bool shown = false;
	if (s_attended.load())
	{
		TerminationDuringBox termination;
		if (termination.ended())
			return -1; // not shown for a termination signal: its handling follows
		if (termination.ready())
			shown = showInItsOwnProcess(message, &pressed);
		if (termination.ended())
			return -1; // closed by a termination signal: its handling follows
	}
	if (!shown)
	{
		// No display to show it on, nobody to answer, or no box that a
		// termination signal could close: the message must not be lost,
		// and the caller's log has it when the caller says so. Its lines
		// as they are, what is still raw in them escaped (the box would
		// have shown the text as it is).
		if (!request.loggedByCaller)
		{
			std::fprintf(stderr, "%s\n%s\n", lang::linesEscaped(request.title).c_str(),
				lang::linesEscaped(request.text).c_str());
			std::fflush(stderr);
		}
		return -1;
	}
	return pressed;
}

} // pf

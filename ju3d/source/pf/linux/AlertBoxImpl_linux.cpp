#include <pf/common/AlertBoxImpl.h>

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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
};

const TypeInfo TYPES[] =
{
	{TYPE0, 1},
	{TYPE1, 2},
	{TYPE2, 3},
	{TYPE3, 2},
	{TYPE4, 2},
};

// What the system shows when a type adds no button of its own.
const char* const SYSTEM_DEFAULT_BUTTON = "OK";

std::atomic<bool> s_attended(true);
std::atomic<bool (*)()> s_endAsked(nullptr);

/** The signals that ask the program to end. */
const int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
const int TERMINATION_SIGNAL_COUNT = int(sizeof(TERMINATION_SIGNALS) / sizeof(TERMINATION_SIGNALS[0]));

/*
 * The box shows in a process of its own, which the program forks and waits
 * for on the thread that asked for the box: the box's process, where SDL is
 * asked for the box. A termination signal while the box shows ends that
 * process through a socket pair made before the fork. The box's process,
 * first thing, makes itself the owner of its end, with SIGKILL as the
 * signal that the system sends the owner when data arrives there
 * (F_SETOWN, F_SETSIG, O_ASYNC); the handler sends a byte from the
 * program's end. The owner is the process itself, not its number: once it
 * ended, the byte reaches no one, not a process that took over its id.
 * Nothing here needs a pidfd or a process id.
 *
 * SDL itself shows the box in a child of the box's process, which ends with
 * it, or, where it cannot fork (a process limit) or make its pipe, in the
 * box's process: either way a process that the byte ends, never the
 * program. Where the program cannot fork, or the pair cannot be made, no
 * box shows and the alert goes to standard error as where no display can
 * show it. The box's process points the descriptors that it inherited
 * elsewhere (to /dev/null) before SDL is asked: what SDL sends on the
 * program's connections there (the program's window raised after the box,
 * requests that the program had not sent yet) never reaches the program's
 * peers.
 *
 * The handler sends to a descriptor of the process's life, the program's
 * end of the pair while a box is asked for and an inert descriptor
 * otherwise, so that a handler on another thread never writes into one that
 * was closed and reused.
 */

/** The first termination signal that came while a box was asked for; 0 for none. */
std::atomic<int> s_signal(0);
/** The program's own process id while a box is asked for (the box's process tells itself apart by it). */
std::atomic<pid_t> s_program(0);
/** The program's end of the pair while a box is asked for; else a copy of s_inert. */
int s_target = -1;
/** An eventfd: no socket. */
int s_inert = -1;
/** The box's end of the pair while a box is asked for; else -1. */
int s_boxEnd = -1;
/** In the box's process, its own id (its children, SDL's, end with it); 0 in the program. */
std::atomic<pid_t> s_boxProcess(0);

/** The box's process's exit status when SDL could not show the box (and when it ended before). */
const int BOX_NOT_SHOWN = 1;
/** The box's process's exit status for an answer: this plus one plus the pressed button's index (-1: none). */
const int BOX_ANSWERED = 100;

/** Closes the box, if one shows: its process ends. Async-signal-safe. */
void closeBox()
{
	const char byte = 0;
	(void)!::send(s_target, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

/**
 * In the box's process, first: it ends with the program, however the
 * program ends, and a byte on its end of the pair ends it. System calls
 * only (the program's other threads, and their locks, did not come along).
 */
void boxProcessStarts()
{
	::prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (::getppid() != s_program.load())
		::_exit(BOX_NOT_SHOWN); // the program ended before the line above
	const int flags = ::fcntl(s_boxEnd, F_GETFL);
	if (flags < 0 || ::fcntl(s_boxEnd, F_SETOWN, ::getpid()) != 0 || ::fcntl(s_boxEnd, F_SETSIG, SIGKILL) != 0 ||
		::fcntl(s_boxEnd, F_SETFL, flags | O_ASYNC) != 0)
		::_exit(BOX_NOT_SHOWN); // it could not be closed: no box
	::close(s_target);
	// A byte sent before the line above raised no signal: it is here.
	pollfd sent = {s_boxEnd, POLLIN, 0};
	if (::poll(&sent, 1, 0) != 0 || s_signal.load() != 0)
		::_exit(BOX_NOT_SHOWN);
	s_boxProcess.store(::getpid());
}

/**
 * In the box's process: every descriptor that it inherited, but standard
 * input, output and error and its end of the pair, points to /dev/null.
 * False when that cannot be done.
 */
bool leaveTheProgramsDescriptors()
{
	const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
	if (nowhere < 0)
		return false;
	DIR* folder = ::opendir("/proc/self/fd");
	if (!folder)
	{
		::close(nowhere);
		return false;
	}
	const int own = ::dirfd(folder);
	bool done = true;
	while (const dirent* entry = ::readdir(folder))
	{
		char* end = nullptr;
		const long fd = std::strtol(entry->d_name, &end, 10);
		if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == own || fd == nowhere ||
			fd == s_boxEnd)
			continue;
		done = ::dup2(nowhere, int(fd)) >= 0 && done;
	}
	::closedir(folder);
	::close(nowhere);
	return done;
}

/** In a child of the box's process (SDL's): it ends with the box's process. */
void boxChildStarts()
{
	const pid_t box = s_boxProcess.load();
	if (box == 0)
		return; // a child of the program
	::prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (::getppid() != box)
		::_exit(BOX_NOT_SHOWN); // the box's process ended before the line above
}

/** A termination signal while a box is asked for: closes it; the signal's own handling follows the box. */
void onTerminateDuringBox(int signal)
{
	const int savedErrno = errno;
	if (::getpid() != s_program.load())
		::_exit(1); // the box's process itself (a signal to the process group)
	int none = 0;
	s_signal.compare_exchange_strong(none, signal);
	closeBox();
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
		static bool forkHandled = false;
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
		if (!forkHandled && s_target >= 0)
			forkHandled = ::pthread_atfork(nullptr, nullptr, &boxChildStarts) == 0;
		int pair[2];
		if (!forkHandled || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
			return;
		// The program's end takes the target's place (which stays a socket
		// while the box is asked for); the box's end stays for its process.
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
		s_program.store(::getpid());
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
		if (const int signal = s_signal.load())
			::raise(signal);
	}

	/** The box can be closed by a termination signal: it may show. */
	bool ready() const {return m_ready;}

	/** A termination signal came while the box was asked for, or the program was asked to end before. */
	bool ended() const
	{
		bool (*endAsked)() = s_endAsked.load();
		return (m_ready && s_signal.load() != 0) || (endAsked && endAsked());
	}

private:
	bool m_ready;
	bool m_installed[TERMINATION_SIGNAL_COUNT];
	struct sigaction m_previous[TERMINATION_SIGNAL_COUNT];

	/** The target becomes inert again (the program's end goes with it), then the box's end goes. */
	static void release()
	{
		::dup3(s_inert, s_target, O_CLOEXEC);
		::close(s_boxEnd);
		s_boxEnd = -1;
	}
};

/**
 * Shows the box in the box's process and waits for it (a termination
 * signal's handler ends it): true with the pressed button's index (-1 for
 * none) when it showed and was answered, false when it could not show
 * (also where the program cannot fork) or was closed by a signal.
 */
bool showInItsOwnProcess(const SDL_MessageBoxData& data, int* pressed)
{
	const pid_t box = ::fork();
	if (box < 0)
		return false;
	if (box == 0)
	{
		boxProcessStarts();
		if (!leaveTheProgramsDescriptors())
			::_exit(BOX_NOT_SHOWN);
		int answer = -1;
		if (SDL_ShowMessageBox(&data, &answer) < 0 || answer < -1 || answer > 254 - BOX_ANSWERED)
			::_exit(BOX_NOT_SHOWN);
		::_exit(BOX_ANSWERED + 1 + answer);
	}
	int status = 0;
	while (::waitpid(box, &status, 0) < 0)
		if (errno != EINTR)
			return false;
	if (!WIFEXITED(status) || WEXITSTATUS(status) < BOX_ANSWERED)
		return false;
	*pressed = WEXITSTATUS(status) - BOX_ANSWERED - 1;
	return true;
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
	if (type < 0 || type >= int(sizeof(TYPES) / sizeof(TYPES[0])))
		return;
	for (int i = 0; i < TYPES[type].count; ++i)
	{
		names->add(TYPES[type].buttons[i].name);
		results->add(TYPES[type].buttons[i].result);
	}
}

int AlertBoxImpl::show( const lang::String& title, const lang::String& text, int type )
{
	Request request;
	request.title = title;
	request.text = text;
	request.defaultButton = 0;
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
	std::vector<SDL_MessageBoxButtonData> buttons;
	for (int i = 0; i < request.buttons.size(); ++i)
	{
		SDL_MessageBoxButtonData button = {};
		button.flags = i == request.defaultButton ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
		button.buttonid = i;
		button.text = request.buttons[i].c_str();
		buttons.push_back(button);
	}
	if (buttons.empty())
	{
		// The system's default button; any answer is the first result.
		SDL_MessageBoxButtonData button = {};
		button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
		button.buttonid = 0;
		button.text = SYSTEM_DEFAULT_BUTTON;
		buttons.push_back(button);
	}

	// Title and message: the box's caption and its text.
	SDL_MessageBoxData data = {};
	data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
	data.window = nullptr;
	data.title = request.title.c_str();
	data.message = request.text.c_str();
	data.numbuttons = int(buttons.size());
	data.buttons = buttons.data();
	data.colorScheme = nullptr;

	int pressed = -1;
	bool shown = false;
	if (s_attended.load())
	{
		TerminationDuringBox termination;
		if (termination.ended())
			return -1; // not shown for a termination signal: its handling follows
		if (termination.ready())
			shown = showInItsOwnProcess(data, &pressed);
		if (termination.ended())
			return -1; // closed by a termination signal: its handling follows
	}
	if (!shown)
	{
		// No display to show it on, nobody to answer, or no box that a
		// termination signal could close: the message must not be lost,
		// and the caller's log has it when the caller says so.
		if (!request.loggedByCaller)
		{
			std::fprintf(stderr, "%s\n%s\n", request.title.c_str(), request.text.c_str());
			std::fflush(stderr);
		}
		return -1;
	}
	return pressed;
}

} // pf

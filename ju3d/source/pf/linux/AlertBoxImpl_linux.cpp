#include <pf/common/AlertBoxImpl.h>

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>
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

/**
 * SDL shows its box in a child process of its own and waits for it: the
 * box's process, as the handler of SIGTERM sees it. In memory shared with
 * that child, which writes its id there as it starts.
 */
struct BoxProcess
{
	std::atomic<pid_t> pid;
	/** SIGTERM came while the box was asked for. */
	std::atomic<bool> ended;
};

BoxProcess* s_box = nullptr;
/** The program's own process id while a box shows (the child's handler tells them apart). */
std::atomic<pid_t> s_program(0);
/** The thread that asks for a box: its fork is the box's. */
thread_local bool t_askingForBox = false;

/** In every child forked while the program runs; only the box's acts. */
void boxProcessStarts()
{
	if (!t_askingForBox || !s_box)
		return;
	s_box->pid.store(::getpid());
	// SIGTERM came before its handler could know the process: end at once.
	if (s_box->ended.load())
		::_exit(1);
}

/** SIGTERM while a box shows: ends the box's process; the signal's own handling follows the box. */
void onTerminateDuringBox(int)
{
	const int savedErrno = errno;
	if (::getpid() != s_program.load())
		::_exit(1); // the box's process itself (a signal to the process group)
	s_box->ended.store(true);
	const pid_t box = s_box->pid.load();
	if (box > 0)
		::kill(box, SIGKILL);
	errno = savedErrno;
}

/**
 * SIGTERM's handling while the box shows (main thread, one box at a time):
 * the box closes; once it has, the signal goes to the handling it had.
 */
class TerminationDuringBox
{
public:
	TerminationDuringBox() : m_installed(false)
	{
		static std::once_flag once;
		std::call_once(once, []
		{
			void* shared = ::mmap(nullptr, sizeof(BoxProcess), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
				-1, 0);
			if (shared == MAP_FAILED)
				return;
			s_box = new (shared) BoxProcess();
			::pthread_atfork(nullptr, nullptr, &boxProcessStarts);
		});
		if (!s_box)
			return;
		s_box->pid.store(0);
		s_box->ended.store(false);
		s_program.store(::getpid());
		struct sigaction action;
		std::memset(&action, 0, sizeof(action));
		action.sa_handler = &onTerminateDuringBox;
		sigemptyset(&action.sa_mask);
		m_installed = ::sigaction(SIGTERM, &action, &m_previous) == 0;
		t_askingForBox = m_installed;
	}

	~TerminationDuringBox()
	{
		if (!m_installed)
			return;
		t_askingForBox = false;
		// The box's process is gone (SDL waited for it): its id is no one's.
		s_box->pid.store(0);
		::sigaction(SIGTERM, &m_previous, nullptr);
		if (s_box->ended.load())
			::raise(SIGTERM);
	}

	/** SIGTERM came while the box showed. */
	bool ended() const {return m_installed && s_box->ended.load();}

private:
	bool m_installed;
	struct sigaction m_previous;
};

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
		shown = SDL_ShowMessageBox(&data, &pressed) >= 0;
		if (termination.ended())
			return -1; // closed by SIGTERM: its handling follows
	}
	if (!shown)
	{
		// No display to show it on, or nobody to answer: the message must
		// not be lost, and the caller's log has it when the caller says so.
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

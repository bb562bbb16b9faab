#include <platform/linux/SdlDriverGuard.h>

#include <platform/linux/SdlX11Connection.h>

#include <atomic>
#include <cerrno>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{

namespace
{

/** A guard lives (it may be one that does nothing while its actions are not yet in place). */
std::atomic<bool> s_taken(false);
/** The guard whose actions are in place; null when none is. */
std::atomic<const SdlDriverGuard*> s_active(nullptr);
/** Handlers that read the active guard: it waits for them before it goes. */
std::atomic<int> s_reading(0);

long threadId()
{
	return ::syscall(SYS_gettid);
}

/** Whether the server closed the connection of fd (async-signal-safe). */
bool connectionClosed(int fd)
{
	pollfd p = {fd, POLLIN, 0};
	if (::poll(&p, 1, 0) != 1)
		return false;
	if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
		return true;
	char byte;
	return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace

SdlDriverGuard::SdlDriverGuard(int fd) :
	m_active(false),
	m_fd(fd),
	m_thread(threadId()),
	m_previousSegv(),
	m_previousBus()
{
	if (s_taken.exchange(true))
		return; // the outer guard keeps the actions it replaced
	m_active = true;
	::sigaction(SIGSEGV, nullptr, &m_previousSegv);
	::sigaction(SIGBUS, nullptr, &m_previousBus);
	s_active = this;
	struct sigaction action = {};
	action.sa_sigaction = &onFault;
	action.sa_flags = SA_SIGINFO | SA_ONSTACK;
	sigemptyset(&action.sa_mask);
	::sigaction(SIGSEGV, &action, nullptr);
	::sigaction(SIGBUS, &action, nullptr);
}

SdlDriverGuard::~SdlDriverGuard()
{
	if (!m_active)
		return;
	::sigaction(SIGSEGV, &m_previousSegv, nullptr);
	::sigaction(SIGBUS, &m_previousBus, nullptr);
	s_active = nullptr;
	// A handler of another thread may still read this guard's actions.
	while (s_reading.load() != 0)
		::sched_yield();
	s_taken = false;
}

/**
 * A fault while a guard lives: the guarded thread's, once the connection
 * broke, ends the process as the loss does. Anything else goes to the
 * action before the guard: the instruction faults again on return (a
 * signal sent by another process is raised again).
 */
void SdlDriverGuard::onFault(int signal, siginfo_t* info, void*)
{
	const int savedErrno = errno;
	++s_reading;
	if (const SdlDriverGuard* guard = s_active.load())
	{
		if (threadId() == guard->m_thread && connectionClosed(guard->m_fd))
			::_exit(SdlX11Connection::LOST_STATUS);
		::sigaction(signal, signal == SIGBUS ? &guard->m_previousBus : &guard->m_previousSegv, nullptr);
	}
	// Without a guard its actions are back already.
	--s_reading;
	if (info->si_code <= 0)
		::raise(signal);
	errno = savedErrno;
}

} // platform

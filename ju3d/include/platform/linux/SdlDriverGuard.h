#ifndef PLATFORM_LINUX_SDLDRIVERGUARD_H
#define PLATFORM_LINUX_SDLDRIVERGUARD_H

#include <signal.h>

namespace platform
{

/**
 * The fault actions of a driver call on the X server's connection (see
 * SdlX11Connection::driverCall) while the object lives: a fault of the
 * thread that made the guard, once the server closed the connection, ends
 * the process with SdlX11Connection::LOST_STATUS (the driver read a reply
 * that the broken connection did not give). Any other fault goes to the
 * action that the guard replaced: one of that thread while the connection
 * is open, and any fault of another thread, which a broken connection does
 * not explain. One guard at a time: a guard made while another lives (a
 * nested call, or one of another thread) does nothing.
 */
class SdlDriverGuard
{
public:
	/** Guards the calling thread's driver calls on the connection of fd. */
	explicit SdlDriverGuard(int fd);
	/** Gives the actions that it replaced back. */
	~SdlDriverGuard();

private:
	/** Whether this guard replaced the actions (false for one made while another lived). */
	bool m_active;
	/** The connection's descriptor. */
	int m_fd;
	/** The guarded thread (its kernel id). */
	long m_thread;
	struct sigaction m_previousSegv;
	struct sigaction m_previousBus;

	static void onFault(int signal, siginfo_t* info, void*);

	SdlDriverGuard(const SdlDriverGuard&) = delete;
	SdlDriverGuard& operator=(const SdlDriverGuard&) = delete;
};

} // platform

#endif

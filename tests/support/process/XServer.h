#ifndef TESTS_SUPPORT_PROCESS_XSERVER_H
#define TESTS_SUPPORT_PROCESS_XSERVER_H

// A virtual X server that a test starts and stops, to run a program on a
// display that can go while the program uses it, or under a real window
// manager (Debian's openbox, a test dependency).
#include "support/process/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace testprocess
{

/**
 * An X server of the test's own: Xvfb on the first free display, stopped
 * (SIGTERM) when the object goes. Its screen is 1280x1024 at 24 bits, or
 * the given one (Xvfb's WxHxD).
 */
class XServer
{
public:
	explicit XServer( const std::string& screen = "1280x1024x24" )
	{
		int pipeFds[2];
		if (::pipe2(pipeFds, O_CLOEXEC) != 0)
			return;
		ChildProcess::Start start;
		start.program = "Xvfb";
		// Xvfb writes its display number to the descriptor handed on.
		start.arguments = {"-displayfd", std::to_string(pipeFds[1]), "-nolisten", "tcp", "-screen", "0", screen};
		start.handedOn = {pipeFds[1]};
		// The server's own messages (displays it found taken while it looked
		// for a free one, its shutdown) are not the program's under test.
		start.output = ChildProcess::DISCARDED;
		m_server.reset( new ChildProcess(start) );
		::close( pipeFds[1] );
		std::string number;
		const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (m_server->started() && std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos)
		{
			pollfd p = {pipeFds[0], POLLIN, 0};
			if (::poll(&p, 1, 100) <= 0)
				continue;
			char buffer[16];
			const ssize_t n = ::read( pipeFds[0], buffer, sizeof(buffer) );
			if (n <= 0)
				break;
			number.append( buffer, static_cast<size_t>(n) );
		}
		::close( pipeFds[0] );
		if (number.find('\n') != std::string::npos)
			m_display = ":" + number.substr( 0, number.find('\n') );
	}

	~XServer()
	{
		// The window manager first, then the server; each is killed when it does not end in time.
		if (m_manager)
			m_manager->end( SIGTERM, END_GRACE );
		if (m_server)
			m_server->end( SIGTERM, END_GRACE );
	}

	/** The display's name (":N"); empty when the server did not start. */
	const std::string&	display() const	{return m_display;}

	/** Sends the signal to the server while it runs. */
	void signal( int number )
	{
		if (m_server)
			m_server->signal( number );
	}

	/**
	 * Starts a window manager (openbox, as the system sets it up) on the
	 * server, ended before the server; false when it could not start. It
	 * manages the screen once it has started, which is the caller's to wait
	 * for: not as soon as it announces itself on the root window
	 * (_NET_SUPPORTING_WM_CHECK), which openbox does early in its start, but
	 * once it has mapped a window that asked to be shown (see
	 * sdltest::ManagedDisplay).
	 */
	bool startWindowManager()
	{
		if (m_display.empty() || m_manager)
			return false;
		ChildProcess::Start start;
		start.program = "openbox";
		start.arguments = {"--sm-disable"};
		start.variables = {"DISPLAY=" + m_display};
		start.output = ChildProcess::DISCARDED;
		m_manager.reset( new ChildProcess(start) );
		return m_manager->started();
	}

private:
	/** How long the server and the window manager may take to end after SIGTERM. */
	static constexpr std::chrono::seconds	END_GRACE{60};

	std::unique_ptr<ChildProcess>	m_server;
	std::unique_ptr<ChildProcess>	m_manager;
	std::string						m_display;

	XServer( const XServer& ) = delete;
	XServer& operator=( const XServer& ) = delete;
};

} // testprocess

#endif

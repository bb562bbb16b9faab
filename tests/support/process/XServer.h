#ifndef TESTS_SUPPORT_PROCESS_XSERVER_H
#define TESTS_SUPPORT_PROCESS_XSERVER_H

// A virtual X server that a test starts and stops, to run a program on a
// display that can go while the program uses it, or under a real window
// manager (Debian's openbox, a test dependency).
#include "support/process/ChildEnvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
		const std::string fd = std::to_string( pipeFds[1] );
		m_pid = ::fork();
		if (m_pid == 0)
		{
			::fcntl( pipeFds[1], F_SETFD, 0 ); // Xvfb writes its display number there
			// The server's own messages (displays it found taken while it looked
			// for a free one, its shutdown) are not the program's under test.
			const int null = ::open( "/dev/null", O_WRONLY | O_CLOEXEC );
			if (null >= 0)
			{
				::dup2( null, 1 );
				::dup2( null, 2 );
			}
			::execlp( "Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
				"-screen", "0", screen.c_str(), static_cast<char*>(nullptr) );
			::_exit( 127 );
		}
		::close( pipeFds[1] );
		std::string number;
		const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (m_pid > 0 && std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos)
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
		if (m_managerPid > 0)
		{
			::kill( m_managerPid, SIGTERM );
			int status;
			::waitpid( m_managerPid, &status, 0 );
		}
		if (m_pid > 0)
		{
			::kill( m_pid, SIGTERM );
			int status;
			::waitpid( m_pid, &status, 0 );
		}
	}

	/** The display's name (":N"); empty when the server did not start. */
	const std::string&	display() const	{return m_display;}

	/** Sends the signal to the server while it runs. */
	void signal( int number )
	{
		if (m_pid > 0)
			::kill( m_pid, number );
	}

	/**
	 * Starts a window manager (openbox, as the system sets it up) on the
	 * server, ended before the server; false when it could not start. It
	 * manages the screen once it announces itself on the root window
	 * (_NET_SUPPORTING_WM_CHECK), which is the caller's to wait for.
	 */
	bool startWindowManager()
	{
		if (m_display.empty() || m_managerPid > 0)
			return false;
		ChildEnvironment environment( {"DISPLAY=" + m_display} );
		char program[] = "openbox";
		char noSession[] = "--sm-disable";
		char* argv[] = {program, noSession, nullptr};
		m_managerPid = ::fork();
		if (m_managerPid == 0)
		{
			const int null = ::open( "/dev/null", O_WRONLY | O_CLOEXEC );
			if (null >= 0)
			{
				::dup2( null, 1 );
				::dup2( null, 2 );
			}
			::execvpe( program, argv, environment.envp() );
			::_exit( 127 );
		}
		return m_managerPid > 0;
	}

private:
	pid_t		m_pid = -1;
	pid_t		m_managerPid = -1;
	std::string	m_display;

	XServer( const XServer& ) = delete;
	XServer& operator=( const XServer& ) = delete;
};

} // testprocess

#endif

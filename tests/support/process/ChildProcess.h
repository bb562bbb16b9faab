#ifndef TESTS_SUPPORT_PROCESS_CHILDPROCESS_H
#define TESTS_SUPPORT_PROCESS_CHILDPROCESS_H

// A program that a test or a benchmark starts as a child process: the one
// way they start a program. It starts as from a terminal, whatever the
// test's own process inherited: every signal at its default action and none
// blocked (a runner started in the background ignores SIGINT and SIGHUP),
// and no descriptor but standard input, output and error and those that the
// caller hands on (a test runner hands its tests descriptors of its own).
#include "support/process/ChildEnvironment.h"
#include "support/process/OpenDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testprocess
{

/**
 * Every signal at its default action and none blocked, as a program started
 * from a terminal has them. System calls only, so a child may call it
 * between fork and exec. False when the mask could not be set.
 */
inline bool defaultSignalActions()
{
	for (int signal = 1; signal < NSIG; ++signal)
		if (signal != SIGKILL && signal != SIGSTOP)
			::signal( signal, SIG_DFL );
	sigset_t none;
	sigemptyset( &none );
	return ::sigprocmask( SIG_SETMASK, &none, nullptr ) == 0;
}

/**
 * A program run as a child process while the object lives; one still
 * running when the object goes is killed (SIGKILL) and waited for.
 * Where the program could not be started, failure() says why, with the
 * system's reason. The child is named by a descriptor (pidfd) where the
 * system has them: its signals and waits reach it and no process that took
 * its id after another waiter of the test's process reaped it. A child that
 * another waiter reaped counts as ended, its status unknown.
 */
class ChildProcess
{
public:
	/** For Start's input and output: the test's own descriptor. */
	static constexpr int INHERITED = -1;
	/** For Start's input and output: /dev/null. */
	static constexpr int DISCARDED = -2;
	/** For Start's errors: where the output goes. */
	static constexpr int AS_OUTPUT = -3;
	/** The exit status of a child whose step before the program (Start::inChild, the working folder) failed. */
	static constexpr int NOT_PREPARED = 125;

	/** How the program starts. */
	struct Start
	{
		/** A path, or a name without a slash looked up in PATH. */
		std::string					program;
		/** Its arguments after its name. */
		std::vector<std::string>	arguments;
		/** Variables (NAME=value) set over the test's environment. */
		std::vector<std::string>	variables;
		/** The descriptor that becomes its standard input. */
		int							input = INHERITED;
		/** The descriptor that becomes its standard output. */
		int							output = INHERITED;
		/** The descriptor that becomes its standard error. */
		int							errors = AS_OUTPUT;
		/** Its working folder; "" the test's own. */
		std::string					folder;
		/** Descriptors above standard error that it gets, under their numbers. */
		std::vector<int>			handedOn;
		/**
		 * A step of the child before the program, after its descriptors and
		 * signals are set (system calls only: switching to another user,
		 * entering a namespace, a limit); false ends the child with
		 * NOT_PREPARED.
		 */
		std::function<bool()>		inChild;
	};

	explicit ChildProcess( const Start& start )
	{
		ChildEnvironment environment( start.variables );
		std::vector<std::string> words = {start.program};
		words.insert( words.end(), start.arguments.begin(), start.arguments.end() );
		std::vector<char*> argv;
		for (std::string& w : words)
			argv.push_back( &w[0] );
		argv.push_back( nullptr );
		const bool searched = start.program.find('/') == std::string::npos;

		int null = -1;
		if (start.input == DISCARDED || start.output == DISCARDED || start.errors == DISCARDED)
		{
			null = ::open( "/dev/null", O_RDWR | O_CLOEXEC );
			if (null < 0)
			{
				m_failure = systemFailure( "opening /dev/null", errno );
				return;
			}
		}
		const int input = start.input == DISCARDED ? null : start.input;
		const int output = start.output == DISCARDED ? null : start.output;
		const int errors = start.errors == AS_OUTPUT ? output : start.errors == DISCARDED ? null : start.errors;

		// What failed in the child before the program ran, with errno, comes
		// through report; the exec closes it (unless a step closed it first).
		int report[2];
		if (::pipe2(report, O_CLOEXEC) != 0)
		{
			m_failure = systemFailure( "making the pipe for the child's failures", errno );
			if (null >= 0)
				::close( null );
			return;
		}
		std::vector<int> kept = start.handedOn;
		kept.push_back( report[1] );
		std::sort( kept.begin(), kept.end() );

		m_pid = ::fork();
		if (m_pid == 0)
		{
			// Which step failed (0 the step before the program, 1 the exec, 2 the
			// working folder), and errno.
			const auto tell = [&report] (int step)
			{
				const int failed[2] = {step, errno};
				const ssize_t written = ::write( report[1], failed, sizeof(failed) );
				(void)written;
			};
			// Each source first above the standard numbers, so that none of
			// them (one of 0 to 2 itself) is overwritten before it is copied.
			const int sources[3] = {input, output, errors};
			int above[3];
			for (int fd = 0; fd < 3; ++fd)
				above[fd] = sources[fd] >= 0 ? ::fcntl( sources[fd], F_DUPFD_CLOEXEC, 3 ) : -1;
			for (int fd = 0; fd < 3; ++fd)
				if (sources[fd] >= 0)
					::dup2( above[fd] >= 0 ? above[fd] : sources[fd], fd );
			for (int fd : start.handedOn)
				::fcntl( fd, F_SETFD, 0 );
			closeDescriptorsBut( kept.data(), kept.size() );
			if (!start.folder.empty() && ::chdir(start.folder.c_str()) != 0)
			{
				tell( 2 );
				::_exit( NOT_PREPARED );
			}
			if (!defaultSignalActions() || (start.inChild && !start.inChild()))
			{
				tell( 0 );
				::_exit( NOT_PREPARED );
			}
			if (searched)
				::execvpe( argv[0], argv.data(), environment.envp() );
			else
				::execve( argv[0], argv.data(), environment.envp() );
			tell( 1 );
			::_exit( 127 );
		}
		const int forkError = errno;
		::close( report[1] );
		if (null >= 0)
			::close( null );
		if (m_pid < 0)
		{
			m_failureError = forkError;
			m_failure = systemFailure( "forking the child", forkError );
			::close( report[0] );
			return;
		}
		// Before anything of the test's could reap it: the child is this one.
		m_pidfd = int( ::syscall(SYS_pidfd_open, m_pid, 0) ); // close-on-exec
		int failed[2];
		ssize_t n;
		while ((n = ::read(report[0], failed, sizeof(failed))) < 0 && errno == EINTR)
			;
		::close( report[0] );
		if (n == static_cast<ssize_t>(sizeof(failed)))
		{
			m_stepFailed = failed[0] != 1;
			m_failureError = failed[1];
			m_failure = failed[0] == 0 ? systemFailure( "the child's step before the program", failed[1] ) :
				failed[0] == 2 ? systemFailure( "changing the child's working folder to " + start.folder, failed[1] ) :
				systemFailure( "running " + start.program, failed[1] );
		}
	}

	~ChildProcess()
	{
		if (m_pid > 0 && !m_exited)
		{
			signal( SIGKILL );
			wait();
		}
		if (m_pidfd >= 0)
			::close( m_pidfd );
	}

	/** Whether the child process began (its program may still have failed to run: failure()). */
	bool started() const	{return m_pid > 0;}

	/** Why the program did not run, with the system's reason; "" when it ran (or a step closed the report). */
	const std::string& failure() const	{return m_failure;}

	/** The system's error number of failure() (0 when the program ran). */
	int failureError() const	{return m_failureError;}

	/** Whether failure() is a step's before the program (Start::inChild, the working folder), not the program's start. */
	bool stepFailed() const		{return m_stepFailed;}

	/** The child's process id (while it has not been waited for); -1 without one. */
	pid_t pid() const		{return m_pid;}

	/** Sends the signal to the child while it runs (not to a process that took its id). */
	void signal( int number )
	{
		if (m_pid <= 0 || m_exited)
			return;
		if (m_pidfd >= 0)
		{
			::syscall( SYS_pidfd_send_signal, m_pidfd, number, nullptr, 0 );
			return;
		}
		// Without a descriptor: only while the id is still the child's, not reaped by another waiter.
		siginfo_t info = {};
		if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
		{
			m_exited = true;
			m_status = -1;
			return;
		}
		::kill( m_pid, number );
	}

	/** True once the child ended; status() is then its wait status. Does not wait. */
	bool exited()
	{
		if (!m_exited && m_pid > 0)
			reap( WNOHANG );
		return m_exited;
	}

	/** Waits until the child ended or until; true when it ended. */
	bool endsBy( std::chrono::steady_clock::time_point until )
	{
		while (!exited())
		{
			if (m_pid <= 0 || std::chrono::steady_clock::now() > until)
				return false;
			std::this_thread::sleep_for( std::chrono::milliseconds(10) );
		}
		return true;
	}

	/**
	 * Waits for the child's end, however long it takes; its wait status (-1
	 * without a child, or where another waiter reaped it).
	 */
	int wait()
	{
		if (m_pid <= 0)
			return -1;
		while (!m_exited)
			reap( 0 );
		return m_status;
	}

	/**
	 * Sends the child the signal and waits up to grace for its end; one
	 * still running then is killed (SIGKILL). Returns its wait status.
	 */
	int end( int number, std::chrono::milliseconds grace )
	{
		signal( number );
		if (!endsBy(std::chrono::steady_clock::now() + grace))
		{
			signal( SIGKILL );
			wait();
		}
		return m_status;
	}

	/** The wait status once exited() (0 before; -1 where another waiter reaped the child). */
	int status() const	{return m_status;}

	/**
	 * How the child ended, for messages: "exit status N", "killed by signal
	 * N", "reaped by another waiter" or "running".
	 */
	std::string ending() const
	{
		if (!m_exited)
			return "running";
		if (m_status == -1)
			return "reaped by another waiter";
		if (WIFSIGNALED(m_status))
			return "killed by signal " + std::to_string( WTERMSIG(m_status) );
		return "exit status " + std::to_string( WEXITSTATUS(m_status) );
	}

private:
	static std::string systemFailure( const std::string& what, int err )
	{
		return what + ": " + std::strerror( err );
	}

	/**
	 * Waits for the child's end (options: WNOHANG or 0): once it ended, or
	 * another waiter reaped it, marks it ended with its status (-1 then).
	 */
	void reap( int options )
	{
		siginfo_t info = {};
		// Through the descriptor: no other process that took the child's id.
		const int waited = m_pidfd >= 0 ? ::waitid( P_PIDFD, id_t(m_pidfd), &info, WEXITED | options ) :
			::waitid( P_PID, id_t(m_pid), &info, WEXITED | options );
		if (waited != 0)
		{
			if (errno == ECHILD)
			{
				m_exited = true;
				m_status = -1;
			}
			else if (errno == EINVAL && m_pidfd >= 0)
			{
				// A kernel that names processes by descriptors but does not wait through them (5.3).
				::close( m_pidfd );
				m_pidfd = -1;
			}
			return;
		}
		if (info.si_pid == 0)
			return; // still running
		m_exited = true;
		m_status = info.si_code == CLD_EXITED ? (info.si_status & 0xff) << 8 :
			(info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
	}

	pid_t		m_pid = -1;
	int			m_pidfd = -1;
	bool		m_exited = false;
	int			m_status = 0;
	std::string	m_failure;
	int			m_failureError = 0;
	bool		m_stepFailed = false;

	ChildProcess( const ChildProcess& ) = delete;
	ChildProcess& operator=( const ChildProcess& ) = delete;
};

/** All that can be read from descriptor fd until its writers are gone (a child's output pipe). */
inline std::string readAll( int fd )
{
	std::string text;
	char buffer[4096];
	ssize_t n;
	while ((n = ::read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
		if (n > 0)
			text.append( buffer, size_t(n) );
	return text;
}

/**
 * Kills (SIGKILL) every child process of the test's process, of any of its
 * threads, however it was started (a program that the code under test
 * started and waits for), or with a name only those whose process name
 * (/proc's comm: the program's file name, at most 15 bytes) is name; the
 * number killed. Not reaped: their starter waits for them.
 */
inline int killChildren( const std::string& name = "" )
{
	int killed = 0;
	DIR* tasks = ::opendir( "/proc/self/task" );
	if (!tasks)
		return killed;
	while (const dirent* task = ::readdir(tasks))
	{
		std::ifstream children( std::string("/proc/self/task/") + task->d_name + "/children" );
		pid_t child;
		while (children >> child)
		{
			std::ifstream comm( "/proc/" + std::to_string(child) + "/comm" );
			std::string named;
			if (!name.empty() && !(std::getline(comm, named) && named == name))
				continue;
			if (::kill( child, SIGKILL ) == 0)
				++killed;
		}
	}
	::closedir( tasks );
	return killed;
}

/**
 * Runs program with arguments (no shell), its messages dropped, and waits
 * for its end: its exit status, or -1 when it did not run or was killed.
 */
inline int exitStatusOf( const std::string& program, const std::vector<std::string>& arguments )
{
	ChildProcess::Start start;
	start.program = program;
	start.arguments = arguments;
	start.errors = ChildProcess::DISCARDED;
	ChildProcess child( start );
	const int status = child.wait();
	return child.started() && child.failure().empty() && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // testprocess

#endif

#ifndef TESTS_SUPPORT_PROCESS_CHILDCALL_H
#define TESTS_SUPPORT_PROCESS_CHILDCALL_H

// Running part of a test in a child process of its own, for what must not
// touch the test's process: limits and signals that end a process, and file
// access that mode bits hold for also when the tests run as root, here as
// the same user without the capabilities that pass over them (which the
// programs it starts do not get either; OrdinaryUser.h runs as another user).
#include <errno.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace testprocess
{

/**
 * Gives up the capabilities that pass over files' mode bits
 * (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) for this process and the programs
 * it runs: out of the bounding, effective, permitted and inheritable sets.
 * System calls only, so a child may call it between fork and exec. True
 * when the process and what it runs have neither afterwards (also when it
 * never had them).
 */
inline bool giveUpFileAccessOverride()
{
	const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
	__user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct data[2] = {};
	if (::syscall(SYS_capget, &header, data) != 0)
		return false;
	for (int cap : caps)
	{
		::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
		const unsigned bit = 1u << (cap % 32);
		data[cap / 32].effective &= ~bit;
		data[cap / 32].permitted &= ~bit;
		data[cap / 32].inheritable &= ~bit;
	}
	if (::syscall(SYS_capset, &header, data) != 0)
		return false;
	// A program that root runs gets the bounding set; anyone else gets nothing from it.
	for (int cap : caps)
		if (::geteuid() == 0 && ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) != 0)
			return false;
	return true;
}

/**
 * Runs call in a child process and returns the text it returned, or
 * "<killed by signal N>" / "<exit status N>" when the child ended another
 * way (status 3: call threw). The child ends right after call, without the test's exit handlers.
 * With a time limit (seconds, 0 for none), a child that has not ended by
 * then is killed: "<timed out>".
 */
inline std::string inChild( const std::function<std::string()>& call, int timeLimit = 0 )
{
	int out[2];
	if (::pipe(out) != 0)
		return "<no pipe>";
	const pid_t pid = ::fork();
	if (pid == 0)
	{
		::close(out[0]);
		std::string text;
		try
		{
			text = call();
		}
		catch (...)
		{
			::_exit(3);
		}
		size_t done = 0;
		while (done < text.size())
		{
			const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
			if (n <= 0)
				::_exit(2);
			done += static_cast<size_t>(n);
		}
		::_exit(0);
	}
	::close(out[1]);
	if (pid < 0)
	{
		::close(out[0]);
		return "<no child>";
	}
	std::string text;
	char buffer[4096];
	ssize_t n = 0;
	const auto until = std::chrono::steady_clock::now() + std::chrono::seconds( timeLimit );
	bool timedOut = false;
	for (;;)
	{
		if (timeLimit > 0)
		{
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
				until - std::chrono::steady_clock::now() ).count();
			pollfd readable = {out[0], POLLIN, 0};
			const int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
			if (ready < 0 && errno == EINTR)
				continue;
			if (ready == 0)
			{
				timedOut = true;
				::kill( pid, SIGKILL );
				break;
			}
		}
		if ((n = ::read(out[0], buffer, sizeof(buffer))) <= 0)
			break;
		text.append(buffer, static_cast<size_t>(n));
	}
	::close(out[0]);
	int status = 0;
	::waitpid(pid, &status, 0);
	if (timedOut)
		return "<timed out>";
	if (WIFSIGNALED(status))
		return "<killed by signal " + std::to_string(WTERMSIG(status)) + ">";
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return "<exit status " + std::to_string(WEXITSTATUS(status)) + ">";
	return text;
}

} // testprocess

#endif

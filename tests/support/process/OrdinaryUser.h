#ifndef TESTS_SUPPORT_PROCESS_ORDINARYUSER_H
#define TESTS_SUPPORT_PROCESS_ORDINARYUSER_H

// Running part of a test as a user whom file permissions bind: the tests
// run as root in CI, and root reads and writes whatever the modes say.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testprocess
{

/** A user without root's privileges: this process's own, or "nobody" when it runs as root. */
struct OrdinaryUser
{
	bool	found = false;
	uid_t	uid = 0;
	gid_t	gid = 0;

	OrdinaryUser()
	{
		if (::geteuid() != 0)
		{
			found = true;
			uid = ::geteuid();
			gid = ::getegid();
			return;
		}
		if (const passwd* nobody = ::getpwnam("nobody"))
		{
			found = nobody->pw_uid != 0;
			uid = nobody->pw_uid;
			gid = nobody->pw_gid;
		}
	}

	/**
	 * Runs body in a child process as this user (changing to it when the
	 * test runs as root) and returns the text body returned; "<...>" texts
	 * when the child could not become the user or did not end normally.
	 * The child ends with _exit: body must not rely on this process's
	 * other threads.
	 */
	std::string run( const std::function<std::string()>& body ) const
	{
		if (!found)
			return "<no ordinary user>";
		int fds[2];
		if (::pipe(fds) != 0)
			return "<no pipe>";
		const pid_t pid = ::fork();
		if (pid == 0)
		{
			::close( fds[0] );
			std::string text = "<could not become the user>";
			if (::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0))
			{
				try
				{
					text = body();
				}
				catch (...)
				{
					text = "<exception>";
				}
			}
			const char* p = text.data();
			size_t left = text.size();
			while (left > 0)
			{
				const ssize_t n = ::write( fds[1], p, left );
				if (n <= 0)
					break;
				p += n;
				left -= static_cast<size_t>(n);
			}
			::_exit( 0 );
		}
		::close( fds[1] );
		if (pid < 0)
		{
			::close( fds[0] );
			return "<no child>";
		}
		std::string text;
		char buffer[512];
		ssize_t n;
		while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0)
			text.append( buffer, static_cast<size_t>(n) );
		::close( fds[0] );
		int status = 0;
		::waitpid( pid, &status, 0 );
		return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "<child failed>";
	}
};

} // testprocess

#endif

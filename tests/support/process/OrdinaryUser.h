#ifndef TESTS_SUPPORT_PROCESS_ORDINARYUSER_H
#define TESTS_SUPPORT_PROCESS_ORDINARYUSER_H

// Running part of a test as a user whom file permissions bind: the tests
// run as root in CI, and root reads and writes whatever the modes say.
#include "support/process/ChildCall.h"

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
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
		const std::string text = inChild( [&]
		{
			if (::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0))
			{
				try
				{
					return body();
				}
				catch (...)
				{
					return std::string( "<exception>" );
				}
			}
			return std::string( "<could not become the user>" );
		} );
		return text.rfind("<killed by signal ", 0) == 0 || text.rfind("<exit status ", 0) == 0 ? "<child failed>" : text;
	}
};

} // testprocess

#endif

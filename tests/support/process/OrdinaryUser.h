#ifndef TESTS_SUPPORT_PROCESS_ORDINARYUSER_H
#define TESTS_SUPPORT_PROCESS_ORDINARYUSER_H

// Running part of a test as a user whom file permissions bind: the tests
// run as root in CI, and root reads and writes whatever the modes say.
#include "support/process/ChildCall.h"

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
	 * A user of its own for a process limit (RLIMIT_NPROC counts every
	 * process of the user): an id that no account names and no process
	 * runs as. Found only when this process runs as root (another user
	 * cannot become it).
	 */
	static OrdinaryUser ofItsOwn()
	{
		OrdinaryUser user;
		user.found = false;
		if (::geteuid() != 0)
			return user;
		const uid_t first = 61000, count = 1000;
		for (uid_t i = 0; i < count && !user.found; ++i)
		{
			const uid_t id = first + (static_cast<uid_t>(::getpid()) + i) % count;
			if (::getpwuid(id) || ::getgrgid(id) || runsAProcess(id))
				continue;
			user.found = true;
			user.uid = id;
			user.gid = id;
		}
		return user;
	}

	/**
	 * Makes the calling process this user (when it runs as root) with no
	 * supplementary groups. System calls only, so a child may call it
	 * between fork and exec. False when it could not.
	 */
	bool become() const
	{
		return found && (::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 &&
			::setuid(uid) == 0));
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
			if (become())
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

	/** Whether a process of this user runs (one left behind by a run as the user, say). */
	bool runsAProcess() const	{return found && runsAProcess( uid );}

private:
	/** Whether a process runs with the real user id (/proc/<pid>/status). */
	static bool runsAProcess( uid_t id )
	{
		std::error_code error;
		for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/proc", error))
		{
			std::ifstream status( e.path() / "status" );
			std::string line;
			while (std::getline(status, line))
			{
				if (line.compare(0, 4, "Uid:") != 0)
					continue;
				if (std::strtoul(line.c_str() + 4, nullptr, 10) == id)
					return true;
				break;
			}
		}
		return false;
	}
};

} // testprocess

#endif

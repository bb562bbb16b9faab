#include <pf/linux/ChildProgram.h>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace pf
{

namespace
{

/** What a standard descriptor was when the process started. */
struct StartedWith
{
	bool	open;
	dev_t	device;
	ino_t	inode;
};

const int STANDARD_COUNT = 3;

StartedWith s_started[STANDARD_COUNT];
/** Set by the first call, which then notes. */
std::atomic<bool> s_noting(false);
/** The notes are there. */
std::atomic<bool> s_noted(false);

// This library notes them as it loads, where the program did not before.
const bool s_notedAtLoad = (ChildProgram::noteStandardDescriptors(), true);

/** Whether descriptor fd is the file that it was when the process started. */
bool asStarted( int fd )
{
	if (!s_noted.load(std::memory_order_acquire) || !s_started[fd].open)
		return false;
	struct stat now;
	return ::fstat(fd, &now) == 0 && now.st_dev == s_started[fd].device && now.st_ino == s_started[fd].inode;
}

} // namespace

void ChildProgram::noteStandardDescriptors()
{
	bool first = false;
	if (!s_noting.compare_exchange_strong(first, true))
		return;
	for (int fd = 0; fd < STANDARD_COUNT; ++fd)
	{
		struct stat file;
		s_started[fd].open = ::fstat(fd, &file) == 0;
		s_started[fd].device = s_started[fd].open ? file.st_dev : 0;
		s_started[fd].inode = s_started[fd].open ? file.st_ino : 0;
	}
	s_noted.store(true, std::memory_order_release);
}

void ChildProgram::openClosedStandardDescriptors()
{
	for (int fd = 0; fd < STANDARD_COUNT; ++fd)
	{
		if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
			continue;
		// The lowest free number: this one, as the ones below it are open.
		const int null = ::open("/dev/null", O_RDWR);
		if (null >= 0 && null != fd)
		{
			::dup2(null, fd);
			::close(null);
		}
	}
}

pid_t ChildProgram::start( const char* program, char* const argv[], int channel )
{
	(void)s_notedAtLoad;
	// Every signal at its default action and none blocked: an action that
	// this process ignores would stay ignored across exec, and a mask is
	// inherited whole. (The C library's own two, 32 and 33, which no set
	// here can hold, start ignored: posix_spawn ignores them in the new
	// process before the exec.)
	posix_spawnattr_t attributes;
	int failed = posix_spawnattr_init(&attributes);
	if (failed != 0)
	{
		errno = failed;
		return -1;
	}
	posix_spawn_file_actions_t actions;
	failed = posix_spawn_file_actions_init(&actions);
	if (failed != 0)
	{
		posix_spawnattr_destroy(&attributes);
		errno = failed;
		return -1;
	}
	sigset_t all, none;
	sigfillset(&all);
	sigemptyset(&none);
	failed = posix_spawnattr_setsigdefault(&attributes, &all);
	failed = failed ? failed : posix_spawnattr_setsigmask(&attributes, &none);
	failed = failed ? failed : posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	// The channel first, wherever it is (also where a standard descriptor's
	// number was free for it); then every other descriptor goes, and the
	// standard ones that are no longer what the process started with point
	// nowhere (after the others went, so that there is a number for
	// /dev/null's opening under any limit that let the channel be made).
	if (channel >= 0)
		failed = failed ? failed : posix_spawn_file_actions_adddup2(&actions, channel, CHANNEL);
	failed = failed ? failed : posix_spawn_file_actions_addclosefrom_np(&actions, channel >= 0 ? CHANNEL + 1 : CHANNEL);
	for (int fd = 0; fd < STANDARD_COUNT; ++fd)
		if (!asStarted(fd))
			failed = failed ? failed : posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
	pid_t pid = -1;
	bool searched = true;
	for (const char* c = program; *c; ++c)
		searched = searched && *c != '/';
	if (failed == 0)
		failed = searched ? posix_spawnp(&pid, program, &actions, &attributes, argv, environ) :
			posix_spawn(&pid, program, &actions, &attributes, argv, environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	if (failed != 0)
	{
		errno = failed;
		return -1;
	}
	return pid;
}

} // pf

#ifndef TESTS_SUPPORT_PROCESS_OPENDESCRIPTORS_H
#define TESTS_SUPPORT_PROCESS_OPENDESCRIPTORS_H

// The descriptors that a process holds open, as the kernel lists them, and
// the closing of all but some in a child before it runs its program.
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace testprocess
{

/**
 * The descriptors of process pid and what they are (/proc/<pid>/fd: a path,
 * "socket:[N]", "pipe:[N]"); one that closed while it was read is left out.
 */
inline std::map<int, std::string> descriptors( pid_t pid )
{
	namespace fs = std::filesystem;
	std::map<int, std::string> open;
	std::error_code error;
	for (const fs::directory_entry& e : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error))
	{
		std::error_code unreadable;
		const fs::path target = fs::read_symlink( e.path(), unreadable );
		if (!unreadable)
			open[std::atoi(e.path().filename().c_str())] = target.string();
	}
	return open;
}

/**
 * Closes every descriptor above standard error but the kept ones (count of
 * them, in ascending order). System calls only, for a child between fork
 * and exec.
 */
inline void closeDescriptorsBut( const int* kept, size_t count )
{
	unsigned from = 3;
	bool closed = true;
	for (size_t i = 0; i < count && closed; ++i)
	{
		if (kept[i] < int(from))
			continue;
		if (unsigned(kept[i]) > from)
			closed = ::close_range( from, unsigned(kept[i]) - 1, 0 ) == 0;
		from = unsigned(kept[i]) + 1;
	}
	if (closed && ::close_range(from, ~0u, 0) == 0)
		return;
	// A kernel before 5.9: one by one, as far as the limit goes.
	struct rlimit limit;
	const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
		limit.rlim_cur > 65536 ? 65536 : limit.rlim_cur;
	size_t next = 0;
	for (rlim_t fd = 3; fd < end; ++fd)
	{
		while (next < count && kept[next] < int(fd))
			++next;
		if (next == count || kept[next] != int(fd))
			::close( int(fd) );
	}
}

} // testprocess

#endif

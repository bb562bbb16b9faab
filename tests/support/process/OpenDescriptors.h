#ifndef TESTS_SUPPORT_PROCESS_OPENDESCRIPTORS_H
#define TESTS_SUPPORT_PROCESS_OPENDESCRIPTORS_H

// The descriptors that a process holds open, as the kernel lists them.
#include <sys/types.h>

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

} // testprocess

#endif

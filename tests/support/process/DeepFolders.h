#ifndef TESTS_SUPPORT_PROCESS_DEEPFOLDERS_H
#define TESTS_SUPPORT_PROCESS_DEEPFOLDERS_H

// Folders in one another deeper than the longest path name (PATH_MAX), made
// and counted through the folders' descriptors, as paths cannot reach them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace testprocess
{

/**
 * Makes depth folders "d" in one another below the existing folder, with a
 * file "f" (holding "f") in the folder and in each but the deepest. False
 * when it could not.
 */
inline bool makeDeepFolders( const std::string& folder, int depth )
{
	int fd = ::open( folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC );
	for (int i = 0; i < depth && fd >= 0; ++i)
	{
		const int file = ::openat( fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644 );
		const bool made = file >= 0 && ::write(file, "f", 1) == 1;
		if (file >= 0)
			::close( file );
		if (!made || ::mkdirat(fd, "d", 0755) != 0)
		{
			::close( fd );
			return false;
		}
		const int next = ::openat( fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC );
		::close( fd );
		fd = next;
	}
	return fd >= 0 && ::close(fd) == 0;
}

/** How many folders "d" lie in one another below folder, and how many of them (and folder) hold the file "f". */
inline std::pair<int, int> deepFolders( const std::string& folder )
{
	std::pair<int, int> counted( 0, 0 );
	int fd = ::open( folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC );
	while (fd >= 0)
	{
		struct stat st;
		if (::fstatat(fd, "f", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
			++counted.second;
		const int next = ::openat( fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC );
		::close( fd );
		fd = next;
		if (fd >= 0)
			++counted.first;
	}
	return counted;
}

} // testprocess

#endif

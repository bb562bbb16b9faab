#ifndef TESTS_SUPPORT_PROCESS_DEEPFOLDERS_H
#define TESTS_SUPPORT_PROCESS_DEEPFOLDERS_H

// Folders in one another deeper than the longest path name (PATH_MAX), made
// and counted through the folders' descriptors, as paths cannot reach them;
// and folders of long paths, up to and past that length, made, read,
// written and removed name by name, so that a path longer than the system
// takes whole is no obstacle.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

/** The names of path, in order, without empty ones. */
inline std::vector<std::string> namesOfPath( const std::string& path )
{
	std::vector<std::string> names;
	size_t at = 0;
	while (at <= path.size())
	{
		size_t end = path.find( '/', at );
		if (end == std::string::npos)
			end = path.size();
		if (end > at)
			names.push_back( path.substr(at, end - at) );
		at = end + 1;
	}
	return names;
}

/**
 * Opens the folder at path name by name from the root or the working
 * directory (any length); make: the missing folders are made on the way.
 * -1 when it cannot.
 */
inline int openFolderByNames( const std::string& path, bool make = false )
{
	int fd = ::open( !path.empty() && path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC );
	for (const std::string& name : namesOfPath(path))
	{
		if (fd < 0)
			break;
		if (make && ::mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST)
		{
			::close( fd );
			return -1;
		}
		const int next = ::openat( fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC );
		::close( fd );
		fd = next;
	}
	return fd;
}

/** Makes the folder at path with the folders above it (any length); false when it could not. */
inline bool makeFolderByNames( const std::string& path )
{
	const int fd = openFolderByNames( path, true );
	return fd >= 0 && ::close(fd) == 0;
}

/**
 * The path below folder of exactly length bytes (at least 2 more than
 * folder's): folder followed by "/" and names of at most 200 bytes.
 */
inline std::string pathOfLength( const std::string& folder, size_t length )
{
	std::string path = folder;
	char letter = 'a';
	while (path.size() < length)
	{
		const size_t left = length - path.size();
		// No last name of nothing: 202 bytes left go as 199 and 1 more.
		const size_t name = left > 201 ? (left == 202 ? 199 : 200) : left - 1;
		path += "/" + std::string( name, letter );
		letter = letter == 'z' ? 'a' : static_cast<char>( letter + 1 );
	}
	return path;
}

/** Writes bytes to the file name of the folder at path (any length); false when it could not. */
inline bool writeFileBelow( const std::string& folder, const std::string& name, const std::string& bytes )
{
	const int dir = openFolderByNames( folder );
	if (dir < 0)
		return false;
	const int fd = ::openat( dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644 );
	::close( dir );
	if (fd < 0)
		return false;
	const bool written = ::write( fd, bytes.data(), bytes.size() ) == static_cast<ssize_t>( bytes.size() );
	return ::close( fd ) == 0 && written;
}

/** The bytes of the file name of the folder at path (any length), or "<missing>". */
inline std::string readFileBelow( const std::string& folder, const std::string& name )
{
	const int dir = openFolderByNames( folder );
	const int fd = dir < 0 ? -1 : ::openat( dir, name.c_str(), O_RDONLY | O_CLOEXEC );
	if (dir >= 0)
		::close( dir );
	if (fd < 0)
		return "<missing>";
	std::string bytes;
	char buffer[4096];
	ssize_t n;
	while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
		bytes.append( buffer, static_cast<size_t>(n) );
	::close( fd );
	return bytes;
}

/** The names in the folder at path (any length); none when it cannot be read. */
inline std::set<std::string> namesBelow( const std::string& folder )
{
	std::set<std::string> names;
	const int fd = openFolderByNames( folder );
	DIR* dir = fd < 0 ? nullptr : ::fdopendir( fd );
	if (!dir)
	{
		if (fd >= 0)
			::close( fd );
		return names;
	}
	while (const dirent* entry = ::readdir(dir))
		if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
			names.insert( entry->d_name );
	::closedir( dir );
	return names;
}

/** Removes everything in the folder open as fd, at any depth, without following links. */
inline void removeAllIn( int fd )
{
	std::set<std::string> names;
	const int listed = ::dup( fd );
	DIR* dir = listed < 0 ? nullptr : ::fdopendir( listed );
	if (!dir)
	{
		if (listed >= 0)
			::close( listed );
		return;
	}
	while (const dirent* entry = ::readdir(dir))
		if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
			names.insert( entry->d_name );
	::closedir( dir );
	for (const std::string& name : names)
	{
		if (::unlinkat(fd, name.c_str(), 0) == 0)
			continue;
		const int sub = ::openat( fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC );
		if (sub < 0)
			continue;
		removeAllIn( sub );
		::close( sub );
		::unlinkat( fd, name.c_str(), AT_REMOVEDIR );
	}
}

/** Removes the folder at path (any length) and everything in it; the folders above it stay. */
inline void removeFolderByNames( const std::string& path )
{
	const size_t slash = path.find_last_of( '/' );
	const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
	const std::string name = slash == std::string::npos ? path : path.substr( slash + 1 );
	const int above = openFolderByNames( parent );
	if (above < 0)
		return;
	const int fd = ::openat( above, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC );
	if (fd >= 0)
	{
		removeAllIn( fd );
		::close( fd );
		::unlinkat( above, name.c_str(), AT_REMOVEDIR );
	}
	::close( above );
}

} // testprocess

#endif

#include "SaveFolderLock.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/shortened.h>
#include <lang/throwError.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{

/**
 * The folder as the messages name it, printable and shortened when long:
 * the working directory's path for "" (where the files then go).
 */
lang::String shownName( const lang::String& folder )
{
	if (folder.length() > 0)
		return lang::shownPath(folder);
	char path[PATH_MAX];
	return ::getcwd(path, sizeof(path)) ? lang::shownPath(path) : lang::String(".");
}

/** What the link at path leads to; "" when path is no link. */
std::string linkTarget( const lang::String& path )
{
	struct stat st;
	if (path.length() == 0 || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
		return std::string();
	std::string target( PATH_MAX, '\0' );
	const ssize_t n = ::readlink( path.c_str(), &target[0], target.size() );
	if (n <= 0)
		return std::string();
	target.resize( static_cast<size_t>(n) );
	return target;
}

/** What an entry that is no folder is, by its mode, for a message. */
const char* kindName( mode_t mode )
{
	return S_ISREG(mode) ? "a file" : "a named pipe, a socket or a device";
}

/**
 * Stops the start: folder cannot be locked for err. A link that leads
 * nowhere, or to something that is no folder, and an entry that is no
 * folder, are named for what they are.
 */
[[noreturn]] void cannotLock( const lang::String& folder, int err )
{
	const std::string target = err == ENOENT || err == ENOTDIR ? linkTarget( folder ) : std::string();
	const lang::String link = target.empty() ? lang::String() :
		lang::shownPath( lang::String(target.data(), int(target.size())) );
	struct stat st;
	if (!target.empty() && err == ENOENT)
		lang::throwError(lang::Exception(lang::Format(
			"The save folder {0} is a link to {1}, which leads nowhere. Remove the link, or make it lead to a "
			"folder, and start the game again.",
			shownName(folder), link)));
	if (!target.empty() && ::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
		lang::throwError(lang::Exception(lang::Format(
			"The save folder {0} is a link to {1}, which leads to {2}, not a folder. Remove the link, or make it "
			"lead to a folder, and start the game again.",
			shownName(folder), link, kindName(st.st_mode))));
	if (err == ENOTDIR && target.empty() && folder.length() > 0 && ::lstat(folder.c_str(), &st) == 0 &&
		!S_ISDIR(st.st_mode))
		lang::throwError(lang::Exception(lang::Format(
			"The save folder {0} is {1}, not a folder. Move it aside and start the game again.",
			shownName(folder), kindName(st.st_mode))));
	lang::throwError(lang::Exception(lang::Format(
		"Failed to lock the save folder {0} with errno {1}: without the lock a second copy of the game could "
		"use the same saves.",
		shownName(folder), err)));
}

/**
 * Whether nothing is at path as far as the system lets the game see, for a
 * cause that lasts: nothing there (not even a link), a path that it refuses
 * as too long, or, on the way to it, a file, a loop of links or a folder
 * that the game may not search. The game could not make a folder there,
 * and no copy of it can write there.
 */
bool outOfReach( const char* path )
{
	struct stat st;
	if (::lstat(path, &st) == 0)
		return false;
	const int err = errno;
	return err == ENOENT || err == ENAMETOOLONG || err == ENOTDIR || err == EACCES || err == ELOOP;
}

} // namespace

SaveFolderLock::SaveFolderLock( const lang::String& folder ) :
	m_fd(-1)
{
	const char* path = folder.length() > 0 ? folder.c_str() : ".";
	const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	// A folder that is not there, for a cause that lasts (the game could not
	// make it: a data folder that it may not write or search, that is a
	// file or lies below one; a path too long), is out of every copy's
	// reach: nothing to keep apart, as no copy saves there (its saves say
	// why). What is there in its place (a file, a link) is named below.
	const int opened = errno;
	if (fd < 0 && outOfReach(path))
		return;
	if (fd < 0)
		cannotLock(folder, opened);
	int result;
	do
		result = ::flock(fd, LOCK_EX | LOCK_NB);
	while (result != 0 && errno == EINTR);
	if (result == 0)
	{
		m_fd = fd;
		return;
	}
	const int err = errno;
	::close(fd);
	if (err == EWOULDBLOCK)
		lang::throwError(lang::Exception(lang::Format(
			"The game is already running: another copy uses the save folder {0}. Only one copy can run at a time.",
			shownName(folder))));
	cannotLock(folder, err);
}

SaveFolderLock::~SaveFolderLock()
{
	if (m_fd >= 0)
		::close(m_fd);
}

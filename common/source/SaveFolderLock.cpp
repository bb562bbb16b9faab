#include "SaveFolderLock.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SaveFolderLock::SaveFolderLock( const lang::String& folder ) :
	m_fd(-1)
{
	if (folder.length() == 0)
		return;
	const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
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
			folder)));
}

SaveFolderLock::~SaveFolderLock()
{
	if (m_fd >= 0)
		::close(m_fd);
}

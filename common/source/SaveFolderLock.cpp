#include "SaveFolderLock.h"

#include "SystemErrorText.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/shortened.h>
#include <lang/throwError.h>
#include <platform/SaveFolderDecision.h>
#include <platform/linux/PosixFileManager.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace
{

typedef platform::FileManager FM;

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

/** What an entry that is no folder is, by its kind, for a message. */
const char* kindName( FM::Kind kind )
{
	return kind == FM::FILE ? "a file" : "a named pipe, a socket or a device";
}

/** Stops the start: what found names stands in the folder's way. */
[[noreturn]] void inTheWay( const lang::String& folder, const FM::PathInfo& found )
{
	if (found.kind != FM::LINK)
		lang::throwError(lang::Exception(lang::Format(
			"The save folder {0} is {1}, not a folder. Move it aside and start the game again.",
			shownName(folder), kindName(found.kind))));
	const lang::String link = lang::shownPath(found.linkText);
	if (found.leadsTo != FM::NOTHING)
		lang::throwError(lang::Exception(lang::Format(
			"The save folder {0} is a link to {1}, which leads to {2}, not a folder. Remove the link, or make it "
			"lead to a folder, and start the game again.",
			shownName(folder), link, kindName(found.leadsTo))));
	if (found.linkError == ENOENT || found.linkError == ENOTDIR)
		lang::throwError(lang::Exception(lang::Format(
			"The save folder {0} is a link to {1}, which leads nowhere. Remove the link, or make it lead to a "
			"folder, and start the game again.",
			shownName(folder), link)));
	lang::throwError(lang::Exception(lang::Format(
		"The save folder {0} is a link to {1}, which cannot be followed ({2}). Remove the link, or make it lead "
		"to a folder, and start the game again.",
		shownName(folder), link, systemErrorText(found.linkError))));
}

/** Stops the start: a shortage that passes (no descriptor, memory or room left) kept the folder from being ready. */
[[noreturn]] void shortage( const lang::String& folder, int err )
{
	lang::throwError(lang::Exception(lang::Format(
		"Could not make the save folder {0} ready: {1}. Nothing is lost: start the game again once that is "
		"mended.",
		shownName(folder), systemErrorText(err))));
}

/** Stops the start: the folder that is there cannot be locked, for err. */
[[noreturn]] void cannotLock( const lang::String& folder, int err )
{
	if (FM::isShortage(err))
		shortage(folder, err);
	lang::throwError(lang::Exception(lang::Format(
		"Failed to lock the save folder {0} with errno {1}: without the lock a second copy of the game could "
		"use the same saves.",
		shownName(folder), err)));
}

} // namespace

SaveFolderLock::SaveFolderLock( const lang::String& folder ) :
	m_fd(-1),
	m_unreachable(0)
{
	// The launch's decision, as it handed it on; where none was (a host
	// started without the shell), this run's own, taken here once.
	FM::SaveFolderState state;
	if (!platform::SaveFolderDecision::take(folder, state))
	{
		platform::PosixFileManager files;
		state = files.saveFolderState(folder.length() > 0 ? folder : lang::String("."), true);
	}
	switch (state.kind)
	{
	case FM::THERE:
		break;
	case FM::IN_THE_WAY:
		inTheWay(folder, state.found);
	case FM::SHORTAGE:
		shortage(folder, state.error);
	case FM::OUT_OF_REACH:
	case FM::MISSING:
		// Out of reach for good: no copy of the game can write there, and
		// this run writes nowhere (it holds no descriptor).
		m_unreachable = state.error != 0 ? state.error : ENOENT;
		return;
	}
	// The folder that the decision looked at, held open since: never opened again by its path.
	if (!state.folder || state.folder->descriptor() < 0)
		cannotLock(folder, state.folder ? EBADF : state.error);
	const int fd = state.folder->descriptor();
	int result;
	do
		result = ::flock(fd, LOCK_EX | LOCK_NB);
	while (result != 0 && errno == EINTR);
	if (result == 0)
	{
		m_folder = std::move(state.folder);
		m_fd = fd;
		return;
	}
	const int err = errno;
	if (err == EWOULDBLOCK)
		lang::throwError(lang::Exception(lang::Format(
			"The game is already running: another copy uses the save folder {0}. Only one copy can run at a time.",
			shownName(folder))));
	cannotLock(folder, err);
}

SaveFolderLock::~SaveFolderLock()
{
	// The folder closes with m_folder, and the lock with it.
}

lang::String SaveFolderLock::reason() const
{
	if (m_unreachable == 0)
		return lang::String();
	if (m_unreachable == ENAMETOOLONG)
		return systemErrorText(m_unreachable);
	return "that folder could not be made (" + systemErrorText(m_unreachable) + ")";
}

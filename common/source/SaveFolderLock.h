#ifndef SAVEFOLDERLOCK_H
#define SAVEFOLDERLOCK_H

#include <lang/String.h>

/**
 * An advisory lock on the save folder, held for the object's life, so that
 * one copy of the game at a time reads and writes the folder's files: the
 * exclusive flock of the folder itself (no file is made for it). The lock
 * belongs to the open folder, not to the process: two locks of one folder
 * exclude each other in one process too, and the system drops the lock
 * when the process ends however it ends.
 */
class SaveFolderLock
{
public:
	/**
	 * Locks folder; an empty name locks the working directory, where the
	 * files of an empty save folder name go. The lock holds once the object
	 * is made: a folder that cannot be locked throws, saying why, as does a
	 * folder that another lock holds.
	 * @exception lang::Exception "The game is already running: another copy
	 *            uses the save folder {0}. Only one copy can run at a time."
	 *            when another lock holds it; "Failed to lock the save folder
	 *            {0} with errno {1}: without the lock a second copy of the
	 *            game could use the same saves." when it cannot be locked
	 *            (not readable, a file system without locks). {0} is the
	 *            folder, the working directory's path for "". A folder
	 *            that is a link leading nowhere throws "The save folder {0}
	 *            is a link to {1}, which leads nowhere. Remove the link, or
	 *            make it lead to a folder, and start the game again." ({1}:
	 *            the link's text); one leading to a file (or a named pipe,
	 *            a socket, a device) "The save folder {0} is a link to {1},
	 *            which leads to a file, not a folder. Remove the link, or
	 *            make it lead to a folder, and start the game again."; a
	 *            file there "The save folder {0} is a file, not a folder.
	 *            Move it aside and start the game again." Names go into the
	 *            messages as lang::shownPath shows them (escaped, and
	 *            shortened when long). A folder whose path the system
	 *            refuses as too long (ENAMETOOLONG), and a folder that is
	 *            not there (the game could not make it: nothing there, or a
	 *            file, a loop of links or a folder that may not be searched
	 *            on the way to it), is not locked and throws nothing: no
	 *            copy of the game can write there, so none saves there (its
	 *            saves say why).
	 */
	explicit SaveFolderLock( const lang::String& folder );

	/** Unlocks the folder. */
	~SaveFolderLock();

private:
	int		m_fd;

	SaveFolderLock( const SaveFolderLock& );
	SaveFolderLock& operator=( const SaveFolderLock& );
};

#endif

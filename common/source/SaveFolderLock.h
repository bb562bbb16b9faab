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
	 * Locks folder. An empty name (no save folder), a folder that cannot be
	 * opened (its files cannot be read or written either) and a file system
	 * without locks leave nothing locked.
	 * @exception lang::Exception "The game is already running: another copy
	 *            uses the save folder {0}. Only one copy can run at a time."
	 */
	explicit SaveFolderLock( const lang::String& folder );

	/** Unlocks the folder. */
	~SaveFolderLock();

	/** True when the folder is locked by this object. */
	bool	locked() const		{return m_fd >= 0;}

private:
	int		m_fd;

	SaveFolderLock( const SaveFolderLock& );
	SaveFolderLock& operator=( const SaveFolderLock& );
};

#endif

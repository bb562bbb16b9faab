#ifndef SAVEFOLDERLOCK_H
#define SAVEFOLDERLOCK_H

#include <lang/String.h>
#include <platform/FileManager.h>

#include <memory>

/**
 * What the save folder is for this run of the game, decided once as the
 * run starts, and an advisory lock on it, held for the object's life, so
 * that one copy of the game at a time reads and writes the folder's files:
 * the exclusive flock of the folder itself (no file is made for it). The
 * lock belongs to the open folder, not to the process: two locks of one
 * folder exclude each other in one process too, and the system drops the
 * lock when the process ends however it ends.
 *
 * The folder's files are read and written only below the descriptor that
 * holds the lock (folder()): a run that holds none has nowhere to write,
 * so nothing it saves can land in a folder that another copy holds.
 */
class SaveFolderLock
{
public:
	/**
	 * Takes what the folder is for this run as the launch decided it
	 * (platform::SaveFolderDecision, for this folder's name), and locks the
	 * folder that decision holds open: nothing looks at its path again.
	 * Where the launch left no decision for it (a host started without the
	 * shell), decides here, once, by platform::FileManager::saveFolderState,
	 * making it where nothing is there. An empty name stands for the working
	 * directory, where the files of an empty save folder name go.
	 *
	 * A folder out of reach for good (nothing there, and it cannot be made:
	 * a data folder that is a file or lies below one, that may not be
	 * written or searched, a loop of links on the way, a path too long) is
	 * not locked and throws nothing: the run plays without saving (see
	 * reason), also should a folder appear there later.
	 *
	 * @exception lang::Exception "The game is already running: another copy
	 *            uses the save folder {0}. Only one copy can run at a time."
	 *            when another lock holds it; "Failed to lock the save folder
	 *            {0} with errno {1}: without the lock a second copy of the
	 *            game could use the same saves." when the folder that is
	 *            there cannot be locked (not readable, a file system without
	 *            locks). {0} is the folder, the working
	 *            directory's path for "". What stands in its way is named:
	 *            a link that leads nowhere "The save folder {0} is a link to
	 *            {1}, which leads nowhere. Remove the link, or make it lead
	 *            to a folder, and start the game again." ({1}: the link's
	 *            text); one that cannot be followed (a loop of links, a name
	 *            too long) "The save folder {0} is a link to {1}, which
	 *            cannot be followed ({2}). Remove the link, or make it lead
	 *            to a folder, and start the game again." ({2}: the system's
	 *            reason); one leading to a file (or a named pipe, a socket, a
	 *            device) "The save folder {0} is a link to {1}, which leads
	 *            to a file, not a folder. Remove the link, or make it lead to
	 *            a folder, and start the game again."; a file there "The save
	 *            folder {0} is a file, not a folder. Move it aside and start
	 *            the game again." A shortage that passes (no descriptor,
	 *            memory or room left) while the folder is looked at, made,
	 *            opened or locked: "Could not make the save folder {0} ready:
	 *            {1}. Nothing is lost: start the game again once that is
	 *            mended." ({1}: the system's reason).
	 *            Names go into the messages as lang::shownPath shows them
	 *            (escaped, and shortened when long).
	 */
	explicit SaveFolderLock( const lang::String& folder );

	/** Unlocks the folder. */
	~SaveFolderLock();

	/**
	 * The descriptor of the locked folder (O_RDONLY, O_DIRECTORY), below
	 * which the run reads and writes its saves; -1 for a folder out of
	 * reach, where the run saves nothing.
	 */
	int					folder() const			{return m_fd;}

	/** For a folder out of reach: why, the system's error number; 0 while the lock is held. */
	int					unreachable() const		{return m_unreachable;}

	/**
	 * For a folder out of reach: why, as a line tells it: "that folder
	 * could not be made (<the system's reason>)", or the system's reason
	 * alone where the system refuses the folder's path as too long (the
	 * folder may be there); "" while the lock is held.
	 */
	lang::String		reason() const;

private:
	/** The locked folder, held open (the lock goes as it closes). */
	std::unique_ptr<platform::FileManager::OpenFolder>	m_folder;
	int		m_fd;
	int		m_unreachable;

	SaveFolderLock( const SaveFolderLock& );
	SaveFolderLock& operator=( const SaveFolderLock& );
};

#endif

#ifndef PLATFORM_FILEMANAGER_H
#define PLATFORM_FILEMANAGER_H

#include <lang/String.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

namespace platform
{

/**
 * Operations on files and folders of the user's data (Platform::fileManager).
 * Paths are absolute UTF-8 path names. The operations never follow symbolic
 * links inside the trees they copy or remove. Every operation answers whether it
 * succeeded; none throws, but for std::bad_alloc where memory runs out. Any
 * thread.
 */
class FileManager
{
public:
	virtual ~FileManager() {}

	/** A file or folder exists at path (a link counts by what it points at). */
	virtual bool exists(const lang::String& path) = 0;

	/** What a path names (PathInfo). */
	enum Kind
	{
		/** Nothing, or nothing that can be looked at. */
		NOTHING,
		FOLDER,
		/** A regular file. */
		FILE,
		/** A named pipe, a socket or a device. */
		SPECIAL,
		/** A symbolic link. */
		LINK
	};

	/** What lookAt found at a path. */
	struct PathInfo
	{
		/** What the path itself names: a link at its end is not followed. */
		Kind			kind = NOTHING;
		/** For NOTHING: why (the system's error number; ENOENT when there is nothing). */
		int				error = 0;
		/** For a LINK: its text, as it is stored. */
		lang::String	linkText;
		/** For a LINK: what it leads to, every link followed; NOTHING when it leads nowhere. */
		Kind			leadsTo = NOTHING;
		/**
		 * For a LINK that leads to NOTHING: why (the system's error number
		 * of following it: ENOENT or ENOTDIR where nothing is at its end,
		 * ELOOP for a loop of links, ENAMETOOLONG for a name too long).
		 */
		int				linkError = 0;
	};

	/** What is at path, looked at without following a link at its end. */
	virtual PathInfo lookAt(const lang::String& path) = 0;

	/**
	 * A folder held open (openFolder): what is done below it goes to that
	 * folder, wherever its path leads meanwhile. It closes when the object
	 * goes.
	 */
	class OpenFolder
	{
	public:
		virtual ~OpenFolder() {}

		/** The system's descriptor of the folder, open for reading; -1 where there is none (a stand-in). */
		virtual int descriptor() const = 0;
	};

	/**
	 * Opens the folder at path, a link at its end followed, for reading.
	 * Null when it cannot: errno tells why (ENOTDIR where it is no folder,
	 * ENOENT where nothing is there).
	 */
	virtual std::unique_ptr<OpenFolder> openFolder(const lang::String& path) = 0;

	/** What a save folder is for a run (saveFolderState). */
	enum SaveFolderKind
	{
		/** A folder, or a link to one: the run's files go there once it is locked. */
		THERE,
		/** Nothing there: it is to be made (only where saveFolderState was not to make it). */
		MISSING,
		/**
		 * Nothing there as far as the system lets the run see, and it cannot be
		 * made, for a cause that lasts: a file, a loop of links or a folder that
		 * may not be searched on the way, a path too long, a folder above that
		 * may not be written. The run saves nothing there, also should a folder
		 * appear there later (a later run takes it).
		 */
		OUT_OF_REACH,
		/**
		 * Something that is no folder stands there: a file, a named pipe, a
		 * socket or a device, or a link that leads to one, that leads nowhere,
		 * or that cannot be followed (a loop, a name too long). The player is
		 * to move it aside; nothing is made or saved through it.
		 */
		IN_THE_WAY,
		/** Looking at it or making it failed for a shortage that passes (isShortage): a later run can expect to succeed. */
		SHORTAGE
	};

	/** What saveFolderState found. */
	struct SaveFolderState
	{
		SaveFolderKind	kind = MISSING;
		/**
		 * For OUT_OF_REACH and SHORTAGE: why (the system's error number);
		 * for THERE without folder: why it could not be opened.
		 */
		int				error = 0;
		/**
		 * What lookAt found there, where it could not be opened as a folder
		 * (for IN_THE_WAY: what stands there, a link with its text and
		 * linkError).
		 */
		PathInfo		found;
		/**
		 * For THERE: the folder, held open as the look found it, which the
		 * run locks and keeps its files below; null where it could not be
		 * opened (error).
		 */
		std::unique_ptr<OpenFolder>	folder;
		/** For THERE: this call made the folder (it was not there, nor made by another meanwhile). */
		bool			made = false;
	};

	/**
	 * What the folder at path, which is to hold a run's saves, is for the
	 * run: the one rule that the start's carry of old saves, the game's lock
	 * of its save folder, its loader and its saves go by. Its look opens the
	 * folder (openFolder, a trailing "/" dropped), and where that fails
	 * tells what is there (lookAt); a folder that is there is handed on
	 * open (folder), so what is locked and read later is the folder looked
	 * at. When nothing is there (ENOENT) and make is true, it makes the
	 * folder, and the folders above it where they are missing (createFolder),
	 * and tells THERE (made), or why it could not (OUT_OF_REACH or SHORTAGE,
	 * by isShortage of the system's error; something that appeared there
	 * meanwhile is looked at once more). Any other failure to look tells
	 * OUT_OF_REACH, but for a shortage; a link counts by what it leads to,
	 * and one that leads to no folder stands IN_THE_WAY, but where
	 * following it failed for a shortage.
	 */
	SaveFolderState saveFolderState(const lang::String& path, bool make);

	/**
	 * The making of saveFolderState, for a save folder that its look found
	 * MISSING, without looking again first: makes the folder at path (and
	 * the folders above it where they are missing) and tells THERE (made,
	 * held open), or what appeared there meanwhile (looked at once more),
	 * or why it could not be made (OUT_OF_REACH, SHORTAGE).
	 */
	SaveFolderState makeSaveFolder(const lang::String& path);

	/**
	 * Whether the system's error number err tells of a shortage that passes
	 * by itself, so that a later try can expect to succeed: no file
	 * descriptor (EMFILE, ENFILE), memory (ENOMEM) or room (ENOSPC, EDQUOT)
	 * left, or a wait that was not made (EAGAIN, EWOULDBLOCK: a lease). Any
	 * other failure (a refusal, a disk error, a name too long, a kind of
	 * entry that does not fit) meets a later try again.
	 */
	static bool isShortage(int err)
	{
		return err == EMFILE || err == ENFILE || err == ENOMEM || err == ENOSPC || err == EDQUOT || err == EAGAIN ||
			err == EWOULDBLOCK;
	}

	/**
	 * Asked now and then while an operation waits or works (copy,
	 * lockFolder), on the thread that runs it: true stops the operation
	 * within a fraction of a second, as if it had not been asked for. Once
	 * true it should stay true (a request to end).
	 */
	typedef std::function<bool()> Stop;

	/** An entry that a copy left out because it could not read it (CopyReport::unreadable). */
	struct LeftOut
	{
		/** Its path: from plus the names below it. */
		lang::String	path;
		/** Why, in words: the system's reason (strerror), or what else kept it out. */
		lang::String	reason;
	};

	/** What a copy tells besides its answer (copy). */
	struct CopyReport
	{
		/**
		 * The entries below from that are neither a file, a folder nor a link
		 * (a FIFO, a socket, a device), left out of the copy: their paths,
		 * from plus the names below it.
		 */
		std::vector<lang::String>	skipped;
		/**
		 * The entries below from that could not be read, left out of the
		 * copy (a folder with everything in it), with the reason.
		 */
		std::vector<LeftOut>		unreadable;
		/**
		 * Why the copy failed, in words with the system's reason; "" when it
		 * did not. The names in it are as lang::printable gives them, ready
		 * for a line of output.
		 */
		lang::String				failure;
		/** Why the copy failed: the system's error number (0 when it did not, or when stopped). */
		int							error = 0;
		/** The copy failed because stop asked it to (failure is then ""). */
		bool						stopped = false;
	};

	/**
	 * Copies the file or folder from to the new path to, with everything in it.
	 * When from itself is a link, what it leads to is copied; links inside are
	 * copied as links. Folders and files alike, the copies keep the modes of
	 * what they copy, less the set-user-id and set-group-id bits and less
	 * what the process's umask takes from a new file, with the owner's read
	 * and write added (and search, on a folder): they are the owner's to
	 * write and to remove, no more open to others than the owner's new
	 * files, and never set-id. Entries that are neither a file, a folder
	 * nor a link, entries below from that cannot be read for a reason that a later try
	 * meets again (a refusal, a disk error, a name or link too long: not
	 * isShortage), and entries that lie too deep, are left out (and listed
	 * in report, when given). Any other failure fails the copy: to read from
	 * itself, to write at to, and to read an entry for a shortage
	 * (isShortage: no file descriptor or memory left, a lease), so that
	 * nothing is left out for a passing shortage. Fails when to exists
	 * already. stop, when given, is asked between entries and between pieces
	 * of a large file. A failed or stopped copy leaves nothing at to. An
	 * allocation that fails may end it with std::bad_alloc, which leaves
	 * what it made.
	 */
	virtual bool copy(const lang::String& from, const lang::String& to, CopyReport* report = nullptr,
		const Stop& stop = nullptr) = 0;

	/**
	 * Creates the folder; with intermediates also the missing folders above it,
	 * and an existing folder then counts as success. On failure errno tells
	 * why (EEXIST: something is there already).
	 */
	virtual bool createFolder(const lang::String& path, bool intermediates) = 0;

	/**
	 * Renames (moves within one file system) from to to. Fails when to exists
	 * already (errno EEXIST); on any failure errno tells why.
	 */
	virtual bool rename(const lang::String& from, const lang::String& to) = 0;

	/**
	 * Removes the file or folder with everything in it. False when it did not
	 * exist (errno ENOENT), or when something stays: then failure, when
	 * given, names the first entry that stayed and the system's reason
	 * ("<path>: <reason>", the path as lang::printable gives it, shortened
	 * when long), and errno is that reason's number.
	 */
	virtual bool remove(const lang::String& path, lang::String* failure = nullptr) = 0;

	/** An exclusive lock of a folder, held while the object lives (lockFolder). */
	class Lock
	{
	public:
		virtual ~Lock() {}
	};

	/**
	 * Takes the exclusive lock of the existing folder at path, waiting while
	 * another lock of it is held, in this process or in another: when one is,
	 * waiting (when given) is called once, before the wait. stop, when given,
	 * is asked while it waits. The lock ends with the returned object, or
	 * with the process however it ends. Null when the folder cannot be
	 * locked (errno then tells why), or when stop ended the wait. Advisory: it keeps other
	 * lockFolder calls waiting, nothing else.
	 */
	virtual std::unique_ptr<Lock> lockFolder(const lang::String& path,
		const std::function<void()>& waiting = nullptr, const Stop& stop = nullptr) = 0;
};

} // platform

#endif

#ifndef FRAMEWORK_SHELL_SAVEFOLDER_H
#define FRAMEWORK_SHELL_SAVEFOLDER_H

#include <lang/String.h>
#include <platform/FileManager.h>

#include <functional>

/**
 * The application's save folder in the user's data folder, made ready at
 * launch (AppDelegate): <data folder>/<bundle identifier>, carried over
 * from the older folder <data folder>/<publisher>/<product> when it is
 * missing.
 */
class SaveFolder
{
public:
	/** Where the preparation tells the player what it met: one line each (the platform's log). */
	typedef std::function<void(const lang::String&)> Log;

	/** Asked while the older folder's copy waits or works: true stops it (a request to end; it stays true). */
	typedef std::function<bool()> Stop;

	/** What prepare decided. */
	struct Prepared
	{
		/** The save folder's path; "" where there is no data folder. */
		lang::String							path;
		/**
		 * What the save folder is for this run, decided once
		 * (FileManager::saveFolderState): THERE (held open: found there,
		 * carried over or made by this start), OUT_OF_REACH (it could not
		 * be made for good: the game saves nothing), IN_THE_WAY, SHORTAGE,
		 * or MISSING where the start was stopped before it was made. The
		 * game takes it as it is (platform::SaveFolderDecision).
		 */
		platform::FileManager::SaveFolderState	state;
	};

	/**
	 * Prepares the save folder and returns its path with what it is for the
	 * run; "" (and nothing done) when dataFolder is "".
	 *
	 * When the save folder is missing, publisher and product are both
	 * non-empty and the older folder is a folder (or a link to one), the
	 * older folder is copied to it (when the older folder is a link, the
	 * folder it leads to); the older folder itself is only read. An older
	 * "folder" that is none (a file, a named pipe, a link to either, a link
	 * that leads nowhere) is nothing to carry over: one line of log names
	 * it (a link with where it leads), and the save folder is made. Nothing
	 * there (ENOENT, or ENOTDIR: a file on the way) is nothing to carry over,
	 * without a word; an older folder that cannot be looked at for any other
	 * reason (a refusal, a loop, a name too long, a disk error) is not
	 * carried over, told as a failed copy is (below), and a shortage then
	 * ends the start.
	 *
	 * Entries in the older folder that are neither files, folders nor
	 * links are left out, and one line of log names them; so are entries
	 * that cannot be read for a reason that a later start meets again (a
	 * refusal, a disk error, a name too long), or that lie too deep, one
	 * line for each reason. A line names at most five entries, relative to
	 * the older folder, then tells how many more; every name in a line is
	 * as lang::printable gives it, a long one shortened (its start and end).
	 * No line that this preparation logs or throws is longer than
	 * LINE_BYTES.
	 *
	 * Only a shortage that a later start can expect to have passed
	 * (platform::FileManager::isShortage: no file descriptor, memory or room
	 * left, a lease; std::bad_alloc) ends the start: when the copy, the
	 * older folder's lock, the folder the copy is made in, its rename into
	 * place or the removal of an earlier start's leftover fails for one,
	 * nothing of the copy stays, the save folder is not made, and a
	 * lang::Exception names the older folder and the reason, so the next
	 * start carries the old saves over. Any other failure of the copy is
	 * told once in log, naming the older folder and the reason, and the save
	 * folder is made empty; later starts find it and copy nothing, unless
	 * the player removes it. A leftover of an earlier start that cannot be
	 * removed for such a reason stays beside the carried saves, told once.
	 * A save folder that cannot be made (a data folder on a read-only file
	 * system, or not the player's to write) is not made, without a word
	 * here: the game finds out when it saves (its saves say why). Old saves
	 * that were not carried over then are told as above, but advising no
	 * move of a folder that is not there: a later start carries them over.
	 *
	 * The copy's folders and files are the player's to write and remove,
	 * whatever the older folder's modes (FileManager::copy).
	 *
	 * The copy is made under the older folder's lock (FileManager::
	 * lockFolder), so starts at once copy one at a time, and a later one's
	 * rename into place finds the save folder made (its copy goes, without
	 * a word); on a file system that offers no locks
	 * (ENOLCK, EOPNOTSUPP) it is made without. It goes to a new name in the
	 * folder copiesFolder, which holds nothing else, and is renamed into
	 * place whole. A start cut short leaves no save folder, or only that
	 * folder behind: the next start removes what it holds (under the lock
	 * while the save folder is missing) and copies anew. A start that has
	 * to wait for the lock says once in log what it waits for.
	 *
	 * What the save folder is, prepare asks platform::FileManager::
	 * saveFolderState once, before anything is carried or made; the carry,
	 * the making and the game go by that answer, and nothing looks at the
	 * save folder's path again (where another start made it while this one
	 * copied, the rename into place and the making say so). Where something
	 * stands in its way (a file, a link to one, a link that leads nowhere,
	 * as to a drive not mounted, or that cannot be followed), it is left as
	 * it is: nothing is copied or made through it (the game's lock of it
	 * tells the player). A shortage while the save folder is looked at ends
	 * the start where old saves are there to be carried over (a
	 * lang::Exception as for a shortage of the copy, naming them), so that
	 * nothing makes it without them; without old saves, the game's lock
	 * names the save folder's shortage.
	 *
	 * stop, when given, is asked while the copy waits for the lock and
	 * while it copies: when it answers true, the copy ends within a
	 * fraction of a second, nothing of it is left, nothing more is logged,
	 * and the save folder is not made (its path is returned all the same),
	 * so the next start carries the old saves over.
	 */
	static Prepared		prepare( platform::FileManager& files, const Log& log, const lang::String& dataFolder,
		const lang::String& identifier, const lang::String& publisher, const lang::String& product,
		const Stop& stop = nullptr );

	/** How many bytes a line that prepare logs or throws takes at most, however long the names in it are: a line's bound (lang::LINE_BYTES). */
	static const int	LINE_BYTES;

	/** The folder beside the save folder where its copy is made: the save folder's path plus ".copying". */
	static lang::String	copiesFolder( const lang::String& saveFolder );
};

#endif

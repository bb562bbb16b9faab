#ifndef FRAMEWORK_SHELL_SAVEFOLDER_H
#define FRAMEWORK_SHELL_SAVEFOLDER_H

#include <lang/String.h>

#include <functional>

namespace platform
{
class FileManager;
}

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

	/**
	 * Prepares the save folder and returns its path; "" (and nothing done)
	 * when dataFolder is "".
	 *
	 * When the save folder is missing, publisher and product are both
	 * non-empty and the older folder exists, the older folder is copied to
	 * it (when the older folder is a link, the folder it leads to); the
	 * older folder itself is only read. Entries in it that are neither
	 * files, folders nor links are left out, and one line of log names
	 * them; so are entries that the system refuses to let be read, or that
	 * lie too deep, one line for each reason. A line names at most five
	 * entries, relative to the older folder, then tells how many more;
	 * every name in a line is as lang::printable gives it, a long one
	 * shortened (its start and end), so that a line stays a few hundred
	 * bytes long.
	 *
	 * When the older folder itself refuses to be read (or locked), log says
	 * so once, naming it and the reason, and the save folder is created
	 * with the folders above it; later starts find it and copy nothing,
	 * unless the player removes it. When the copy fails for any other
	 * reason (no file descriptor or memory left, a disk error, a full disk,
	 * a leftover in copiesFolder that cannot be removed), nothing is left
	 * out for good: nothing of the copy stays, the save folder is not made,
	 * and a lang::Exception names the older folder and the reason (the
	 * start ends), so the next start carries the old saves over. Errors in
	 * creating the save folder are ignored: the caller finds out when it
	 * uses the folder.
	 *
	 * The copy is made under the older folder's lock (FileManager::
	 * lockFolder), so starts at once copy one at a time and the later ones
	 * find the save folder made. It goes to a new name in the folder
	 * copiesFolder, which holds nothing else, and is renamed into place
	 * whole. A start cut short leaves no save folder, or only that folder
	 * behind: the next start, under the lock, removes what it holds and
	 * copies anew. Without the lock (a folder that cannot be locked)
	 * nothing is copied. A start that has to wait for the lock says once
	 * in log what it waits for.
	 *
	 * stop, when given, is asked while the copy waits for the lock and
	 * while it copies: when it answers true, the copy ends within a
	 * fraction of a second, nothing of it is left, nothing more is logged,
	 * and the save folder is not made (its path is returned all the same),
	 * so the next start carries the old saves over.
	 */
	static lang::String	prepare( platform::FileManager& files, const Log& log, const lang::String& dataFolder,
		const lang::String& identifier, const lang::String& publisher, const lang::String& product,
		const Stop& stop = nullptr );

	/** The folder beside the save folder where its copy is made: the save folder's path plus ".copying". */
	static lang::String	copiesFolder( const lang::String& saveFolder );
};

#endif

#ifndef FRAMEWORK_SHELL_SAVEFOLDER_H
#define FRAMEWORK_SHELL_SAVEFOLDER_H

#include <lang/String.h>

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
	/**
	 * Prepares the save folder and returns its path; "" (and nothing done)
	 * when dataFolder is "".
	 *
	 * When the save folder is missing, publisher and product are both
	 * non-empty and the older folder exists, the older folder is copied to
	 * it; the older folder itself is only read. When that copy is not made
	 * or fails, the save folder is created with the folders above it.
	 * Errors are ignored: the caller finds out when it uses the folder.
	 *
	 * The copy is made under the older folder's lock (FileManager::
	 * lockFolder), so starts at once copy one at a time and the later ones
	 * find the save folder made. It goes to a new name in the folder
	 * copiesFolder, which holds nothing else, and is renamed into place
	 * whole. A start cut short leaves no save folder, or only that folder
	 * behind: the next start, under the lock, removes what it holds and
	 * copies anew. Without the lock (a folder that cannot be locked)
	 * nothing is copied.
	 */
	static lang::String	prepare( platform::FileManager& files, const lang::String& dataFolder,
		const lang::String& identifier, const lang::String& publisher, const lang::String& product );

	/** The folder beside the save folder where its copy is made: the save folder's path plus ".copying". */
	static lang::String	copiesFolder( const lang::String& saveFolder );
};

#endif

#ifndef PLATFORM_SAVEFOLDERDECISION_H
#define PLATFORM_SAVEFOLDERDECISION_H

#include <platform/FileManager.h>

#include <lang/String.h>

namespace platform
{

/**
 * What the save folder is for this run, as the launch decided it once
 * (FileManager::saveFolderState, after carrying the old saves over or
 * making it), handed from the shell to the game: the game takes it as it
 * is, so nothing looks at the folder's path again, whatever changes there
 * while the run goes on. A folder that is there comes held open: the game
 * locks that folder and keeps its files below it. One decision waits at a
 * time. Any thread.
 */
class SaveFolderDecision
{
public:
	/** Leaves state, the decision about the save folder at path, for the game to take (one not taken goes). */
	static void hand(const lang::String& path, FileManager::SaveFolderState state);

	/**
	 * Takes the decision left for the save folder at path: true, with
	 * state, when there is one (it is then gone); false when none was left
	 * for that path (state stays as it was).
	 */
	static bool take(const lang::String& path, FileManager::SaveFolderState& state);

	/** Drops a decision not taken: a folder it holds open closes. */
	static void drop();
};

} // platform

#endif

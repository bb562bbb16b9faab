#include <platform/FileManager.h>

#include <cerrno>

namespace platform
{

namespace
{

/** What is at a path that lookAt found, for a folder of saves: there, missing, in the way, or why not. */
FileManager::SaveFolderState stateOf(const FileManager::PathInfo& found)
{
	typedef FileManager FM;
	FM::SaveFolderState state;
	state.found = found;
	const FM::Kind kind = found.kind == FM::LINK ? found.leadsTo : found.kind;
	if (kind == FM::FOLDER)
		state.kind = FM::THERE;
	else if (kind != FM::NOTHING)
		state.kind = FM::IN_THE_WAY;
	else if (found.kind == FM::LINK)
	{
		// A link that leads nowhere or cannot be followed stands in the way,
		// but for a shortage while it was followed.
		state.kind = FM::isShortage(found.linkError) ? FM::SHORTAGE : FM::IN_THE_WAY;
		state.error = state.kind == FM::SHORTAGE ? found.linkError : 0;
	}
	else if (found.error == ENOENT)
		state.kind = FM::MISSING;
	else
	{
		state.kind = FM::isShortage(found.error) ? FM::SHORTAGE : FM::OUT_OF_REACH;
		state.error = found.error;
	}
	return state;
}

} // namespace

FileManager::SaveFolderState FileManager::saveFolderState(const lang::String& path, bool make)
{
	lang::String folder = path;
	while (folder.length() > 1 && folder.endsWith("/"))
		folder = folder.substring(0, folder.length() - 1);
	SaveFolderState state = stateOf(lookAt(folder));
	if (state.kind != MISSING || !make)
		return state;
	if (createFolder(folder, true))
		return stateOf(lookAt(folder));
	const int err = errno;
	if (err == EEXIST)
	{
		// Something else made it meanwhile: what it is now (nothing, if it went again).
		state = stateOf(lookAt(folder));
		if (state.kind != MISSING)
			return state;
	}
	state.kind = isShortage(err) ? SHORTAGE : OUT_OF_REACH;
	state.error = err;
	return state;
}

} // platform

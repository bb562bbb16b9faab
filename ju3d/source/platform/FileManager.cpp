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

/**
 * The look at the folder for saves at folder: opened where it is a folder
 * (or a link to one), else what is there, as lookAt finds it.
 */
FileManager::SaveFolderState look(FileManager& files, const lang::String& folder)
{
	typedef FileManager FM;
	FM::SaveFolderState state;
	state.folder = files.openFolder(folder);
	if (state.folder)
	{
		state.kind = FM::THERE;
		return state;
	}
	const int err = errno;
	state = stateOf(files.lookAt(folder));
	// A folder that could not be opened (not readable, no descriptor or
	// memory left), or that came meanwhile: not to be locked.
	if (state.kind == FM::THERE)
		state.error = err;
	return state;
}

/** path without the slashes at its end. */
lang::String withoutTrailingSlashes(const lang::String& path)
{
	lang::String folder = path;
	while (folder.length() > 1 && folder.endsWith("/"))
		folder = folder.substring(0, folder.length() - 1);
	return folder;
}

} // namespace

FileManager::SaveFolderState FileManager::saveFolderState(const lang::String& path, bool make)
{
	SaveFolderState state = look(*this, withoutTrailingSlashes(path));
	if (state.kind != MISSING || !make)
		return state;
	return makeSaveFolder(path);
}

FileManager::SaveFolderState FileManager::makeSaveFolder(const lang::String& path)
{
	const lang::String folder = withoutTrailingSlashes(path);
	bool made = createFolder(folder, false);
	int err = made ? 0 : errno;
	const int slash = folder.lastIndexOf('/');
	if (!made && err == ENOENT && slash > 0)
	{
		// The folders above it first.
		made = createFolder(folder.substring(0, slash), true) && createFolder(folder, false);
		err = made ? 0 : errno;
	}
	SaveFolderState state;
	if (made)
	{
		state = look(*this, folder);
		state.made = state.kind == THERE;
		return state;
	}
	if (err == EEXIST)
	{
		// Something else made it meanwhile: what it is now (nothing, if it went again).
		state = look(*this, folder);
		if (state.kind != MISSING)
			return state;
	}
	state.kind = isShortage(err) ? SHORTAGE : OUT_OF_REACH;
	state.error = err;
	return state;
}

} // platform

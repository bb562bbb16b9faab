#ifndef SCRIPTFILEPATH_H
#define SCRIPTFILEPATH_H

#include <lang/String.h>

namespace framework
{
class App;
}

/**
 * A file that a script names, kept inside its folder (the data folder or
 * the save folder): made by dataFilePath or saveFilePath, which refuse a
 * name that leads out, and opened or replaced only through a resolution
 * of the name below the folder's descriptor that cannot lead out either.
 *
 * The name is followed by suffix and joined onto the folder as the program
 * always joined it (io::PathName: backslashes as "/", "." and ".." segments
 * folded; the save folder itself passes unchanged, io::pathInFolder). Leading "/" and "\" of the name are dropped first, so an
 * absolute name names a file of the folder, also when the folder is the
 * working directory. The name ends at its first zero byte, as the file
 * system sees it. The joined path must lie below the folder: a ".." that
 * climbs above it, also one that the folding leaves in place, is refused.
 * The folding goes by the names alone; the path must then also stay below
 * the folder as the system resolves it, following the symbolic links on
 * its way (leadsOutOfFolder).
 *
 * A check of a path and a later open of the same path are two resolutions,
 * and whoever may write in the folder can swap a sub-folder for a link in
 * between. So the file is never opened by its path: openForReading and
 * replace resolve the name once more, below a descriptor of the folder,
 * and use what that resolution found (the file itself; for a replacement
 * the folder that holds it, for the temporary file, the rename and the
 * flush alike). A link that leads out by then refuses the operation as the
 * check refuses the name. The data folder is opened by its path for each
 * of them; the save folder is the one that its lock holds open
 * (SaveFolderLock::folder), so a file of a save folder that no lock holds
 * is never opened nor written.
 *
 * Refusals throw io::IOException naming the name as given, as
 * lang::printable shows it: "Refused file name \"{0}\": it leads out of its
 * folder", "Refused file name \"{0}\": a link in its path leads out of its
 * folder", and "Refused file name \"{0}\": it names no file" for an empty
 * name or one that names the folder itself ("", "/", ".", "a/..");
 * io::PathName's errors for a name too long.
 */
class ScriptFilePath
{
public:
	/** The full path: the folder joined with the name. */
	const lang::String&	path() const	{return m_path;}

	/**
	 * Opens the file for reading, close-on-exec; a pipe opens at once
	 * instead of waiting for a writer (reads wait as they always do), and a
	 * terminal does not become the process's controlling terminal.
	 * Returns the descriptor, or -1 with errno set when the system cannot
	 * open it (a missing file, no access, no descriptor left).
	 * @exception io::IOException the refusal of a link that leads out.
	 */
	int					openForReading() const;

	/**
	 * Replaces the file whole (writeFileAtomically) in the folder that holds
	 * it as one resolution below the folder finds it.
	 * @exception io::IOException the refusal of a link that leads out;
	 *            writeFileAtomically's failures, "Failed to open a temporary
	 *            file for {0} with errno {1} ({2})" also when the folder that
	 *            should hold the file is missing or no folder, or is a save
	 *            folder that no lock holds (its error number why).
	 */
	void				replace( const void* data, int size ) const;

private:
	/** folderFd of a file of the data folder: the folder is opened by its path. */
	static const int	BY_PATH = -2;

	/** The folder joined with "" (ending in "/"; empty for the working directory). */
	lang::String	m_folder;
	/** The folder joined with the name. */
	lang::String	m_path;
	/** The name as the script gave it, for refusals. */
	lang::String	m_name;
	/** The save folder's descriptor that its lock holds (not owned); -1 where none holds it; BY_PATH. */
	int				m_folderFd;
	/** Where m_folderFd is -1: why the save folder is out of reach (the system's error number). */
	int				m_unreachable;

	ScriptFilePath( const lang::String& folder, const lang::String& path, const lang::String& name, int folderFd,
		int unreachable );

	/** The path below the folder. */
	const char*		relative() const;

	/**
	 * A descriptor of the folder: the one held, or one opened by the path,
	 * which is also put in opened for the caller to close (else -1); -1
	 * with errno when there is none.
	 */
	int				folder( int& opened ) const;

	friend ScriptFilePath	dataFilePath( const framework::App& app, const lang::String& name, const char* suffix );
	friend ScriptFilePath	saveFilePath( const lang::String& name, int folderFd, int unreachable );
};

/** A file of the data folder: framework::App::path of the name. */
ScriptFilePath	dataFilePath( const framework::App& app, const lang::String& name, const char* suffix = "" );

/**
 * A file of the save folder, below io::AppDataOutputStream's root path,
 * found below folderFd, the descriptor of that folder that its lock holds
 * (SaveFolderLock::folder); with none (-1), the file is neither opened nor
 * replaced, which fail with unreachable (SaveFolderLock::unreachable).
 */
ScriptFilePath	saveFilePath( const lang::String& name, int folderFd, int unreachable );

/**
 * True when the path relative (names joined by "/") below folder ("" for
 * the working directory) leads out of the folder as the system resolves it:
 * a ".." above the folder, or a symbolic link on the way, the last name
 * included, whose target is absolute or climbs above the folder. A link
 * whose relative target stays inside is followed. Where the resolution
 * cannot go on (a missing name, a file in the middle, no access, too many
 * links), it stops inside: the file operation then fails there on its own.
 *
 * The system resolves it (openat2 with RESOLVE_BENEATH, from the folder);
 * where it lacks that call, or with byComponents, the resolution goes name
 * by name from the folder's descriptor, each name opened without following
 * it from the descriptor of the folder before it, each link read through
 * its own descriptor.
 */
bool			leadsOutOfFolder( const lang::String& folder, const lang::String& relative, bool byComponents = false );

#endif

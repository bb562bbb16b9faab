#ifndef SCRIPTFILEPATH_H
#define SCRIPTFILEPATH_H

#include <lang/String.h>

namespace framework
{
class App;
}

/**
 * The paths of the files that scripts name: each stays inside its folder
 * (the data folder or the save folder) or is refused.
 *
 * The name is followed by suffix and joined onto the folder as the program
 * always joined it (io::PathName: backslashes as "/", "." and ".." segments
 * folded). Leading "/" and "\" of the name are dropped first, so an
 * absolute name names a file of the folder, also when the folder is the
 * working directory. The name ends at its first zero byte, as the file
 * system sees it. The joined path must lie below the folder: a ".." that
 * climbs above it, also one that the folding leaves in place, is refused.
 * The folding goes by the names alone; the path must then also stay below
 * the folder as the system resolves it, following the symbolic links on
 * its way (leadsOutOfFolder).
 *
 * Both throw io::IOException naming the name as given: "Refused file name
 * \"{0}\": it leads out of its folder", "Refused file name \"{0}\": a link
 * in its path leads out of its folder", and "Refused file name \"{0}\": it
 * names no file" for an empty name or one that names the folder itself
 * ("", "/", ".", "a/.."); io::PathName's errors for a name too long.
 */

/** The full path of a file of the data folder: framework::App::path of the name. */
lang::String	dataFilePath( const framework::App& app, const lang::String& name, const char* suffix = "" );

/** The full path of a file of the save folder, below io::AppDataOutputStream's root path. */
lang::String	saveFilePath( const lang::String& name );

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
 * where it lacks that call, or with byComponents, each name is looked at
 * with lstat and each link read with readlink.
 */
bool			leadsOutOfFolder( const lang::String& folder, const lang::String& relative, bool byComponents = false );

#endif

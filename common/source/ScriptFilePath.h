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
 *
 * Both throw io::IOException naming the name as given: "Refused file name
 * \"{0}\": it leads out of its folder", and "Refused file name \"{0}\": it
 * names no file" for an empty name or one that names the folder itself
 * ("", "/", ".", "a/.."); io::PathName's errors for a name too long.
 */

/** The full path of a file of the data folder: framework::App::path of the name. */
lang::String	dataFilePath( const framework::App& app, const lang::String& name, const char* suffix = "" );

/** The full path of a file of the save folder, below io::AppDataOutputStream's root path. */
lang::String	saveFilePath( const lang::String& name );

#endif

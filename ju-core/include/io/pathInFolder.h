#ifndef IO_PATHINFOLDER_H
#define IO_PATHINFOLDER_H

#include "lang/String.h"

namespace io {

/**
 * The path of name in folder, where folder is named by the system (the
 * user's data folder from the environment or the password database) and
 * name by the program: folder passes unchanged (a backslash, "." or ".."
 * in it is part of a name, as the system reads it), followed by "/" unless
 * it ends in one, followed by name as io::PathName parses it (one leading
 * "/" or "\" dropped, backslashes as "/", dot segments folded). An empty
 * folder is the working directory: the result is then io::PathName(folder,
 * name).
 *
 * Like io::PathName, this does not keep the result inside the folder.
 *
 * Only the name is held to io::PathName's limits: the folder may be as long
 * as the system lets it be (a path of up to 4,095 bytes on Linux); whether
 * the system takes the whole path is for the system to say when it is
 * used.
 *
 * @exception io::IOException io::PathName's errors for a name too long for
 *   it, without its leading "/" or "\": "Too long path name: \"{0}\"" (more
 *   than 249 characters) or, for a name near that length, "Path name
 *   buffer overflow, {0} bytes. Initial path name was \"{1}\"." (its
 *   buffer). With an empty folder, the join's "Too long path name: \"{0}\"
 *   and \"{1}\"" for a name of more than 252 characters, or the overflow.
 */
lang::String pathInFolder(const lang::String& folder, const lang::String& name);

} // namespace io

#endif

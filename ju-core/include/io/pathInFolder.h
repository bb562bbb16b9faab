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
 * @exception io::IOException "Too long path name: \"{0}\" and \"{1}\"" as
 *   io::PathName's join throws it: a folder of more than 249 characters, or
 *   name longer than 252 minus the folder's length.
 */
lang::String pathInFolder(const lang::String& folder, const lang::String& name);

} // namespace io

#endif

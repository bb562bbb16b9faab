#include "io/pathInFolder.h"

#include "io/PathName.h"

#include <cstring>

namespace io {

lang::String pathInFolder(const lang::String& folder, const lang::String& name) {
  const size_t length = std::strlen(folder.c_str());
  // The working directory: the join is the whole answer, and checks the name.
  if (length == 0)
    return PathName(folder, name).toString();
  const char* relative = name.c_str();
  if (*relative == '/' || *relative == '\\')
    ++relative;
  // Only the name is held to PathName's limits: the folder is as long as
  // the system lets it be.
  const PathName below{lang::String(relative)};
  lang::String path(folder);
  if (folder.c_str()[length - 1] != '/')
    path.append("/");
  path.append(below.toString());
  return path;
}

} // namespace io

#include "io/pathInFolder.h"

#include "io/PathName.h"

#include <cstring>

namespace io {

lang::String pathInFolder(const lang::String& folder, const lang::String& name) {
  // The join checks the lengths, and is the whole answer for the working directory.
  const PathName joined(folder, name);
  const size_t length = std::strlen(folder.c_str());
  if (length == 0)
    return joined.toString();
  const char* relative = name.c_str();
  if (*relative == '/' || *relative == '\\')
    ++relative;
  lang::String path(folder);
  if (folder.c_str()[length - 1] != '/')
    path.append("/");
  path.append(PathName(relative).toString());
  return path;
}

} // namespace io

#include "io/IOException.h"
#include "io/pathInFolder.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

using testfiles::str;

TEST(PathInFolder, TheFolderPassesAsTheSystemNamesItTheNameFoldsAsAPathName) {
  const struct {
    const char *folder, *name, *path;
  } cases[] = {
      // The folder: a backslash and dot segments are parts of its names.
      {"/d/back\\slash", "settings.lua", "/d/back\\slash/settings.lua"},
      {"/d/x\\..\\y", "settings.lua", "/d/x\\..\\y/settings.lua"},
      {"/d/x/../y", "a", "/d/x/../y/a"},
      {"/d/./y\\", "a", "/d/./y\\/a"},
      {"/d/", "a", "/d/a"},
      {"/d", "", "/d/"},
      // The name: PathName's rules.
      {"/d", "/a", "/d/a"},
      {"/d", "\\a", "/d/a"},
      {"/d", "sub\\a.lua", "/d/sub/a.lua"},
      {"/d", "sub/../a.lua", "/d/a.lua"},
      {"/d", "./a.lua", "/d/a.lua"},
      // The working directory: PathName's join.
      {"", "sub\\a.lua", "sub/a.lua"},
      {"", "/a.lua", "/a.lua"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(io::pathInFolder(c.folder, c.name)), c.path) << c.folder << " | " << c.name;
}

TEST(PathInFolder, TooLongIsThePathNameMessage) {
  const std::string folder(240, 'r');
  const std::string name(20, 'n');
  EXPECT_THROW_MSG(io::pathInFolder(folder.c_str(), name.c_str()), io::IOException,
                   "Too long path name: \"" + folder + "\" and \"" + name + "\"");
}

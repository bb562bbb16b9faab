#include "io/IOException.h"
#include "io/pathInFolder.h"
#include "io/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace {

/** The path that pathInFolder gives, or "throws " and the message of its exception. */
std::string outcome(const std::string& folder, const std::string& name) {
  try {
    return str(io::pathInFolder(folder.c_str(), name.c_str()));
  } catch (const io::IOException& e) {
    return "throws " + testfiles::message(e);
  }
}

/** A folder path of exactly length bytes: "/" and names of at most 200 bytes. */
std::string folderOf(size_t length) {
  std::string folder;
  while (folder.size() < length) {
    const size_t left = length - folder.size();
    // No name of a single byte at the end: "/" alone would end the folder.
    const size_t name = left > 201 ? (left - 201 == 1 ? 199 : 200) : left - 1;
    folder += "/" + std::string(name, static_cast<char>('a' + folder.size() % 26));
  }
  return folder;
}

} // namespace

TEST(PathInFolder, AFolderOfAnyLengthPassesWhole) {
  // The save folder, in data folders around the length where the high
  // scores (215 to 216) and then the settings (217 to 218) stopped fitting
  // with the folder, at and past the length of a path name, and as long as
  // the system takes and longer: the system refuses that one where it is used.
  const std::string saveFolder = "/com.example.game";
  const std::vector<std::string> folders = {
      folderOf(215) + saveFolder, folderOf(216) + saveFolder, folderOf(217) + saveFolder,
      folderOf(218) + saveFolder, folderOf(249), folderOf(250), folderOf(251), folderOf(252), folderOf(1000),
      folderOf(4000), folderOf(4095), folderOf(4096), folderOf(5000),
  };
  for (const std::string& folder : folders) {
    for (const char* name : {"settings.lua", "highscores.lua"})
      EXPECT_EQ(outcome(folder, name), folder + "/" + name) << folder.size() << " bytes, " << name;
    // The name still folds, and a folder ending in "/" takes no second one.
    EXPECT_EQ(outcome(folder + "/", "\\sub\\..\\a.lua"), folder + "/a.lua") << folder.size() << " bytes";
  }
  ASSERT_EQ(folderOf(4000).size(), 4000u);
  ASSERT_EQ((folderOf(216) + saveFolder).size(), 233u);
}

TEST(PathInFolder, TheNameAloneIsHeldToThePathNameLimits) {
  // Whatever the folder's length: the name without its leading "/" as a
  // path name of its own (a base name alone takes 2n + 4 of the buffer's
  // 500 bytes, a folder, base name and suffix 2n + 6).
  const std::string base248(248, 'n'), base249(249, 'n'), base250(250, 'n');
  const std::string parts247 = "d/" + std::string(243, 'n') + ".s", parts248 = "d/" + std::string(244, 'n') + ".s";
  for (const std::string& folder : {std::string("/d"), folderOf(240), folderOf(4000)}) {
    EXPECT_EQ(outcome(folder, base248), folder + "/" + base248) << folder.size();
    EXPECT_EQ(outcome(folder, "/" + base248), folder + "/" + base248) << folder.size();
    EXPECT_EQ(outcome(folder, parts247), folder + "/" + parts247) << folder.size();
    EXPECT_EQ(outcome(folder, base249).substr(0, 34), "throws Path name buffer overflow, ") << folder.size();
    EXPECT_EQ(outcome(folder, parts248).substr(0, 34), "throws Path name buffer overflow, ") << folder.size();
    EXPECT_EQ(outcome(folder, base250), "throws Too long path name: \"" + base250 + "\"") << folder.size();
  }
  // The working directory: the join's limits, as ever.
  const std::string name253(253, 'n');
  EXPECT_EQ(outcome("", name253), "throws Too long path name: \"\" and \"" + name253 + "\"");
  EXPECT_EQ(outcome("", base248), base248);
}

/*
 * Pins down the two ways of guessing a file format, from the end of a name or from the first bytes
 * of the content, with 0 for no match.
 */
#include "io/FileFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

io::FileFormat byContent(const std::string& bytes) {
  lang::Array<char> data;
  data.resize(static_cast<int>(bytes.size()), 0);
  for (size_t i = 0; i < bytes.size(); ++i)
    data.m_a[i] = bytes[i];
  return io::guessFileFormat(data);
}

} // namespace

TEST(FileFormat, ByName) {
  // Case is ignored and the last three letters count, dot or not, but the name must be longer than
  // four characters: "imagebmp" gives 1, "abmp" 0.
  struct {
    const char* name;
    int format;
  } cases[] = {
      {"x.PNG", 6},  {".png", 0},    {"ab.jpeg", 0}, {"imagebmp", 1}, {"a.bmp", 1},  {"a.tga", 2}, {"a.jpg", 3},
      {"a.dds", 4},  {"a.psd", 5},   {"a.pcx", 7},   {"a.pnm", 8},    {"a.gif", 9},  {"a.tif", 10}, {"a.ntx", 11},
      {"a.pvr", 12}, {"a.WaV", 13},  {"a.mp3", 14},  {"a.hgr", 15},   {"a.txt", 0},  {"", 0},      {"bmp", 0},
      {"abmp", 0},   {"data/level.lua", 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(io::guessFileFormat(lang::String(c.name)), c.format) << c.name;
}

TEST(FileFormat, ByContent) {
  // Four bytes are too few even when they match. Strings with a zero byte inside get an explicit
  // length, or they would end at it.
  struct {
    std::string bytes;
    int format;
  } cases[] = {
      {"\x89PNG\x0D", 6},
      {"\x89PNG", 0}, // four bytes only
      {"RIFF!", 13},
      {std::string("\xFF\xD8\xFF\xE0\0", 5), 3},
      {"\xFF\xD8\xFF\xE1x", 3},
      {"\xFF\xD8\xFF\xE8x", 3},
      {"\xFF\xD8\xFF\xE2x", 0},
      {"GIF89a", 9},
      {"8BPS..", 5},
      {"\x0A\x02\x01\x01x", 7},
      {"\x0A\x03\x01\x01x", 7},
      {"\x0A\x05\x01\x01x", 7},
      {"\x0A\x04\x01\x01x", 0},
      {"hgrf\x01", 15},
      {std::string("RI\0F!", 5), 0}, // a zero byte among the first four
      {"", 0},
      {"riff!", 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(byContent(c.bytes), c.format) << c.bytes;
}

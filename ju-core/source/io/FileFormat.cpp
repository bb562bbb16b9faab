/*
 * Guesses a file's format either from the last three characters of its name or from the first four
 * bytes of its content. Both overloads return FILEFORMAT_UNKNOWN when nothing matches or the input
 * is shorter than five.
 */
#include "io/FileFormat.h"

#include <cctype>
#include <cstring>

namespace io {

FileFormat guessFileFormat(const lang::String& name) {
  static const char* const SUFFIXES[] = {"bmp", "tga", "jpg", "dds", "psd", "png", "pcx", "pnm",
                                         "gif", "tif", "ntx", "pvr", "wav", "mp3", "hgr"};
  int len = name.length();
  if (len < 5)
    return FILEFORMAT_UNKNOWN;
  char suffix[4];
  for (int i = 0; i < 3; ++i)
    suffix[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name.c_str()[len - 3 + i])));
  suffix[3] = 0;
  // The result is the table index plus one, so SUFFIXES must stay in the order of the FileFormat
  // values: "png" is at index 5 and gives 6.
  for (int i = 0; i < 15; ++i)
    if (std::strcmp(suffix, SUFFIXES[i]) == 0)
      return static_cast<FileFormat>(i + 1);
  return FILEFORMAT_UNKNOWN;
}

FileFormat guessFileFormat(const lang::Array<char>& data) {
  struct Magic {
    const char* bytes;
    FileFormat format;
  };
  static const Magic MAGICS[] = {
      {"\x89PNG", FILEFORMAT_PNG},          {"\xFF\xD8\xFF\xE0", FILEFORMAT_JPG}, {"\xFF\xD8\xFF\xE1", FILEFORMAT_JPG},
      {"\xFF\xD8\xFF\xE8", FILEFORMAT_JPG}, {"GIF8", FILEFORMAT_GIF},             {"8BPS", FILEFORMAT_PSD},
      {"\x0A\x02\x01\x01", FILEFORMAT_PCX}, {"\x0A\x03\x01\x01", FILEFORMAT_PCX}, {"\x0A\x05\x01\x01", FILEFORMAT_PCX},
      {"RIFF", FILEFORMAT_WAV},             {"hgrf", FILEFORMAT_HGR},
  };
  if (data.m_size < 5)
    return FILEFORMAT_UNKNOWN;
  char head[5];
  // Four bytes plus a terminator let strcmp do the comparison; this works because each table entry
  // is four bytes long and contains no zero.
  std::memcpy(head, data.m_a, 4);
  head[4] = 0;
  for (const Magic& m : MAGICS)
    if (std::strcmp(head, m.bytes) == 0)
      return m.format;
  return FILEFORMAT_UNKNOWN;
}

} // namespace io

#ifndef IO_FILEFORMAT_H
#define IO_FILEFORMAT_H

#include "lang/Array.h"
#include "lang/String.h"

namespace io {

/** File kinds, told by name suffix or by the first bytes of the content. */
enum FileFormat {
  FILEFORMAT_UNKNOWN = 0,
  FILEFORMAT_BMP = 1,
  FILEFORMAT_TGA = 2,
  FILEFORMAT_JPG = 3,
  FILEFORMAT_DDS = 4,
  FILEFORMAT_PSD = 5,
  FILEFORMAT_PNG = 6,
  FILEFORMAT_PCX = 7,
  FILEFORMAT_PNM = 8,
  FILEFORMAT_GIF = 9,
  FILEFORMAT_TIF = 10,
  FILEFORMAT_NTX = 11,
  FILEFORMAT_PVR = 12,
  FILEFORMAT_WAV = 13,
  FILEFORMAT_MP3 = 14,
  FILEFORMAT_HGR = 15
};

/**
 * The kind named by the last three characters of name, compared without
 * regard to ASCII case ("bmp", "tga", "jpg", ...; no "." is needed before
 * them). Names of fewer than 5 characters give FILEFORMAT_UNKNOWN.
 */
FileFormat guessFileFormat(const lang::String& name);

/**
 * The kind told by the first four bytes of data (PNG, JPEG, GIF, PSD, PCX,
 * RIFF/WAV, scene file). Fewer than 5 bytes, or a zero byte among the first
 * four, give FILEFORMAT_UNKNOWN.
 */
FileFormat guessFileFormat(const lang::Array<char>& data);

} // namespace io

#endif

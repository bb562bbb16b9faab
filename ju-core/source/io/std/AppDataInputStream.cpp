/*
 * Reads a file below a root folder shared by all streams of this class. The constructor joins root
 * and name into m_path and opens it, so setRootPath must come first and does not affect streams
 * already open. Reads and seeks go straight to the C file, and m_path serves the error messages.
 */
#include "io/AppDataInputStream.h"

#include "ReadableFile.h"

#include "io/FileInputStream.h"
#include "io/IOException.h"
#include "io/pathInFolder.h"
#include "lang/Format.h"
#include "lang/printable.h"
#include "lang/throwError.h"

#include <climits>

namespace io {

lang::String AppDataInputStream::m_rootPath;

void AppDataInputStream::setRootPath(const lang::String& path) { m_rootPath = path; }

AppDataInputStream::AppDataInputStream(const lang::String& name) : m_file(nullptr) {
  m_path = pathInFolder(m_rootPath, name);
  m_file = openReadableFile(m_path.c_str());
  if (!m_file)
    lang::throwError(IOException(lang::Format("Failed to open {0}", FileInputStream::messageName(m_path))));
}

AppDataInputStream::~AppDataInputStream() {
  if (m_file)
    std::fclose(m_file);
}

int AppDataInputStream::read(void* buffer, int size) {
  if (size <= 0)
    return 0;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(size), m_file);
  // A short count at the end of the file is a normal result; only a stream error throws.
  if (got < static_cast<size_t>(size) && std::ferror(m_file))
    lang::throwError(IOException(lang::Format("Failed to read {1} bytes from {0}", lang::printable(m_path), size)));
  return static_cast<int>(got);
}

bool AppDataInputStream::seek(int offset, SeekMode mode) {
  switch (mode) {
  case SEEKMODE_SET:
    return std::fseek(m_file, offset, SEEK_SET) == 0;
  case SEEKMODE_CUR:
    return std::fseek(m_file, offset, SEEK_CUR) == 0;
  case SEEKMODE_END:
    // The offset is added to the end, so -10 lands ten bytes before it.
    return std::fseek(m_file, offset, SEEK_END) == 0;
  default:
    return false;
  }
}

// Measures by seeking to the end and back, so the file must be seekable. The result is capped at
// INT_MAX.
int AppDataInputStream::available() const {
  if (!m_file)
    return 0;
  long pos = std::ftell(m_file);
  std::fseek(m_file, 0, SEEK_END);
  long end = std::ftell(m_file);
  std::fseek(m_file, pos, SEEK_SET);
  if (std::ferror(m_file) || pos < 0 || end < 0)
    lang::throwError(IOException(lang::Format("Failed to seek {0}", lang::printable(m_path))));
  long left = end - pos;
  if (left < 0)
    return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

int AppDataInputStream::regularFileSize(int limit) const { return io::regularFileSize(m_file, m_path, limit); }

lang::String AppDataInputStream::toString() const { return m_path; }

} // namespace io

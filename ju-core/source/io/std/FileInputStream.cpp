/*
 * Reads a plain file, an already open descriptor, or one entry inside a larger bundle file. The
 * constructor asks sm_fileBundle whether it holds the name and, if so, opens the bundle at the
 * entry's offset. From then on m_remaining decides how each method works: -1 means a plain file
 * that the C library bounds, while 0 or more is the number of bytes left in the entry. Whatever
 * moves the position in an entry must update m_remaining with it.
 */
#include "io/FileInputStream.h"

#include "ReadableFile.h"

#include "io/FileBundle.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/printable.h"
#include "lang/throwError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace io {

FileBundle* FileInputStream::sm_fileBundle = nullptr;

// Keeps the tail of a long name, where the file's own name stands: 4 characters of dots and space
// plus the last 124 make 128 before lang::printable has its say.
lang::String FileInputStream::messageName(const lang::String& name) {
  if (name.length() <= 128)
    return lang::printable(name);
  return lang::String("... ") + lang::printable(lang::String(name.c_str() + name.length() - 124, 124));
}

FileInputStream::FileInputStream(const lang::String& name)
    : m_file(nullptr), m_name(name), m_offset(0), m_size(0), m_remaining(-1) {
  lang::String path = name;
  if (sm_fileBundle && sm_fileBundle->containsFile(name)) {
    path = sm_fileBundle->getBundle(name);
    m_offset = sm_fileBundle->getOffset(name);
    m_size = sm_fileBundle->getSize(name);
    if (m_size < 0)
      m_size = 0; // an entry never reads more than it lists
    m_remaining = m_size;
  }
  m_file = openReadableFile(path.c_str());
  if (!m_file) {
    int err = errno;
    lang::throwError(IOException(lang::Format("Failed to open {0} with errno {1}", messageName(name), err)));
  }
  if (m_offset != 0 && std::fseek(m_file, m_offset, SEEK_SET) != 0) {
    // The destructor will not run after a throw from here, so the file is closed by hand.
    std::fclose(m_file);
    m_file = nullptr;
    lang::throwError(IOException(lang::Format("Failed to seek {0}", lang::printable(name))));
  }
}

// Takes over fd: closing m_file closes it, and it is also closed when fdopen fails. A negative fd
// never reaches fdopen, so EBADF stands in for errno.
FileInputStream::FileInputStream(int fd, const lang::String& name)
    : m_file(nullptr), m_name(name), m_offset(0), m_size(0), m_remaining(-1) {
  m_file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!m_file) {
    const int err = fd >= 0 ? errno : EBADF;
    if (fd >= 0)
      ::close(fd);
    lang::throwError(IOException(lang::Format("Failed to open {0} with errno {1}", messageName(name), err)));
  }
}

FileInputStream::~FileInputStream() {
  if (m_file)
    std::fclose(m_file);
}

int FileInputStream::read(void* buffer, int size) {
  int count = size;
  // Stops at the entry's end, since the bundle goes on after it: with 10 bytes listed, two reads
  // of 8 return 8 and 2.
  if (m_remaining >= 0 && m_remaining < count)
    count = m_remaining;
  if (count <= 0)
    return 0;
  size_t got = std::fread(buffer, 1, static_cast<size_t>(count), m_file);
  if (got < static_cast<size_t>(count) && std::ferror(m_file))
    lang::throwError(IOException(lang::Format("Failed to read {1} bytes from {0}", lang::printable(m_name), count)));
  if (m_remaining > 0)
    m_remaining -= static_cast<int>(got);
  return static_cast<int>(got);
}

int FileInputStream::skip(int count) {
  // Skips no further than the data left; a negative count moves nothing and returns 0.
  int n = available();
  if (count < n)
    n = count;
  if (n <= 0)
    return 0;
  if (std::fseek(m_file, n, SEEK_CUR) != 0)
    lang::throwError(IOException(lang::Format("Failed to skip {1} bytes from {0}", lang::printable(m_name), n)));
  if (m_remaining > 0)
    m_remaining -= n;
  return n;
}

bool FileInputStream::seek(int offset, SeekMode mode) {
  if (m_remaining >= 0) {
    // Inside a bundle entry: the target must stay within the entry.
    long long pos = static_cast<long long>(m_size) - m_remaining;
    long long target;
    switch (mode) {
    case SEEKMODE_SET:
      target = offset;
      break;
    case SEEKMODE_CUR:
      target = pos + offset;
      break;
    case SEEKMODE_END:
      target = static_cast<long long>(m_size) + offset;
      break;
    default:
      return false;
    }
    if (target < 0 || target > m_size)
      return false;
    // The target is relative to the entry, the seek to the bundle: entry offset 1000 and target 60
    // give 1060. m_remaining changes only once the seek has succeeded.
    if (std::fseek(m_file, static_cast<long>(m_offset + target), SEEK_SET) != 0)
      return false;
    m_remaining = static_cast<int>(m_size - target);
    return true;
  }

  switch (mode) {
  case SEEKMODE_SET:
    return std::fseek(m_file, offset, SEEK_SET) == 0;
  case SEEKMODE_CUR:
    return std::fseek(m_file, offset, SEEK_CUR) == 0;
  case SEEKMODE_END:
    // Reaches the end by way of the current position: at 30 in a file of 100 bytes, offset -10
    // moves by -10 + 70 and lands on 90.
    return std::fseek(m_file, static_cast<long>(offset) + available(), SEEK_CUR) == 0;
  default:
    return false;
  }
}

int FileInputStream::available() const {
  if (m_remaining >= 0)
    return m_remaining;
  long pos = std::ftell(m_file);
  if (pos < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
    lang::throwError(IOException(lang::Format("Failed to seek {0}", lang::printable(m_name))));
  long end = std::ftell(m_file);
  if (end < 0 || std::fseek(m_file, pos, SEEK_SET) != 0)
    lang::throwError(IOException(lang::Format("Failed to seek {0}", lang::printable(m_name))));
  long left = end - pos;
  if (left < 0)
    return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

int FileInputStream::regularFileSize(int limit) const {
  // For an entry the limit applies to its remaining bytes, so the bundle around it is measured
  // against INT_MAX instead.
  const int fileSize = io::regularFileSize(m_file, m_name, m_remaining >= 0 ? INT_MAX : limit);
  return m_remaining >= 0 ? sizeWithinLimit(m_remaining, m_name, limit) : fileSize;
}

lang::String FileInputStream::toString() const { return m_name; }

} // namespace io

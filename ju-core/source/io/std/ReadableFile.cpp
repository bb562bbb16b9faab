/*
 * Opens files for reading without blocking and works out how many bytes are left in them, so that
 * callers can size a buffer before they load a file whole.
 */
#include "ReadableFile.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/printable.h"
#include "lang/throwError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

FILE* openReadableFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  // Reads wait as they always did; only the open must not.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    // close may overwrite errno, so the error of fdopen is kept across it for the caller.
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

int regularFileSize(FILE* file, const lang::String& name, int limit) {
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    lang::throwError(IOException(lang::Format("{0} is not a regular file", lang::printable(name))));
  const long pos = std::ftell(file);
  if (pos < 0)
    lang::throwError(IOException(lang::Format("Failed to seek {0}", lang::printable(name))));
  // Worked out in 64 bits: a position past the end counts as 0, and a larger remainder is clamped
  // to INT_MAX, so a 5 GB file still fails a limit of 1000 instead of wrapping.
  const long long left = static_cast<long long>(info.st_size) - pos;
  return sizeWithinLimit(left < 0 ? 0 : (left > INT_MAX ? INT_MAX : static_cast<int>(left)), name, limit);
}

int sizeWithinLimit(int size, const lang::String& name, int limit) {
  if (size > limit)
    lang::throwError(IOException(lang::Format("{0} is larger than {1d} bytes", lang::printable(name), limit)));
  return size;
}

} // namespace io

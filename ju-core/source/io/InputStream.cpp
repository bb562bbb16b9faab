/*
 * Skips by reading and discarding up to 256 bytes at a time, returning less than count if read
 * runs dry.
 */
#include "io/InputStream.h"

namespace io {

int InputStream::skip(int count) {
  char buf[256];
  int total = 0;
  while (total < count) {
    int n = count - total;
    if (n > static_cast<int>(sizeof(buf)))
      n = static_cast<int>(sizeof(buf));
    int got = read(buf, n);
    if (got <= 0)
      break;
    total += got;
  }
  return total;
}

} // namespace io

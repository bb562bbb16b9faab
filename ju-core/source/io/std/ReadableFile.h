#ifndef IO_STD_READABLEFILE_H
#define IO_STD_READABLEFILE_H

#include "lang/String.h"

#include <cstdio>

namespace io {

/**
 * Opens path for reading ("rb") without waiting: a pipe without a writer
 * opens at once (and reads as empty) instead of blocking the open. A
 * terminal does not become the process's controlling terminal. The
 * descriptor is closed on exec: a program started later does not get it.
 * Null with errno set when the file cannot be opened.
 */
FILE* openReadableFile(const char* path);

/**
 * The bytes of file from its position to its end, for a caller that reads
 * the file whole: checked on the open descriptor to be a regular file and
 * to hold at most limit bytes. name names the file in messages (as
 * lang::printable shows it).
 * @exception io::IOException "{0} is not a regular file" (a folder, a device,
 *   a pipe or a socket), "{0} is larger than {1d} bytes", "Failed to seek {0}".
 */
int regularFileSize(FILE* file, const lang::String& name, int limit);

/**
 * Throws "{0} is larger than {1d} bytes" when size exceeds limit, else
 * returns size.
 */
int sizeWithinLimit(int size, const lang::String& name, int limit);

} // namespace io

#endif

#ifndef ATOMICFILE_H
#define ATOMICFILE_H

#include <lang/String.h>

/**
 * Replaces the file at path with size bytes of data, or leaves it as it was.
 * The bytes go to a temporary file beside it (path plus ".tmp"), which is
 * closed, checked to hold every byte (closing reports no errors) and then
 * renamed over path. A failure removes the temporary file and throws
 * io::IOException (io::FileNotFoundException when it cannot be created).
 */
void	writeFileAtomically( const lang::String& path, const void* data, int size );

#endif

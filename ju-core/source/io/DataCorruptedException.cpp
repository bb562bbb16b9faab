/*
 * Lets callers catch damaged data separately from other IOExceptions.
 */
#include "io/DataCorruptedException.h"

namespace io {

DataCorruptedException::DataCorruptedException(const lang::Format& message) : IOException(message) {}

} // namespace io

/*
 * Builds the exception by passing its message to the IOException base.
 */
#include "io/FileNotFoundException.h"

namespace io {

FileNotFoundException::FileNotFoundException(const lang::Format& message) : IOException(message) {}

} // namespace io

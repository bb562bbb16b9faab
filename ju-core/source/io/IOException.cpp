/*
 * Builds the exception by passing its message to the lang::Exception base.
 */
#include "io/IOException.h"

namespace io {

IOException::IOException(const lang::Format& message) : lang::Exception(message) {}

} // namespace io

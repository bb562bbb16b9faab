#include "lang/Throwable.h"
#include "lang/Debug.h"
#include <cstdio>

namespace lang {

Throwable::Throwable() {}

Throwable::Throwable(const Format& message) : m_msg(message) {
  // Formatting runs even though the log writes nothing: a malformed pattern throws here.
  char buffer[256];
  m_msg.format(buffer, sizeof(buffer));
  Debug::printf("Created Throwable( \"%s\" )\n", buffer);
}

void Throwable::showExceptionDialog() const {
  std::printf("EXCEPTION: %s\n", m_msg.format().c_str());
  std::fflush(stdout);
}

} // namespace lang

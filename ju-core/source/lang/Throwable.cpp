#include "lang/Throwable.h"
#include "lang/Debug.h"
#include "lang/printable.h"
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
  // A message may quote a text from outside as it came (a script's error).
  std::printf("EXCEPTION: %s\n", controlsEscaped(m_msg.format()).c_str());
  std::fflush(stdout);
}

} // namespace lang

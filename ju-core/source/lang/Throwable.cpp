#include "lang/Throwable.h"
#include "lang/Debug.h"
#include "lang/printable.h"
#include "lang/shortened.h"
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
  // One line (a message's own line feeds escaped), of a line's bound: a
  // message may name a path whole, or quote a script's text.
  std::printf("%s\n", boundedLine("EXCEPTION: ", controlsEscaped(m_msg.format())).c_str());
  std::fflush(stdout);
}

} // namespace lang

#ifndef LANG_THROWABLE_H
#define LANG_THROWABLE_H

#include "lang/Format.h"

namespace lang {

/**
 * Root of all exceptions. Carries its message as a lang::Format, formatted
 * when read: the exception's text is getMessage().format(). Exceptions are
 * thrown by value (see lang::throwError).
 *
 * Constructing from a malformed pattern throws lang::FormatException instead.
 */
class Throwable {
public:
  Throwable();
  Throwable(const Format& message);

  const Format& getMessage() const { return m_msg; }

  /**
   * Writes "EXCEPTION: <text>\n" to standard output: one line (what is still
   * raw in the text escaped, lang::controlsEscaped) of a line's bound
   * (lang::boundedLine).
   */
  void showExceptionDialog() const;

private:
  Format m_msg;
};

} // namespace lang

#endif

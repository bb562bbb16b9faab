#ifndef LANG_FORMAT_H
#define LANG_FORMAT_H

#include "lang/Formattable.h"
#include "lang/String.h"

namespace lang {

/**
 * A message: a pattern with numbered placeholders and up to ten arguments,
 * formatted only when the text is needed.
 *
 * Pattern grammar: "{N}" (one digit N below the argument count) inserts
 * argument N; it may be followed, directly or after a comma, by a number
 * format: "{0,x}", "{1,d}", "{0,0.00}", "{0,#.##}". The letters d, i, x and X
 * print the number as an integer; zeros and '#' before and after a '.'
 * select fixed-point width and decimals; otherwise a number prints as with
 * "%g". Text arguments ignore the number format. A backslash makes the next byte
 * literal ("\\{" is a brace, "\\\\" one backslash). A malformed placeholder
 * throws lang::FormatException.
 *
 * IMPORTANT: the pattern is code, not data. Outside text (file names, script
 * text, network replies, anything read or received) is always passed as an
 * argument, never as the pattern:
 *
 *   Format("Failed to open {0}", fileName)   // right
 *   Format(fileName)                         // wrong: braces in the name
 *                                            // would be read as placeholders
 */
class Format {
public:
  static const int MAX_ARGUMENTS = 10;

  Format();
  Format(const char* pattern);
  Format(const String& pattern);
  Format(const String& pattern, const Formattable& a0);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3, const Formattable& a4);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3, const Formattable& a4, const Formattable& a5);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
         const Formattable& a7);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
         const Formattable& a7, const Formattable& a8);
  Format(const String& pattern, const Formattable& a0, const Formattable& a1, const Formattable& a2,
         const Formattable& a3, const Formattable& a4, const Formattable& a5, const Formattable& a6,
         const Formattable& a7, const Formattable& a8, const Formattable& a9);
  /** The first min(count, 10) arguments of args. */
  Format(const String& pattern, int count, const Formattable* args);

  void setPattern(const String& pattern) { m_pattern = pattern; }
  const String& pattern() const { return m_pattern; }
  /** The number of arguments given. */
  int arguments() const { return m_count; }
  /** Argument slot index (0 to 9); slots at arguments() and above are empty. */
  const Formattable& getArgument(int index) const { return m_args[index]; }

  /**
   * Writes the text into buffer, cut to size - 1 bytes and terminated
   * (nothing when size is 0); returns the full length plus 1, the size
   * that would have been needed.
   */
  int format(char* buffer, int size) const;

  /** The text. */
  String format() const;

private:
  String m_pattern;
  int m_count;
  Formattable m_args[MAX_ARGUMENTS];

  void setArgs(int count, const Formattable* const* args);
};

} // namespace lang

#endif

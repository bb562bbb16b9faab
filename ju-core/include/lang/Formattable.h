#ifndef LANG_FORMATTABLE_H
#define LANG_FORMATTABLE_H

#include "lang/String.h"

namespace lang {

/**
 * One argument of a lang::Format: empty, a number (double) or a text.
 * Integers are passed as numbers.
 */
class Formattable {
public:
  enum Type { TYPE_NONE = 0, TYPE_NUMBER = 1, TYPE_STRING = 2 };

  Formattable() : m_number(0.0), m_text(), m_type(TYPE_NONE) {}
  Formattable(double v) : m_number(v), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(float v) : m_number(v), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(int v) : m_number(v), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(unsigned v) : m_number(v), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(long v) : m_number(static_cast<double>(v)), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(unsigned long v) : m_number(static_cast<double>(v)), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(long long v) : m_number(static_cast<double>(v)), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(unsigned long long v) : m_number(static_cast<double>(v)), m_text(), m_type(TYPE_NUMBER) {}
  Formattable(const String& v) : m_number(0.0), m_text(v), m_type(TYPE_STRING) {}
  Formattable(const char* v) : m_number(0.0), m_text(v), m_type(TYPE_STRING) {}

  /** 0 empty, 1 number, 2 text. */
  int type() const { return m_type; }
  double doubleValue() const { return m_number; }
  const String& stringValue() const { return m_text; }

  /**
   * Writes the argument's text into buffer (at most size bytes, cut and
   * terminated), using the number format that starts at formatStart in pattern
   * and runs to the next '}'. Returns the full length of the text.
   */
  int format(char* buffer, int size, const String& pattern, int formatStart) const;

private:
  double m_number;
  String m_text;
  int m_type;
};

} // namespace lang

#endif

#ifndef LANG_SHORTENED_H
#define LANG_SHORTENED_H

#include "lang/String.h"

namespace lang {

/**
 * A text that lang::printable gave, in at most limit bytes, so that a line
 * naming it stays short: unchanged when it fits, else its start and its end
 * with "…" between them (the end, where a path names its entry, as long as
 * the start). It is cut only between whole characters and escapes.
 */
String shortened(const String& printableText, int limit);

} // namespace lang

#endif

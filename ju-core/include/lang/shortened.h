#ifndef LANG_SHORTENED_H
#define LANG_SHORTENED_H

#include "lang/String.h"

namespace lang {

/**
 * A text that lang::printable or lang::controlsEscaped gave, in at most
 * limit bytes, so that a line naming it stays short: unchanged when it fits,
 * else its start and its end with "…" between them (the end, where a path
 * names its entry, as long as the start). It is cut only between whole
 * characters and escapes.
 */
String shortened(const String& escapedText, int limit);

/**
 * The bounds of a line of output that names paths, so that no such line
 * grows with the names in it: a folder's or a file's path (or a link's
 * text) takes at most PATH_BYTES of it, an entry below a folder that a
 * line lists ENTRY_BYTES, a reason (the system's words, a message)
 * REASON_BYTES.
 */
const int PATH_BYTES = 100;
const int ENTRY_BYTES = 48;
const int REASON_BYTES = 200;

/** A path (or a link's text) as a line of output names it: printable, shortened to PATH_BYTES. */
String shownPath(const String& path);

/**
 * A reason (the system's words, a message, whose names printable made but
 * which may carry a text from outside as it came: a script's error quotes
 * the script) as a line of output gives it: controlsEscaped, so that what
 * was escaped is escaped once, shortened to REASON_BYTES.
 */
String shownReason(const String& reason);

} // namespace lang

#endif

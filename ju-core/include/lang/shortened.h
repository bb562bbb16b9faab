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
 * REASON_BYTES; and the whole line, its words included, at most LINE_BYTES
 * (the longest: a line about the save folder that names three folders and a
 * reason). A line that gives a message whole (an exception's text) is
 * bounded by LINE_BYTES where it is written (boundedLine).
 */
const int PATH_BYTES = 100;
const int ENTRY_BYTES = 48;
const int REASON_BYTES = 200;
const int LINE_BYTES = 663;

/** A path (or a link's text) as a line of output names it: printable, shortened to PATH_BYTES. */
String shownPath(const String& path);

/**
 * A reason (the system's words, a message, whose names were escaped as
 * they went in and which may hold a script's error or Lua's words as they
 * came) as a line of output gives it: controlsEscaped, the last pass that
 * escapes what is still raw (those texts, a message's own line feeds) and
 * what was escaped not again, shortened to REASON_BYTES.
 */
String shownReason(const String& reason);

/**
 * The line of output that gives a message after prefix (the program's own
 * words, "EXCEPTION: ", "Error while initializing: "): escapedMessage, which
 * lang::controlsEscaped or lang::linesEscaped gave, shortened by its start
 * and end so that the line takes at most LINE_BYTES (a message of several
 * lines: all of them together). The line end is the writer's.
 */
String boundedLine(const String& prefix, const String& escapedMessage);

} // namespace lang

#endif

#ifndef LANG_PRINTABLE_H
#define LANG_PRINTABLE_H

#include "lang/String.h"

namespace lang {

/**
 * The text as it may go into a line of output: file names and other texts
 * from outside can hold line breaks, terminal commands and bytes that are no
 * UTF-8, and such a text must not make lines of its own or change what the
 * terminal shows. Printable UTF-8 passes unchanged; a backslash becomes "\\";
 * line feed, carriage return and tab become "\n", "\r" and "\t", other
 * ASCII control characters and bytes that are no UTF-8 "\xHH" (the byte in
 * hexadecimal); the C1 controls, the line and paragraph separators and the
 * marks that change the direction of text "\u{HHHH}". Zero-width
 * characters (U+200B-D, U+2060, U+FEFF) pass: they make no line and move no
 * text, and joiners are parts of words and emoji. Distinct texts stay
 * distinct: an escape character and the four characters "\x1B" read apart.
 *
 * A name from outside (a file's, a folder's, an entry's) is escaped so
 * once, where it enters a message or a line; the writers' last pass (controlsEscaped, linesEscaped) then
 * finds nothing raw in it.
 */
String printable(const String& text);

/**
 * The writers' last pass over a line, a net: what is still raw in it escaped
 * as printable escapes it (control characters, line feeds included, bytes
 * that are no UTF-8, C1 controls, the line and paragraph separators, the
 * direction marks), while a backslash stays as it is, so that what printable
 * (or this function) gave passes unchanged and nothing is escaped twice: an
 * escape character escaped before stays "\x1B", never "\\x1B". What it
 * escapes is the program's own (the line feeds of a message of several
 * lines, given on one) or a text from outside that a message holds as it
 * came (a script's error, Lua's words quoting a file's text, what a script
 * prints); a backslash in such a text stays as it is, so the four
 * characters "\x1B" in it print like an escape character.
 */
String controlsEscaped(const String& text);

/**
 * controlsEscaped, each line feed kept: the last pass of a log that writes
 * lines a program composed (a report of several lines, a line with its line
 * end) or a script printed.
 */
String linesEscaped(const String& text);

} // namespace lang

#endif

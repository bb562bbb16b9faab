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
 * distinct.
 */
String printable(const String& text);

/**
 * The text with what is still raw in it escaped as printable escapes it
 * (control characters, bytes that are no UTF-8, C1 controls, the line and
 * paragraph separators, the direction marks), while a backslash stays as it
 * is: for a line that joins names printable made with texts from outside that
 * nobody escaped (a script's error, the words of a library). What printable or
 * this function gave passes unchanged, so a text escaped again shows as once:
 * an escape character becomes "\x1B" once, never "\\x1B".
 */
String controlsEscaped(const String& text);

/**
 * controlsEscaped, each line feed kept: for a log that writes lines a program
 * composed (a report of several lines, a line with its line end), whose
 * texts from outside were escaped whole before they went in.
 */
String linesEscaped(const String& text);

} // namespace lang

#endif

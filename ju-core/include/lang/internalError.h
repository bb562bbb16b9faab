#ifndef LANG_INTERNALERROR_H
#define LANG_INTERNALERROR_H

namespace lang {

/**
 * Logs "INTERNAL ERROR: file(line): message" to the debug log, then throws
 * lang::Exception "Internal error at {0}({1}): {2}".
 */
[[noreturn]] void internalError(const char* file, int line, const char* message);

} // namespace lang

#endif

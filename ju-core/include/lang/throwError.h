#ifndef LANG_THROWERROR_H
#define LANG_THROWERROR_H

namespace lang {

/**
 * Throws a copy of exception by value, so that handlers catching T or any
 * base of T receive it:
 *
 *   throwError(io::IOException(Format("Failed to open {0}", name)));
 */
template <class T>
[[noreturn]] void throwError(const T& exception) {
  throw exception;
}

} // namespace lang

#endif

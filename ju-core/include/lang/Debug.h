#ifndef LANG_DEBUG_H
#define LANG_DEBUG_H

namespace lang {

/**
 * The engine's debug log. printf writes nothing. A sink may be attached
 * (by tests, or in a debugging session) to receive each formatted message.
 */
class Debug {
public:
  typedef void (*Sink)(const char* text, void* user);

  /** printf-style message; formatted and handed to the sink only when one is attached. */
  static void printf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 1, 2)))
#endif
      ;

  /** Attaches sink (null detaches). Not thread-safe: set it before the messages of interest. */
  static void setSink(Sink sink, void* user);

  /**
   * A pointer into path at its last two components ("b/c.src" of
   * "a/b/c.src"); path itself when it has no '/', or only a leading one.
   */
  static const char* stripSourceFilename(const char* path);
};

} // namespace lang

#endif

#ifndef LANG_GLOBALSTORAGE_H
#define LANG_GLOBALSTORAGE_H

namespace lang {

/**
 * The process-wide record of four pointer words, one per library plus one
 * for the running application. Each library creates its word's object on
 * first use and destroys it in its own clean-up function. No lock: the
 * words are written at start-up and shutdown.
 */
class GlobalStorage {
public:
  /** The scene library's globals (hgr::Globals). */
  void* m_hgrGlobals;
  /** The core library's globals (lang::lang_Globals, the scratch arena). */
  void* m_langGlobals;
  /** Reserved; no library sets it. */
  void* m_reserved;
  /** The running application (framework::App). */
  void* m_app;

  /** All four words null (constant-initialised, before any constructor runs). */
  constexpr GlobalStorage() : m_hgrGlobals(nullptr), m_langGlobals(nullptr), m_reserved(nullptr), m_app(nullptr) {}

  /** Does nothing. */
  void release();

  /** The one process-wide instance. */
  static GlobalStorage sm_instance;
};

} // namespace lang

#endif

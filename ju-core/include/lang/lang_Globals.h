#ifndef LANG_LANG_GLOBALS_H
#define LANG_LANG_GLOBALS_H

namespace lang {

/**
 * The core library's process-wide globals, held in the second word of
 * lang::GlobalStorage::sm_instance: the scratch arena behind
 * lang::ByteTempBuffer. Blocks are stacked from the arena's start and
 * reclaimed last-in first-out.
 */
class lang_Globals {
public:
  /** Most blocks the arena tracks at once. */
  static constexpr int MAX_BLOCKS = 32;
  /** The default arena size. */
  static constexpr int DEFAULT_SIZE = 0x10000;

  /** One block record: a null pointer marks a freed block. */
  struct Block {
    char* pointer;
    int size;
    int index;
  };

  char* m_memory;   ///< the arena
  int m_used;       ///< bytes handed out, a multiple of 16
  int m_size;       ///< the arena's size in bytes
  Block m_records[MAX_BLOCKS];
  int m_count;      ///< records in use

  /**
   * An empty arena of size bytes.
   * @exception lang::OutOfMemoryException
   */
  explicit lang_Globals(int size);
  ~lang_Globals();

  /** cleanup(), then a new 64 KB arena in the core library's word. */
  static void init();
  /** cleanup(), then a new arena of size bytes in the core library's word. */
  static void init(int size);
  /** Destroys the arena (if any). Blocks still held must not be used afterwards. */
  static void cleanup();

  /** The current arena, created on first use. */
  static lang_Globals* get();

private:
  lang_Globals(const lang_Globals&) = delete;
  lang_Globals& operator=(const lang_Globals&) = delete;
};

} // namespace lang

#endif

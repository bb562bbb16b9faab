#ifndef LANG_BYTETEMPBUFFER_H
#define LANG_BYTETEMPBUFFER_H

namespace lang {

/**
 * A scoped scratch block of at least the requested size, rounded up to a
 * multiple of 16 bytes, for the duration of one call.
 *
 * Blocks come last-in first-out from the process-wide 64 KB scratch arena
 * (lang::lang_Globals, created on first use). A request that does not fit
 * the arena's free space, or a 33rd simultaneous block, is served from the
 * heap instead, so any size a caller computes from its data is safe.
 *
 * The arena has no lock: use scratch blocks from one thread at a time.
 */
class ByteTempBuffer {
public:
  /** No block. */
  ByteTempBuffer() : m_ptr(nullptr), m_size(0), m_index(0) {}

  /**
   * Takes a block of at least bytes bytes (a negative request counts as 0).
   * @exception lang::OutOfMemoryException when neither the arena nor the heap can serve it.
   */
  explicit ByteTempBuffer(int bytes);

  /** Gives the block back. */
  ~ByteTempBuffer();

  /** The block's first byte (null without a block). */
  char* buffer() const { return m_ptr; }

  /** The usable size in bytes (the request rounded up to 16). */
  int size() const { return m_size; }

  /** The block's record index in the arena, or HEAP_BLOCK for a heap block. */
  int index() const { return m_index; }

  /** The index of a block that was served from the heap. */
  static constexpr int HEAP_BLOCK = -1;

private:
  char* m_ptr;
  int m_size;
  int m_index;

  ByteTempBuffer(const ByteTempBuffer&) = delete;
  ByteTempBuffer& operator=(const ByteTempBuffer&) = delete;
};

} // namespace lang

#endif

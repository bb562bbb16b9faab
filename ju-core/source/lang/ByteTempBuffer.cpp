#include "lang/ByteTempBuffer.h"

#include "lang/OutOfMemoryException.h"
#include "lang/GlobalStorage.h"
#include "lang/lang_Globals.h"

#include <cstdlib>

namespace lang {

ByteTempBuffer::ByteTempBuffer(int bytes) : m_ptr(nullptr), m_size(0), m_index(0) {
  if (bytes < 0)
    bytes = 0;
  // Rounded up to 16 in 64 bits: a request near the int limit must not wrap.
  long long rounded = (static_cast<long long>(bytes) + 15) & ~15LL;
  if (rounded > 0x7FFFFFF0LL)
    throw_OutOfMemoryException();
  m_size = static_cast<int>(rounded);

  lang_Globals* g = lang_Globals::get();
  if (g->m_count < lang_Globals::MAX_BLOCKS && rounded <= static_cast<long long>(g->m_size) - g->m_used) {
    m_ptr = g->m_memory + g->m_used;
    g->m_used += m_size;
    m_index = g->m_count++;
    lang_Globals::Block& rec = g->m_records[m_index];
    rec.pointer = m_ptr;
    rec.size = m_size;
    rec.index = m_index;
    return;
  }

  // Beyond the arena's room or block count: a heap block of its own.
  m_ptr = static_cast<char*>(std::malloc(m_size > 0 ? static_cast<size_t>(m_size) : 1));
  if (!m_ptr)
    throw_OutOfMemoryException();
  m_index = HEAP_BLOCK;
}

ByteTempBuffer::~ByteTempBuffer() {
  if (!m_ptr)
    return;
  if (m_index == HEAP_BLOCK) {
    std::free(m_ptr);
    return;
  }
  lang_Globals* g = static_cast<lang_Globals*>(GlobalStorage::sm_instance.m_langGlobals);
  if (!g || m_index >= g->m_count || g->m_records[m_index].pointer != m_ptr)
    return; // the arena was cleaned up (or re-created) while the block was held
  g->m_records[m_index].pointer = nullptr;
  g->m_records[m_index].size = m_size;
  if (m_index == g->m_count - 1) {
    while (g->m_count > 0 && g->m_records[g->m_count - 1].pointer == nullptr) {
      g->m_used -= g->m_records[g->m_count - 1].size;
      --g->m_count;
    }
  }
}

} // namespace lang

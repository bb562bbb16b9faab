/*
 * Keeps one lang_Globals in GlobalStorage, made on the first get() or replaced by init().
 * Replacing or cleaning up frees the old one, so pointers from an earlier get() then dangle.
 */
#include "lang/lang_Globals.h"

#include "lang/GlobalStorage.h"
#include "lang/OutOfMemoryException.h"

#include <cstdlib>

namespace lang {

lang_Globals::lang_Globals(int size) : m_memory(nullptr), m_used(0), m_size(0), m_records(), m_count(0) {
  if (size < 0)
    size = 0;
  // A size of 0 still allocates one byte, so null from malloc means failure alone.
  m_memory = static_cast<char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (!m_memory)
    throw_OutOfMemoryException();
  m_size = size;
}

lang_Globals::~lang_Globals() { std::free(m_memory); }

void lang_Globals::init() { init(DEFAULT_SIZE); }

void lang_Globals::init(int size) {
  cleanup();
  GlobalStorage::sm_instance.m_langGlobals = new lang_Globals(size);
}

void lang_Globals::cleanup() {
  lang_Globals* g = static_cast<lang_Globals*>(GlobalStorage::sm_instance.m_langGlobals);
  GlobalStorage::sm_instance.m_langGlobals = nullptr;
  delete g;
}

lang_Globals* lang_Globals::get() {
  if (!GlobalStorage::sm_instance.m_langGlobals)
    init();
  return static_cast<lang_Globals*>(GlobalStorage::sm_instance.m_langGlobals);
}

} // namespace lang

#ifndef LANG_MUTEX_H
#define LANG_MUTEX_H

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace lang {

/**
 * A recursive mutex: a thread that holds it may lock it again and must
 * unlock it as often. Unlocked by the thread that holds it.
 */
class Mutex {
public:
  Mutex();
  ~Mutex();

  /** Blocks until the calling thread holds the mutex. */
  void lock();

  /** Takes the mutex when possible without waiting; false otherwise. */
  bool tryLock();

  /** Releases one level of holding. */
  void unlock();

  class MutexImpl;

private:
  Ptr<MutexImpl> m_impl;
};

} // namespace lang

#endif

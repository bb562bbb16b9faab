/*
 * Wraps a recursive POSIX mutex: the thread that holds it may lock it again, and must call
 * unlock() once for each successful lock() or tryLock().
 */
#include "lang/Mutex.h"

#include <pthread.h>

namespace lang {

/** One recursive POSIX mutex. */
class Mutex::MutexImpl : public Object {
public:
  MutexImpl() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    // The initialized mutex no longer depends on the attribute object.
    pthread_mutexattr_destroy(&attr);
  }

  ~MutexImpl() override { pthread_mutex_destroy(&m_mutex); }

  pthread_mutex_t m_mutex;
};

Mutex::Mutex() : m_impl(new MutexImpl) {}

Mutex::~Mutex() {}

void Mutex::lock() { pthread_mutex_lock(&m_impl->m_mutex); }

bool Mutex::tryLock() { return pthread_mutex_trylock(&m_impl->m_mutex) == 0; }

void Mutex::unlock() { pthread_mutex_unlock(&m_impl->m_mutex); }

} // namespace lang

#ifndef LANG_THREAD_H
#define LANG_THREAD_H

#include "lang/Functor.h"
#include "lang/Object.h"
#include "lang/String.h"

#include <pthread.h>

namespace lang {

/**
 * A thread of execution running its own copy of a lang::Functor.
 *
 * The thread starts in the constructor. Exceptions that escape the body are
 * swallowed; the thread then ends normally. When joinOnDestroy is true the
 * destructor waits for the thread; otherwise (and when nobody joined it) the
 * thread is detached and runs on by itself, its resources freed when it ends.
 *
 * A Thread object is created, held and destroyed by one owning thread.
 */
class Thread : public Object {
public:
  /**
   * Starts a thread running a copy of body.
   * @exception lang::Exception "Creating thread failed"
   */
  Thread(const Functor& body, bool joinOnDestroy);

  /**
   * Starts a thread running a copy of body, as the constructor above; name
   * says which thread it is (as "the display link's thread"), so that a
   * failure names it and the system's reason.
   * @exception lang::Exception "Could not start {name}: {reason}", as
   * "Could not start the display link's thread: Resource temporarily unavailable"
   */
  Thread(const Functor& body, bool joinOnDestroy, const String& name);

  ~Thread() override;

  /** Waits for the thread to end. Later calls return at once. */
  void join();

  /** Does nothing (kept for the interface). */
  void closeThread();

  /** The thread's scheduling priority as the system reports it. */
  int priority() const;

  /**
   * Sets the thread's scheduling priority under its current policy.
   * A priority the system refuses (an ordinary process may not raise its
   * threads on Linux) is ignored: the thread keeps running as before.
   */
  void setPriority(int priority);

  /** Suspends the calling thread for the given number of milliseconds. */
  static void sleep(unsigned milliseconds);

  /** Gives up the processor. */
  static void yield();

  /** The heap cell handed to the running thread (internal). */
  struct Body;

private:
  Body* m_body;
  pthread_t m_thread;
  bool m_joinOnDestroy;
  bool m_finished; // joined or detached: the handle must not be used again

  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  /** Starts the thread; name, when given, names it in the failure. */
  void startThread(const String* name);
};

/** The entry function of every lang::Thread. */
void* threadFunc(void* cell);

} // namespace lang

#endif

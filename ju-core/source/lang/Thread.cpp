#include "lang/Thread.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/Throwable.h"
#include "lang/throwError.h"

#include <cstring>

#include <sched.h>
#include <unistd.h>

namespace lang {

// The heap cell handed to the new thread: it owns the clone of the body and
// is deleted by the thread when the body has finished.
struct Thread::Body {
  FuncBase* func;
};

void* threadFunc(void* cell) {
  Thread::Body* body = static_cast<Thread::Body*>(cell);
  try {
    (*body->func)();
  } catch (ThreadInterruptedException&) {
  } catch (...) {
  }
  delete body->func;
  delete body;
  return nullptr;
}

Thread::Thread(const Functor& body, bool joinOnDestroy)
    : m_body(nullptr), m_thread(), m_joinOnDestroy(joinOnDestroy), m_finished(false) {
  m_body = new Body;
  m_body->func = body.func()->clone();
  startThread(nullptr);
}

Thread::Thread(const Functor& body, bool joinOnDestroy, const String& name)
    : m_body(nullptr), m_thread(), m_joinOnDestroy(joinOnDestroy), m_finished(false) {
  m_body = new Body;
  m_body->func = body.func()->clone();
  startThread(&name);
}

void Thread::startThread(const String* name) {
  const int error = pthread_create(&m_thread, nullptr, threadFunc, m_body);
  if (error != 0) {
    delete m_body->func;
    delete m_body;
    m_body = nullptr;
    if (name)
      throwError(Exception(Format("Could not start {0}: {1}", *name, String(std::strerror(error)))));
    throwError(Exception(Format("Creating thread failed")));
  }
}

Thread::~Thread() {
  if (m_finished)
    return;
  // A thread that drops the last reference to its own Thread object cannot
  // wait for itself: it is detached like an unjoined one.
  if (m_joinOnDestroy && !pthread_equal(m_thread, pthread_self()))
    pthread_join(m_thread, nullptr);
  else
    pthread_detach(m_thread);
}

void Thread::join() {
  if (m_finished)
    return;
  if (pthread_join(m_thread, nullptr) == 0)
    m_finished = true;
}

void Thread::closeThread() {}

int Thread::priority() const {
  int policy = 0;
  sched_param param = {};
  if (m_finished || pthread_getschedparam(m_thread, &policy, &param) != 0)
    return 0;
  return param.sched_priority;
}

void Thread::setPriority(int priority) {
  if (m_finished)
    return;
  int policy = 0;
  sched_param param = {};
  if (pthread_getschedparam(m_thread, &policy, &param) != 0)
    return;
  param.sched_priority = priority;
  // Refused for ordinary processes under SCHED_OTHER; that is not an error.
  pthread_setschedparam(m_thread, policy, &param);
}

void Thread::sleep(unsigned milliseconds) {
  unsigned long long wait = static_cast<unsigned long long>(milliseconds) * 1000u;
  while (wait > 1000000u) {
    usleep(1000000u);
    wait -= 1000000u;
  }
  usleep(static_cast<useconds_t>(wait));
}

void Thread::yield() { sched_yield(); }

} // namespace lang

/*
 * Checks that the mutex can be locked repeatedly by its holder, yet keeps other threads out until
 * each lock has been matched by an unlock. Probing needs a second thread, since tryLock succeeds
 * for the holder.
 */
#include "lang/Functor.h"
#include "lang/Mutex.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Prober {
  lang::Mutex* mutex;
  std::atomic<int> result{-1};
  void probe() {
    bool got = mutex->tryLock();
    if (got)
      mutex->unlock();
    result = got ? 1 : 0;
  }
};

struct Counter {
  lang::Mutex mutex;
  long value = 0;
  void add() {
    for (int i = 0; i < 20000; ++i) {
      mutex.lock();
      mutex.lock(); // recursive
      ++value;
      mutex.unlock();
      mutex.unlock();
    }
  }
};

int probeFromAnotherThread(lang::Mutex& m) {
  Prober p;
  p.mutex = &m;
  { lang::Ptr<lang::Thread> t = new lang::Thread(lang::Functor(&Prober::probe, &p), true); }
  // The result is read right after the block, so this relies on the thread having ended once its
  // Ptr is gone. A value of -1 would mean the probe did not run.
  return p.result;
}

} // namespace

TEST(Mutex, RecursiveForTheHolder) {
  lang::Mutex m;
  m.lock();
  EXPECT_TRUE(m.tryLock());
  m.unlock();
  m.unlock();
}

TEST(Mutex, TryLockFromAnotherThreadFailsWhileHeld) {
  lang::Mutex m;
  m.lock();
  m.lock();
  EXPECT_EQ(probeFromAnotherThread(m), 0);
  m.unlock();
  EXPECT_EQ(probeFromAnotherThread(m), 0); // still held once
  m.unlock();
  EXPECT_EQ(probeFromAnotherThread(m), 1);
}

TEST(Mutex, GuardsACounter) {
  Counter c;
  {
    lang::Ptr<lang::Thread> a = new lang::Thread(lang::Functor(&Counter::add, &c), true);
    lang::Ptr<lang::Thread> b = new lang::Thread(lang::Functor(&Counter::add, &c), true);
  }
  EXPECT_EQ(c.value, 40000);
}

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Functor.h"
#include "lang/Ptr.h"
#include "lang/String.h"
#include "lang/Thread.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/throwError.h"
#include "support/process/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Worker {
  std::atomic<int> runs{0};
  std::atomic<bool> done{false};
  std::string last;

  void run() {
    ++runs;
    done = true;
  }
  int runWithResult() {
    ++runs;
    done = true;
    return 7;
  }
  void fetch(const lang::String& url) {
    last = url.c_str();
    ++runs;
    done = true;
  }
  void fail() {
    ++runs;
    done = true;
    lang::throwError(lang::Exception(lang::Format("worker failed")));
  }
  void interrupted() {
    ++runs;
    done = true;
    lang::throwError(lang::ThreadInterruptedException());
  }
  void failWithInt() {
    ++runs;
    done = true;
    throw 42;
  }
};

void waitFor(const std::atomic<bool>& flag) {
  while (!flag)
    lang::Thread::yield();
}

// Lines of /proc/self/maps: each thread stack that is never released stays mapped.
int mappings() {
  std::ifstream maps("/proc/self/maps");
  int n = 0;
  std::string line;
  while (std::getline(maps, line))
    ++n;
  return n;
}

// Threads of this process that have not yet ended.
int liveThreads() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Waits (up to 5 s) until only `count` threads are left.
void waitForThreads(int count) {
  for (int i = 0; i < 5000 && liveThreads() > count; ++i)
    lang::Thread::sleep(1);
}

} // namespace

TEST(Functor, CallsMembersWithAndWithoutArgument) {
  Worker w;
  lang::Functor f(&Worker::run, &w);
  f();
  lang::Functor g(&Worker::fetch, &w, lang::String("http://127.0.0.1/x"));
  lang::Functor copy(g);
  copy();
  EXPECT_EQ(w.last, "http://127.0.0.1/x");
  lang::Functor r(&Worker::runWithResult, &w);
  copy = r;
  copy();
  EXPECT_EQ(w.runs, 3);
}

TEST(Thread, RunsItsOwnCopyOfTheBody) {
  Worker w;
  {
    lang::Functor body(&Worker::fetch, &w, lang::String("arg"));
    lang::Ptr<lang::Thread> t = new lang::Thread(body, true);
    t->join();
    t->join(); // a second join returns at once
    t->closeThread();
  }
  EXPECT_EQ(w.runs, 1);
  EXPECT_EQ(w.last, "arg");
}

TEST(Thread, JoinOnDestroyWaits) {
  Worker w;
  { lang::Ptr<lang::Thread> t = new lang::Thread(lang::Functor(&Worker::run, &w), true); }
  EXPECT_EQ(w.runs, 1);
}

TEST(Thread, ThrowingBodiesEndQuietly) {
  Worker a, b, c;
  lang::Ptr<lang::Thread> t1 = new lang::Thread(lang::Functor(&Worker::fail, &a), true);
  lang::Ptr<lang::Thread> t2 = new lang::Thread(lang::Functor(&Worker::interrupted, &b), true);
  lang::Ptr<lang::Thread> t3 = new lang::Thread(lang::Functor(&Worker::failWithInt, &c), true);
  t1->join();
  t2->join();
  t3->join();
  EXPECT_EQ(a.runs + b.runs + c.runs, 3);
}

TEST(Thread, UnjoinedThreadsAreDetached) {
  // Threads destroyed without a join must release their stacks when they end.
  int base = liveThreads();
  Worker warm;
  { lang::Ptr<lang::Thread> t = new lang::Thread(lang::Functor(&Worker::run, &warm), false); }
  waitFor(warm.done);
  waitForThreads(base);
  int before = mappings();
  for (int i = 0; i < 64; ++i) {
    Worker w;
    { lang::Ptr<lang::Thread> t = new lang::Thread(lang::Functor(&Worker::run, &w), false); }
    waitFor(w.done);
    waitForThreads(base);
  }
  EXPECT_LT(mappings() - before, 32);

  // A joined thread with joinOnDestroy false is not detached again.
  Worker w;
  lang::Ptr<lang::Thread> t = new lang::Thread(lang::Functor(&Worker::run, &w), false);
  t->join();
  t = nullptr;
  EXPECT_EQ(w.runs, 1);
}

namespace {

// Holds the only reference to the thread that runs it.
struct SelfOwner {
  lang::Ptr<lang::Thread> self;
  std::atomic<bool> ready{false};
  std::atomic<bool> done{false};
  void run() {
    while (!ready)
      lang::Thread::yield();
    self = nullptr; // destroys the Thread object on its own thread
    done = true;
  }
};

} // namespace

TEST(Thread, ReleasedByItsOwnBody) {
  int base = liveThreads();
  SelfOwner owner;
  owner.self = new lang::Thread(lang::Functor(&SelfOwner::run, &owner), true);
  owner.ready = true;
  waitFor(owner.done);
  waitForThreads(base);
  EXPECT_EQ(liveThreads(), base);
}

TEST(Thread, PriorityRaiseFailureIsIgnored) {
  Worker w;
  lang::Ptr<lang::Thread> t = new lang::Thread(lang::Functor(&Worker::run, &w), true);
  int p = t->priority();
  EXPECT_NO_THROW(t->setPriority(p + 5));
  EXPECT_NO_THROW(t->setPriority(p));
  t->join();
  EXPECT_NO_THROW(t->setPriority(p + 5)); // after the end as well
  EXPECT_EQ(w.runs, 1);
}

TEST(Thread, SleepWaitsAtLeastTheTime) {
  auto start = std::chrono::steady_clock::now();
  lang::Thread::sleep(10);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(us, 10000);
  lang::Thread::sleep(0);
}

TEST(Thread, AThreadThatCannotStartIsNamedWithTheSystemsReasonWhereItHasAName) {
  // A user of its own allowed one task (the child's only thread): no thread
  // starts. The thread's name and the system's reason where it has a name;
  // "Creating thread failed" where it has none.
  const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
  if (!user.found)
    GTEST_SKIP() << "no user of its own to limit (the tests do not run as root)";
  const std::string failures = user.run([] {
    const struct rlimit oneTask = {1, 1};
    if (::setrlimit(RLIMIT_NPROC, &oneTask) != 0)
      return std::string("<no limit>");
    std::string text;
    Worker w;
    for (bool named : {true, false}) {
      try {
        lang::Ptr<lang::Thread> t = named ?
            new lang::Thread(lang::Functor(&Worker::run, &w), true, "the test's worker") :
            new lang::Thread(lang::Functor(&Worker::run, &w), true);
        text += "started\n";
      } catch (const lang::Exception& e) {
        text += std::string(e.getMessage().format().c_str()) + "\n";
      }
    }
    return text;
  });
  EXPECT_EQ("Could not start the test's worker: " + std::string(std::strerror(EAGAIN)) + "\nCreating thread failed\n",
            failures);
}

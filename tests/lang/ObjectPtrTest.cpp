/*
 * Checks the reference count kept inside Object and the Ptr that drives it. Tracked adds one to an
 * outside counter in its destructor, so a test can tell whether and how often an object was
 * deleted, even after it is gone.
 */
#include "lang/Object.h"
#include "lang/Ptr.h"
#include <gtest/gtest.h>

using lang::Object;
using lang::Ptr;

namespace {

struct Tracked : Object {
  explicit Tracked(int* deaths) : m_deaths(deaths) {}
  ~Tracked() override { ++*m_deaths; }
  int* m_deaths;
};

struct Derived : Tracked {
  using Tracked::Tracked;
};

struct Holder : Object {
  Ptr<Object> inner;
};

} // namespace

TEST(Object, ReleaseAtOneDeletes) {
  int deaths = 0;
  Tracked* t = new Tracked(&deaths);
  t->addReference();
  EXPECT_EQ(1, t->references());
  t->release();
  EXPECT_EQ(1, deaths);
}

TEST(Object, ReleaseOfUnreferencedObjectGoesToMinusOneAndDeletesNothing) {
  int deaths = 0;
  Tracked t(&deaths);
  // The object is a local, so a delete here would be fatal; only a release at count 1 deletes.
  t.release();
  EXPECT_EQ(-1, t.references());
  EXPECT_EQ(0, deaths);
}

TEST(Object, CopyStartsUnowned) {
  int deaths = 0;
  Tracked a(&deaths);
  a.addReference();
  Tracked b(a);
  // The count belongs to the object, not its value, so neither copying nor assigning carries it
  // over.
  EXPECT_EQ(0, b.references());
  b = a;
  EXPECT_EQ(0, b.references());
  EXPECT_EQ(1, a.references());
}

TEST(Ptr, CountsReferences) {
  int deaths = 0;
  {
    Ptr<Tracked> a = new Tracked(&deaths);
    EXPECT_EQ(1, a->references());
    {
      Ptr<Tracked> b(a);
      EXPECT_EQ(2, a->references());
    }
    EXPECT_EQ(1, a->references());
    Ptr<Tracked> c;
    EXPECT_TRUE(c == nullptr);
    EXPECT_FALSE(a == nullptr);
  }
  EXPECT_EQ(1, deaths);
}

TEST(Ptr, SelfAssignmentKeepsObjectAlive) {
  int deaths = 0;
  Ptr<Tracked> a = new Tracked(&deaths);
  Ptr<Tracked>& alias = a;
  a = alias;
  EXPECT_EQ(0, deaths);
  EXPECT_EQ(1, a->references());
}

TEST(Ptr, AssigningObjectOwnedOnlyByOldTarget) {
  int deaths = 0;
  Ptr<Holder> holder = new Holder;
  holder->inner = new Tracked(&deaths);
  Ptr<Object> p = holder.ptr();
  holder = nullptr;            // p keeps the holder alive
  // Ptr must take its reference to the new object before releasing the old one. The other way
  // round, the holder would die first and take inner with it.
  p = p.ptr() ? static_cast<Holder*>(p.ptr())->inner.ptr() : nullptr; // inner is only owned by the old target
  EXPECT_EQ(0, deaths);
  EXPECT_EQ(1, p->references());
  p = nullptr;
  EXPECT_EQ(1, deaths);
}

TEST(Ptr, ConvertsFromDerived) {
  int deaths = 0;
  Ptr<Derived> d = new Derived(&deaths);
  Ptr<Tracked> t(d);
  Ptr<Tracked> u;
  u = d;
  // d, t and u each hold one reference to the same object.
  EXPECT_EQ(3, d->references());
  EXPECT_EQ(t.ptr(), u.ptr());
  d = nullptr;
  t = nullptr;
  u = nullptr;
  EXPECT_EQ(1, deaths);
}

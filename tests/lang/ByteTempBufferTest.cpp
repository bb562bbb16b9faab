/*
 * Exercises ByteTempBuffer, a scoped buffer that takes its bytes from a shared arena and falls
 * back to the heap when the arena cannot serve it. The arena is the lang_Globals object reached
 * through GlobalStorage::sm_instance, and its m_used, m_count and m_records show what each
 * construction and destruction did. Blocks are stacked and space is regained from the top down, so
 * the order in which buffers die matters.
 */
#include "lang/ByteTempBuffer.h"
#include "lang/GlobalStorage.h"
#include "lang/lang_Globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using lang::ByteTempBuffer;
using lang::lang_Globals;

namespace {

// Each test starts with an initialized arena and cleans it up at the end. arena() reads the shared
// pointer on every call, so it stays right after a test replaces or drops the arena.
class ByteTempBufferTest : public ::testing::Test {
protected:
  void SetUp() override { lang_Globals::init(); }
  void TearDown() override { lang_Globals::cleanup(); }
  static lang_Globals* arena() { return static_cast<lang_Globals*>(lang::GlobalStorage::sm_instance.m_langGlobals); }
};

} // namespace

TEST_F(ByteTempBufferTest, RoundsToSixteen) {
  // A request of 0 or less gets size 0 but still a non-null pointer and a record; 65536 fills the
  // arena exactly.
  const int cases[][2] = {{1, 16}, {16, 16}, {17, 32}, {0, 0}, {-5, 0}, {65536, 65536}};
  for (auto& c : cases) {
    ByteTempBuffer b(c[0]);
    EXPECT_EQ(b.size(), c[1]) << c[0];
    EXPECT_NE(b.buffer(), nullptr);
    EXPECT_EQ(arena()->m_used, c[1]) << c[0];
    EXPECT_EQ(b.index(), 0);
  }
  EXPECT_EQ(arena()->m_used, 0);
  EXPECT_EQ(arena()->m_count, 0);
}

TEST_F(ByteTempBufferTest, CreatedOnFirstUse) {
  // Drops the arena made by SetUp, so the buffer below has to create the default one itself.
  lang_Globals::cleanup();
  EXPECT_EQ(lang::GlobalStorage::sm_instance.m_langGlobals, nullptr);
  {
    ByteTempBuffer b(10);
    ASSERT_NE(arena(), nullptr);
    EXPECT_EQ(arena()->m_size, 65536);
    EXPECT_EQ(b.buffer(), arena()->m_memory);
  }
  ByteTempBuffer none;
  EXPECT_EQ(none.buffer(), nullptr);
  EXPECT_EQ(none.size(), 0);
}

TEST_F(ByteTempBufferTest, OutOfOrderReleaseIsReclaimedTogether) {
  auto a = std::make_unique<ByteTempBuffer>(20);
  auto b = std::make_unique<ByteTempBuffer>(40);
  EXPECT_EQ(b->buffer(), a->buffer() + 32);
  EXPECT_EQ(arena()->m_used, 80);
  // Releasing the lower block only clears its record's pointer; the 32 + 48 bytes stay in use
  // until the block above it goes.
  a.reset();
  EXPECT_EQ(arena()->m_used, 80);
  EXPECT_EQ(arena()->m_count, 2);
  EXPECT_EQ(arena()->m_records[0].pointer, nullptr);
  EXPECT_NE(arena()->m_records[1].pointer, nullptr);
  b.reset();
  EXPECT_EQ(arena()->m_used, 0);
  EXPECT_EQ(arena()->m_count, 0);
}

TEST_F(ByteTempBufferTest, OversizedRequestComesFromTheHeap) {
  ByteTempBuffer small(100);
  {
    ByteTempBuffer big(70000); // more than the whole arena
    EXPECT_EQ(big.index(), ByteTempBuffer::HEAP_BLOCK);
    EXPECT_EQ(big.size(), 70000);
    std::memset(big.buffer(), 0xAB, 70000); // every byte usable (AddressSanitizer checks)
    EXPECT_EQ(arena()->m_used, 112);
    EXPECT_EQ(arena()->m_count, 1);

    // A request beyond the remaining free space.
    ByteTempBuffer rest(65536 - 112 + 1);
    EXPECT_EQ(rest.index(), ByteTempBuffer::HEAP_BLOCK);
    std::memset(rest.buffer(), 1, static_cast<size_t>(rest.size()));
    // 65424 is a multiple of 16, so it fills the remaining space exactly, while one byte more went
    // to the heap.
    ByteTempBuffer fits(65536 - 112);
    EXPECT_EQ(fits.index(), 1);
    EXPECT_EQ(arena()->m_used, 65536);
    std::memset(fits.buffer(), 2, static_cast<size_t>(fits.size()));
  }
  EXPECT_EQ(arena()->m_used, 112);
  ByteTempBuffer next(16);
  EXPECT_EQ(next.buffer(), small.buffer() + 112);
}

TEST_F(ByteTempBufferTest, ThirtyThirdBlockComesFromTheHeap) {
  std::vector<std::unique_ptr<ByteTempBuffer>> blocks;
  for (int i = 0; i < 32; ++i) {
    blocks.push_back(std::make_unique<ByteTempBuffer>(8));
    EXPECT_EQ(blocks.back()->index(), i);
  }
  // The limit reached here is the number of records, not memory: only 32 * 16 = 512 bytes are
  // taken.
  EXPECT_EQ(arena()->m_count, 32);
  {
    ByteTempBuffer extra(8);
    EXPECT_EQ(extra.index(), ByteTempBuffer::HEAP_BLOCK);
    // Only 8 bytes were requested, but this heap block is rounded up to 16 as well.
    std::memset(extra.buffer(), 3, 16);
    ByteTempBuffer extra2(100000);
    EXPECT_EQ(extra2.index(), ByteTempBuffer::HEAP_BLOCK);
    EXPECT_EQ(arena()->m_count, 32);
    EXPECT_EQ(arena()->m_used, 32 * 16);
  }
  // Last in, first out within the limits.
  while (!blocks.empty())
    blocks.pop_back();
  EXPECT_EQ(arena()->m_count, 0);
  EXPECT_EQ(arena()->m_used, 0);
}

TEST_F(ByteTempBufferTest, CustomArenaSize) {
  lang_Globals::init(64);
  ByteTempBuffer a(48);
  ByteTempBuffer b(32); // 48 + 32 > 64
  EXPECT_EQ(a.index(), 0);
  EXPECT_EQ(b.index(), ByteTempBuffer::HEAP_BLOCK);
}

TEST(GlobalStorage, ReleaseDoesNothing) {
  lang::GlobalStorage::sm_instance.release();
  EXPECT_EQ(lang::GlobalStorage::sm_instance.m_reserved, nullptr);
  lang::GlobalStorage local;
  EXPECT_EQ(local.m_hgrGlobals, nullptr);
  EXPECT_EQ(local.m_langGlobals, nullptr);
  EXPECT_EQ(local.m_reserved, nullptr);
  EXPECT_EQ(local.m_app, nullptr);
}

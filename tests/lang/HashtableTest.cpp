/*
 * Pins the behaviour of the hash table down to its bucket layout: the capacities it steps through,
 * when it grows, and the order in which iteration visits pairs. The cases read public fields such
 * as m_cap, m_entryLimit and m_collisions next to size(), so a change of layout fails here even
 * when lookups still work. Much depends on exact fill levels: a default table starts without
 * buckets, takes 37 on its first insertion, and at 26 entries stands on the brink of its first
 * growth. keysInOrder turns a walk over a table into a vector that can be compared.
 */
#include "lang/Hashtable.h"
#include "lang/String.h"
#include "lang/Tuple.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using lang::Hash;
using lang::Hashtable;
using lang::String;

namespace {

template <class K, class V, class H>
std::vector<K> keysInOrder(const Hashtable<K, V, H>& t) {
  std::vector<K> keys;
  for (auto it = t.begin(); it; ++it)
    keys.push_back(it.key());
  return keys;
}

} // namespace

TEST(Hashtable, GetLargerIntTable) {
  // An argument equal to a listed capacity moves on to the next one (37 gives 67), while 36 still
  // gives 37. Zero and negative input end up at the smallest capacity.
  const struct {
    int n, expected;
  } cases[] = {
      {0, 37},          {36, 37},         {37, 67},        {66, 67},         {67, 131},
      {131, 257},       {257, 521},       {521, 1031},     {1031, 2053},     {2053, 4099},
      {4099, 8209},     {8209, 16411},    {16411, 32771},  {32771, 65543},   {65543, 129403},
      {129402, 129403}, {129403, 258807}, {258807, 388211}, {-5, 37},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, lang::Hashtable_getLargerInt(c.n)) << c.n;
}

TEST(Hashtable, EntryLimitsFollowPrimes) {
  const int caps[] = {37, 67, 131, 257};
  const int limits[] = {27, 50, 98, 192};
  Hashtable<unsigned int, int> t;
  EXPECT_EQ(0, t.m_cap);
  EXPECT_EQ(0, t.m_entryLimit);
  unsigned key = 0;
  for (int i = 0; i < 4; ++i) {
    // Each limit is the capacity times 0.75, cut to an integer: 67 * 0.75 = 50.25 gives 50 and 257
    // * 0.75 = 192.75 gives 192. The loop adds fresh keys until the wanted capacity appears, so a
    // skipped capacity would leave it running.
    while (t.m_cap != caps[i])
      t[key++] = 1;
    EXPECT_EQ(limits[i], t.m_entryLimit);
  }
}

TEST(Hashtable, GrowsBeforeThe27thKey) {
  Hashtable<String, int> t;
  t["k0"] = 0;
  EXPECT_EQ(37, t.m_cap);
  EXPECT_EQ(27, t.m_entryLimit);
  for (int i = 1; i < 26; ++i)
    t[String("k") + String(std::to_string(i).c_str())] = i;
  EXPECT_EQ(26, t.size());
  EXPECT_EQ(37, t.m_cap);
  // Even a lookup of an existing key through operator[] grows the table now.
  t["k3"];
  EXPECT_EQ(67, t.m_cap);
  EXPECT_EQ(50, t.m_entryLimit);
  EXPECT_EQ(26, t.size());
  for (int i = 0; i < 26; ++i)
    EXPECT_EQ(i, t.get(String("k") + String(std::to_string(i).c_str())));
}

TEST(Hashtable, PutGrowsAt27thKey) {
  Hashtable<unsigned int, int> t;
  for (unsigned k = 0; k < 26; ++k)
    t.put(k, static_cast<int>(k));
  EXPECT_EQ(37, t.m_cap);
  t.put(26u, 26);
  EXPECT_EQ(67, t.m_cap);
  EXPECT_EQ(27, t.size());
}

TEST(Hashtable, IterationOrderOfCollidingKeys) {
  // Keys 1, 38, 75 and 112 share bucket 1 of 37; 2 lives in bucket 2, 0 in bucket 0.
  Hashtable<unsigned int, int> t;
  for (unsigned k : {1u, 38u, 75u, 2u, 112u, 0u})
    t[k] = static_cast<int>(k);
  // A new chain pair goes directly behind the head of its bucket, so 1 stays first and the rest
  // run from newest to oldest: 112, 75, 38. Those three are the collisions counted below.
  EXPECT_EQ((std::vector<unsigned>{0, 1, 112, 75, 38, 2}), keysInOrder(t));
  EXPECT_EQ(3, t.m_collisions);

  // Removing a chain pair frees it; the next key reuses no pair, so a new chain pair goes first.
  t.remove(75u);
  t[149u] = 149;
  EXPECT_EQ((std::vector<unsigned>{0, 1, 149, 112, 38, 2}), keysInOrder(t));

  // Removing the head keeps it in place, free; the next key of the bucket takes the last free pair.
  t.remove(1u);
  EXPECT_EQ((std::vector<unsigned>{0, 149, 112, 38, 2}), keysInOrder(t));
  EXPECT_FALSE(t.m_data[1].used);
  t[186u] = 186;
  EXPECT_EQ((std::vector<unsigned>{0, 186, 149, 112, 38, 2}), keysInOrder(t));
}

TEST(Hashtable, GrowthRehashesInBucketThenChainOrder) {
  // 26 keys of bucket 0 (multiples of 37) grow into 67 buckets in the old iteration order.
  Hashtable<unsigned int, int> t;
  for (unsigned i = 0; i < 26; ++i)
    t[i * 37u] = 1;
  // The 25 chained keys are listed newest first, so 25 * 37 = 925 comes right after the head key
  // 0.
  std::vector<unsigned> before = keysInOrder(t);
  EXPECT_EQ(0u, before[0]);
  EXPECT_EQ(25u * 37u, before[1]);
  t[1000u] = 2;
  EXPECT_EQ(67, t.m_cap);
  EXPECT_EQ(27, t.size());
  for (unsigned k : before)
    EXPECT_TRUE(t.containsKey(k));
}

TEST(Hashtable, StringIterationOrderIsStable) {
  Hashtable<String, int> t;
  const char* names[] = {"sprite", "font", "sound", "shader", "texture", "a", "ab", "ba"};
  for (const char* n : names)
    t[n] = 1;
  // Buckets: (hash & 0x7fffffff) % 37.
  std::vector<String> order = keysInOrder(t);
  std::vector<int> buckets;
  // The mask clears the sign bit, since a hash can be negative and % would then give a negative
  // bucket.
  for (const String& k : order)
    buckets.push_back(static_cast<int>((static_cast<unsigned>(Hash<String>()(k)) & 0x7fffffffu) % 37u));
  EXPECT_TRUE(std::is_sorted(buckets.begin(), buckets.end()));
  EXPECT_EQ(8u, order.size());
}

TEST(Hashtable, MissingKeyReadsDefault) {
  Hashtable<String, int> t(10, 0.75f, -1);
  EXPECT_EQ(37, t.m_cap);
  EXPECT_EQ(27, t.m_entryLimit);
  // Reading an absent key gives the default set in the constructor and leaves the size at 0,
  // whereas operator[] below inserts that default as a real entry.
  EXPECT_EQ(-1, t.get("nothing"));
  EXPECT_EQ(0, t.size());
  EXPECT_FALSE(t.containsKey("nothing"));
  EXPECT_FALSE(t.begin());
  EXPECT_EQ(-1, t["new"]);
  EXPECT_EQ(1, t.size());

  Hashtable<String, int> empty;
  EXPECT_EQ(0, empty.get("x"));
  EXPECT_EQ(0, empty.m_cap);
}

TEST(Hashtable, GetOfAbsentKeyLeavesReusableFreePair) {
  Hashtable<unsigned int, int> t;
  t[1u] = 1;
  t.get(38u); // same bucket: a free chain pair now holds 38
  EXPECT_EQ(1, t.m_collisions);
  EXPECT_EQ(1, t.size());
  EXPECT_FALSE(t.containsKey(38u));
  // Iteration and containsKey must skip the free pair that get left behind, although m_collisions
  // counts it.
  EXPECT_EQ((std::vector<unsigned>{1}), keysInOrder(t));
  t[75u] = 75; // reuses that pair
  EXPECT_EQ(1, t.m_collisions);
  EXPECT_EQ((std::vector<unsigned>{1, 75}), keysInOrder(t));
}

TEST(Hashtable, RemoveAndClear) {
  Hashtable<String, int> never;
  never.remove("x");
  EXPECT_EQ(0, never.m_cap);

  Hashtable<String, String> t;
  t["a"] = "x";
  t["b"] = "y";
  t.remove("a");
  EXPECT_FALSE(t.containsKey("a"));
  EXPECT_TRUE(t.containsKey("b"));
  EXPECT_EQ(1, t.size());
  t.clear();
  EXPECT_EQ(0, t.size());
  EXPECT_EQ(37, t.m_cap);
  EXPECT_FALSE(t.containsKey("b"));
  EXPECT_EQ(String(""), t.get("b"));
}

TEST(Hashtable, PutMergeCopyAndIterator) {
  Hashtable<String, int> a;
  a.put("one", 1);
  a.put("two", 2);
  a.put("one", 11);
  EXPECT_EQ(2, a.size());
  EXPECT_EQ(11, a["one"]);

  Hashtable<String, int> b;
  b.put("three", 3);
  b.merge(a);
  EXPECT_EQ(3, b.size());
  EXPECT_EQ(2, b.get("two"));

  Hashtable<String, int> c(b);
  EXPECT_EQ(keysInOrder(b), keysInOrder(c));
  // Inserting into the copy must not show up in the source, so the two may not share pairs.
  c["four"] = 4;
  EXPECT_FALSE(b.containsKey("four"));

  auto it = b.getIterator("two");
  ASSERT_TRUE(it);
  EXPECT_EQ(String("two"), it.key());
  EXPECT_EQ(2, it.value());
  EXPECT_FALSE(b.getIterator("absent"));

  int sum = 0;
  for (auto& pair : b)
    sum += pair.value;
  // The second put of "one" replaced 1 with 11, so the values add up to 11 + 2 + 3.
  EXPECT_EQ(16, sum);

  b.destroy();
  EXPECT_EQ(0, b.m_cap);
  EXPECT_EQ(0, b.size());
  EXPECT_EQ(nullptr, b.m_data);
}

TEST(Hashtable, TupleValues) {
  Hashtable<unsigned short, lang::Tuple<int, String>> t;
  t[7].first = 3;
  t[7].second = "x";
  EXPECT_EQ(3, t.get(7).first);
  EXPECT_EQ(String("x"), t.get(7).second);
  EXPECT_EQ(0, t.get(8).first);
}

TEST(Hash, StringValues) {
  // The hash is h * 31 + c over signed chars: "ab" gives 97 * 31 + 98 = 3105, and the byte 0xe9
  // counts as -23.
  const struct {
    const char* text;
    int hash;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 3105},
      {"abc", 96354},
      {"\x80", -128},
      {"\xff", -1},
      {"a\xe9", 97 * 31 - 23},
      // Wraps around in 32 bits (computed unsigned, no overflow trouble).
      {"sprite_sheet_name", -1879593179},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 1577242880},
  };
  Hash<String> h;
  for (const auto& c : cases)
    EXPECT_EQ(c.hash, h(c.text)) << c.text;
  EXPECT_EQ(1234, Hash<unsigned int>()(1234u));
  EXPECT_EQ(65535, Hash<unsigned short>()(static_cast<unsigned short>(65535)));
}

TEST(Hashtable, KeyAndValueFromTheSameTableSurviveGrowth) {
  // At 26 entries the next operator[] or put grows the table, freeing the pairs the
  // arguments refer to; they are copied first.
  Hashtable<String, String> t;
  for (int i = 0; i < 26; ++i)
    t[String("key number ") + String(std::to_string(i).c_str())] = String("value number ") + String(std::to_string(i).c_str());
  ASSERT_EQ(37, t.m_cap);
  auto it = t.begin();
  // The key is copied out because the next statement grows the table and frees the pair the
  // iterator stands on.
  const String firstKey = it.key();
  t[it.key()] = "changed";
  EXPECT_EQ(67, t.m_cap);
  EXPECT_EQ(String("changed"), t.get(firstKey));
  EXPECT_EQ(26, t.size());

  Hashtable<String, String> u;
  for (int i = 0; i < 26; ++i)
    u.put(String("long key for the test ") + String(std::to_string(i).c_str()), String("long value for the test ") + String(std::to_string(i).c_str()));
  ASSERT_EQ(37, u.m_cap);
  auto jt = u.begin();
  u.put("new key", jt.value());
  EXPECT_EQ(67, u.m_cap);
  EXPECT_TRUE(u.get("new key").startsWith("long value for the test "));
}

TEST(Hashtable, MergeIntoItselfChangesNothing) {
  Hashtable<unsigned int, int> t;
  for (unsigned k = 0; k < 26; ++k)
    t[k] = static_cast<int>(k);
  // With 26 entries a single operator[] on the way would raise the capacity to 67, so the
  // unchanged 37 shows that no entry was inserted again.
  t.merge(t);
  EXPECT_EQ(26, t.size());
  EXPECT_EQ(37, t.m_cap);
}

TEST(Hashtable, ConstOperatorInsertsLikeTheOtherForm) {
  Hashtable<String, int> table;
  const Hashtable<String, int>& t = table;
  // operator[] inserts even through a const reference, so this read adds the key with the default
  // 0.
  EXPECT_EQ(0, t["x"]);
  EXPECT_EQ(1, t.size());
  EXPECT_TRUE(t.containsKey("x"));
}

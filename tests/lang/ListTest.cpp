/*
 * Checks the intrusive linked lists, where the links sit in the items themselves and the items
 * here are plain locals. Two of the list types behave alike and share the template singleFamily;
 * the third also has insertAfter and a stored tail, so it gets its own case. After each change the
 * forward chain, the back links or the ends are compared.
 */
#include "lang/DoubleLinkedList.h"
#include "lang/LinkedList.h"
#include "lang/SingleLinkedList.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

template <class List, class Item>
std::vector<Item*> forward(const List& l) {
  std::vector<Item*> v;
  for (auto* p = l.m_first; p; p = p->m_next)
    v.push_back(static_cast<Item*>(p));
  return v;
}

template <class List, class Item>
void singleFamily() {
  List list;
  Item a, b, c;
  EXPECT_EQ(nullptr, list.last());
  list.insert(&a);
  list.insert(&b);
  list.insert(&c);
  // insert puts an item in front, so the one inserted last comes first.
  EXPECT_EQ((std::vector<Item*>{&c, &b, &a}), (forward<List, Item>(list)));
  EXPECT_EQ(&a, list.last());
  EXPECT_EQ(&c, b.m_prev);
  list.remove(&b);
  // remove must clear both links of the item as well as join its neighbours.
  EXPECT_EQ(nullptr, b.m_next);
  EXPECT_EQ(nullptr, b.m_prev);
  EXPECT_EQ((std::vector<Item*>{&c, &a}), (forward<List, Item>(list)));
  EXPECT_EQ(&c, a.m_prev);
  list.remove(&c);
  EXPECT_EQ(&a, list.m_first);
  EXPECT_EQ(nullptr, a.m_prev);
  list.remove(&a);
  EXPECT_EQ(nullptr, list.m_first);
}

} // namespace

TEST(LinkedList, InsertRemoveLast) { singleFamily<lang::LinkedListBase, lang::LinkedListItemBase>(); }

TEST(SingleLinkedList, InsertRemoveLast) {
  singleFamily<lang::SingleLinkedListBase, lang::SingleLinkedListItemBase>();
}

TEST(DoubleLinkedList, InsertInsertAfterRemove) {
  typedef lang::DoubleLinkedListItemBase Item;
  lang::DoubleLinkedListBase list;
  Item a, b, c, d;
  // With no predecessor given, the item goes into the empty list and must become both first and
  // last.
  list.insertAfter(nullptr, &a);
  EXPECT_EQ(&a, list.m_first);
  EXPECT_EQ(&a, list.last());
  list.insertAfter(&a, &c);
  EXPECT_EQ(&c, list.last());
  list.insertAfter(&a, &b);
  list.insert(&d);
  EXPECT_EQ((std::vector<Item*>{&d, &a, &b, &c}), (forward<lang::DoubleLinkedListBase, Item>(list)));
  EXPECT_EQ(&b, c.m_prev);
  EXPECT_EQ(&a, b.m_prev);
  list.remove(&c);
  EXPECT_EQ(&b, list.last());
  EXPECT_EQ(nullptr, b.m_next);
  list.remove(&d);
  EXPECT_EQ(&a, list.m_first);
  EXPECT_EQ(nullptr, a.m_prev);
  list.remove(&a);
  EXPECT_EQ(&b, list.m_first);
  EXPECT_EQ(&b, list.m_last);
  list.remove(&b);
  EXPECT_EQ(nullptr, list.m_first);
  EXPECT_EQ(nullptr, list.m_last);
  EXPECT_EQ(nullptr, b.m_next);
  EXPECT_EQ(nullptr, b.m_prev);
}

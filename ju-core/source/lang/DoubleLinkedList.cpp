/*
 * Links and unlinks the items of a list whose pointers live in the items themselves.
 */
#include "lang/DoubleLinkedList.h"

namespace lang {

DoubleLinkedListItemBase::~DoubleLinkedListItemBase() {}

DoubleLinkedListBase::~DoubleLinkedListBase() {}

// item->m_prev is not written here, so it must already be null, as remove leaves it.
void DoubleLinkedListBase::insert(DoubleLinkedListItemBase* item) {
  item->m_next = m_first;
  if (m_first)
    m_first->m_prev = item;
  else
    m_last = item;
  m_first = item;
}

void DoubleLinkedListBase::insertAfter(DoubleLinkedListItemBase* after, DoubleLinkedListItemBase* item) {
  // A null after means the front of the list.
  if (!after) {
    insert(item);
    return;
  }
  item->m_prev = after;
  item->m_next = after->m_next;
  if (after->m_next)
    after->m_next->m_prev = item;
  after->m_next = item;
  if (m_last == after || !m_last)
    m_last = item;
  if (!m_first)
    m_first = item;
}

void DoubleLinkedListBase::remove(DoubleLinkedListItemBase* item) {
  if (item == m_first) {
    m_first = item->m_next;
    if (m_first)
      m_first->m_prev = nullptr;
  }
  if (item == m_last) {
    m_last = item->m_prev;
    if (m_last)
      m_last->m_next = nullptr;
  }
  // For an end item the branches above have already cut the neighbour's link, so these two tests
  // do their work for inner items.
  if (item->m_prev && item->m_prev->m_next == item)
    item->m_prev->m_next = item->m_next;
  if (item->m_next && item->m_next->m_prev == item)
    item->m_next->m_prev = item->m_prev;
  item->m_next = nullptr;
  item->m_prev = nullptr;
}

} // namespace lang

#include "lang/LinkedList.h"

namespace lang {

LinkedListItemBase::~LinkedListItemBase() {}

LinkedListBase::~LinkedListBase() {}

void LinkedListBase::insert(LinkedListItemBase* item) {
  item->m_next = m_first;
  if (m_first)
    m_first->m_prev = item;
  m_first = item;
}

void LinkedListBase::remove(LinkedListItemBase* item) {
  if (item == m_first) {
    m_first = item->m_next;
    if (m_first)
      m_first->m_prev = nullptr;
  } else {
    if (item->m_prev)
      item->m_prev->m_next = item->m_next;
    if (item->m_next)
      item->m_next->m_prev = item->m_prev;
  }
  item->m_next = nullptr;
  item->m_prev = nullptr;
}

LinkedListItemBase* LinkedListBase::last() const {
  LinkedListItemBase* item = m_first;
  if (!item)
    return nullptr;
  while (item->m_next)
    item = item->m_next;
  return item;
}

} // namespace lang

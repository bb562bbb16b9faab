#ifndef LANG_LISTLINKS_H
#define LANG_LISTLINKS_H

namespace lang {

/**
 * Link operations of the intrusive lists that keep only their first item
 * (lang::LinkedListBase, lang::SingleLinkedListBase): Item has public
 * m_next and m_prev links, first is the list's m_first.
 */
namespace listlinks {

/** Puts item first (item's m_prev is left as it is). */
template <class Item>
void insert(Item*& first, Item* item) {
  item->m_next = first;
  if (first)
    first->m_prev = item;
  first = item;
}

/** Unlinks item and clears both of its links. */
template <class Item>
void remove(Item*& first, Item* item) {
  if (item == first) {
    first = item->m_next;
    if (first)
      first->m_prev = nullptr;
  } else {
    if (item->m_prev)
      item->m_prev->m_next = item->m_next;
    if (item->m_next)
      item->m_next->m_prev = item->m_prev;
  }
  item->m_next = nullptr;
  item->m_prev = nullptr;
}

/** The last item (walks the list), or null. */
template <class Item>
Item* last(Item* first) {
  Item* item = first;
  if (!item)
    return nullptr;
  while (item->m_next)
    item = item->m_next;
  return item;
}

} // namespace listlinks

} // namespace lang

#endif

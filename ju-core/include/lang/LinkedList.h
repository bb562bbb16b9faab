#ifndef LANG_LINKEDLIST_H
#define LANG_LINKEDLIST_H

namespace lang {

/** Item of an intrusive lang::LinkedListBase (a free item has both links null). */
class LinkedListItemBase {
public:
  LinkedListItemBase* m_next;
  LinkedListItemBase* m_prev;

  LinkedListItemBase() : m_next(nullptr), m_prev(nullptr) {}
  virtual ~LinkedListItemBase();
};

/** Intrusive list; items are not owned (linking never allocates or frees). */
class LinkedListBase {
public:
  LinkedListItemBase* m_first;

  LinkedListBase() : m_first(nullptr) {}
  virtual ~LinkedListBase();

  /** Puts item first (item's m_prev is left as it is). */
  void insert(LinkedListItemBase* item);
  /** Unlinks item and clears both of its links. */
  void remove(LinkedListItemBase* item);
  /** The last item (walks the list), or null. */
  LinkedListItemBase* last() const;
  LinkedListItemBase* first() const { return m_first; }
};

} // namespace lang

#endif

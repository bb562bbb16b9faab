#ifndef LANG_DOUBLELINKEDLIST_H
#define LANG_DOUBLELINKEDLIST_H

namespace lang {

/** Item of an intrusive lang::DoubleLinkedListBase. */
class DoubleLinkedListItemBase {
public:
  DoubleLinkedListItemBase* m_next;
  DoubleLinkedListItemBase* m_prev;

  DoubleLinkedListItemBase() : m_next(nullptr), m_prev(nullptr) {}
  virtual ~DoubleLinkedListItemBase();
};

/** Intrusive list with first and last item; items are not owned. */
class DoubleLinkedListBase {
public:
  DoubleLinkedListItemBase* m_first;
  DoubleLinkedListItemBase* m_last;

  DoubleLinkedListBase() : m_first(nullptr), m_last(nullptr) {}
  virtual ~DoubleLinkedListBase();

  /** Puts item first. */
  void insert(DoubleLinkedListItemBase* item);
  /** Links item behind after (insert(item) when after is null). */
  void insertAfter(DoubleLinkedListItemBase* after, DoubleLinkedListItemBase* item);
  /** Unlinks item and clears both of its links. */
  void remove(DoubleLinkedListItemBase* item);
  DoubleLinkedListItemBase* last() const { return m_last; }
  DoubleLinkedListItemBase* first() const { return m_first; }
};

} // namespace lang

#endif

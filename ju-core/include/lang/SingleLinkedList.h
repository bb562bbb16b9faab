#ifndef LANG_SINGLELINKEDLIST_H
#define LANG_SINGLELINKEDLIST_H

namespace lang {

/** Item of an intrusive lang::SingleLinkedListBase (keeps m_prev links too). */
class SingleLinkedListItemBase {
public:
  SingleLinkedListItemBase* m_next;
  SingleLinkedListItemBase* m_prev;

  SingleLinkedListItemBase() : m_next(nullptr), m_prev(nullptr) {}
  virtual ~SingleLinkedListItemBase();
};

/** Intrusive list, behaving as lang::LinkedListBase; items are not owned. */
class SingleLinkedListBase {
public:
  SingleLinkedListItemBase* m_first;

  SingleLinkedListBase() : m_first(nullptr) {}
  virtual ~SingleLinkedListBase();

  void insert(SingleLinkedListItemBase* item);
  void remove(SingleLinkedListItemBase* item);
  SingleLinkedListItemBase* last() const;
  SingleLinkedListItemBase* first() const { return m_first; }
};

} // namespace lang

#endif

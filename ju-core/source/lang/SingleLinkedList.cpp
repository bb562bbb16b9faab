/*
 * Applies the same link templates to a second item type; its items carry m_prev too, so remove()
 * needs no walk.
 */
#include "lang/SingleLinkedList.h"

#include "ListLinks.h"

namespace lang {

SingleLinkedListItemBase::~SingleLinkedListItemBase() {}

SingleLinkedListBase::~SingleLinkedListBase() {}

void SingleLinkedListBase::insert(SingleLinkedListItemBase* item) { listlinks::insert(m_first, item); }

void SingleLinkedListBase::remove(SingleLinkedListItemBase* item) { listlinks::remove(m_first, item); }

SingleLinkedListItemBase* SingleLinkedListBase::last() const { return listlinks::last(m_first); }

} // namespace lang

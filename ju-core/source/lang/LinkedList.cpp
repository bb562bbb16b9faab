/*
 * Applies the shared link templates to one item type; new items go to the front, and last() walks
 * from m_first.
 */
#include "lang/LinkedList.h"

#include "ListLinks.h"

namespace lang {

LinkedListItemBase::~LinkedListItemBase() {}

LinkedListBase::~LinkedListBase() {}

void LinkedListBase::insert(LinkedListItemBase* item) { listlinks::insert(m_first, item); }

void LinkedListBase::remove(LinkedListItemBase* item) { listlinks::remove(m_first, item); }

LinkedListItemBase* LinkedListBase::last() const { return listlinks::last(m_first); }

} // namespace lang

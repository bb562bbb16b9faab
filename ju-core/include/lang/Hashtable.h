#ifndef LANG_HASHTABLE_ALIAS_H
#define LANG_HASHTABLE_ALIAS_H

// lang::Hashtable lives in lang/HashTable.h; this name is kept for convenience.
#include "lang/HashTable.h"

#endif

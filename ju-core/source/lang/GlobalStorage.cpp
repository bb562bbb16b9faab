#include "lang/GlobalStorage.h"

namespace lang {

// Constant-initialised (all null) before any constructor of the program runs.
GlobalStorage GlobalStorage::sm_instance;

void GlobalStorage::release() {}

} // namespace lang

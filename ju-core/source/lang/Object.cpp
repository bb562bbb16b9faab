#include "lang/Object.h"

namespace lang {

Object::~Object() {}

} // namespace lang

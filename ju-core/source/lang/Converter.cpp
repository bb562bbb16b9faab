#include "lang/Converter.h"

namespace lang {

Converter::~Converter() {}

} // namespace lang

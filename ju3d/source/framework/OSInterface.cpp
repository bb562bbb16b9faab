/*
 * Gives OSInterface its out-of-line destructor, whose body does no work itself.
 */
#include <framework/OSInterface.h>

namespace framework
{

OSInterface::~OSInterface()
{
}

} // framework

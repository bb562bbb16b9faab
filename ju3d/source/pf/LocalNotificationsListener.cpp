/*
 * Defines the listener interface's destructor, which has nothing to release.
 */
#include <pf/LocalNotificationsListener.h>

namespace pf
{

LocalNotificationsListener::~LocalNotificationsListener()
{
}

} // pf

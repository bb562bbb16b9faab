/*
 * Serves a platform without local notifications: it reports them unavailable, refuses to add or
 * remove any, and ignores the remaining calls.
 */
#include <pf/common/LocalNotificationsImpl.h>

namespace pf
{

LocalNotificationsImpl::LocalNotificationsImpl()
{
}

LocalNotificationsImpl::~LocalNotificationsImpl()
{
}

bool LocalNotificationsImpl::isAvailable()												{return false;}
bool LocalNotificationsImpl::addNotificationAfter( const lang::String&, float, const lang::String& )	{return false;}
bool LocalNotificationsImpl::removeNotification( const lang::String& )					{return false;}
void LocalNotificationsImpl::removeAllNotifications()									{}
// The listener is not stored, so it is never called and removeListener() has nothing to undo.
void LocalNotificationsImpl::addListener( LocalNotificationsListener* )					{}
void LocalNotificationsImpl::removeListener( LocalNotificationsListener* )				{}
void LocalNotificationsImpl::checkForNotifications()									{}

} // pf

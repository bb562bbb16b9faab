/*
 * Adds and removes local notifications by id and passes listeners on to the platform
 * implementation. Callers should look at the bool results, since an implementation may refuse each
 * request, as the dummy one does.
 */
#include <pf/LocalNotifications.h>

#include <pf/LocalNotificationsListener.h>
#include <pf/common/LocalNotificationsImpl.h>

namespace pf
{

LocalNotifications::LocalNotifications() :
	m_impl(new LocalNotificationsImpl)
{
}

LocalNotifications::~LocalNotifications()
{
}

bool LocalNotifications::isAvailable()
{
	// Asked of the implementation class rather than of m_impl, so the answer does not depend on an
	// instance.
	return LocalNotificationsImpl::isAvailable();
}

bool LocalNotifications::addNotificationAfter( const lang::String& id, float seconds, const lang::String& text )
{
	return m_impl->addNotificationAfter(id, seconds, text);
}

bool LocalNotifications::removeNotification( const lang::String& id )		{return m_impl->removeNotification(id);}
void LocalNotifications::removeAllNotifications()							{m_impl->removeAllNotifications();}
void LocalNotifications::addListener( LocalNotificationsListener* listener )	{m_impl->addListener(listener);}
void LocalNotifications::removeListener( LocalNotificationsListener* listener )	{m_impl->removeListener(listener);}
void LocalNotifications::checkForNotifications()							{m_impl->checkForNotifications();}

} // pf

#ifndef PF_LOCALNOTIFICATIONS_H
#define PF_LOCALNOTIFICATIONS_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class LocalNotificationsImpl;
class LocalNotificationsListener;

/**
 * Notifications scheduled to appear later, also while the program is not
 * running. Not available on this platform: nothing is scheduled.
 */
class LocalNotifications : public lang::Object
{
public:
	LocalNotifications();
	~LocalNotifications() override;

	/** False. */
	static bool	isAvailable();

	/** Schedules text under id after seconds; false (nothing is scheduled). */
	bool		addNotificationAfter( const lang::String& id, float seconds, const lang::String& text );
	/** False. */
	bool		removeNotification( const lang::String& id );
	/** Nothing. */
	void		removeAllNotifications();
	/** Nothing. */
	void		addListener( LocalNotificationsListener* listener );
	/** Nothing. */
	void		removeListener( LocalNotificationsListener* listener );
	/** Nothing. */
	void		checkForNotifications();

private:
	lang::Ptr<LocalNotificationsImpl>	m_impl;

	LocalNotifications( const LocalNotifications& );
	LocalNotifications& operator=( const LocalNotifications& );
};

} // pf

#endif

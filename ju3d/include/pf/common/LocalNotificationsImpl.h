/*
 * Declares the object that LocalNotifications holds through its Ptr, with matching operations; it
 * adds no data members, so the class itself has nowhere to keep a listener or a scheduled id.
 */
#ifndef PF_LOCALNOTIFICATIONSIMPL_H
#define PF_LOCALNOTIFICATIONSIMPL_H

#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

class LocalNotificationsListener;

/** The platform's local notifications (none on this platform). */
class LocalNotificationsImpl : public lang::Object
{
public:
	LocalNotificationsImpl();
	~LocalNotificationsImpl() override;

	// Static, so it can be asked before any instance exists.
	static bool	isAvailable();

	bool		addNotificationAfter( const lang::String& id, float seconds, const lang::String& text );
	bool		removeNotification( const lang::String& id );
	void		removeAllNotifications();
	void		addListener( LocalNotificationsListener* listener );
	void		removeListener( LocalNotificationsListener* listener );
	void		checkForNotifications();
};

} // pf

#endif

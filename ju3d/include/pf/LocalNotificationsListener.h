#ifndef PF_LOCALNOTIFICATIONSLISTENER_H
#define PF_LOCALNOTIFICATIONSLISTENER_H

#include <lang/String.h>

namespace pf
{

/** Told when a scheduled local notification arrives. */
class LocalNotificationsListener
{
public:
	virtual ~LocalNotificationsListener();

	/** The identifier the notification was scheduled with. */
	virtual void	notificationReceived( const lang::String& id ) = 0;
};

} // pf

#endif

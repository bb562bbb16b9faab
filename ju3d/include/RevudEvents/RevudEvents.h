#ifndef REVUDEVENTS_REVUDEVENTS_H
#define REVUDEVENTS_REVUDEVENTS_H

#include <lang/Hash.h>
#include <lang/HashTable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

class RevudEventsImpl;

/**
 * Reports usage events (session start and end, named events with string
 * parameters) to the analytics event service, and gives an anonymous
 * identifier that persists across runs.
 *
 * The service's hosts and credentials are deployment settings handed in
 * through Settings; nothing of them is built into the program. The
 * implementation on this platform is a placeholder that sends and stores
 * nothing.
 */
class RevudEvents : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::String, lang::Hash<lang::String> >	Parameters;

	/** Where the service lives, per mode; empty by default. */
	class Settings
	{
	public:
		/** Host name (and port) of the production service, reached over HTTPS. */
		lang::String	productionHost;
		/** Password of the production service's user. */
		lang::String	productionPassword;
		/** Host name (and port) of the integration service, reached over plain HTTP. */
		lang::String	integrationHost;
		/** Password of the integration service's user. */
		lang::String	integrationPassword;
	};

	/**
	 * Creates the implementation with the application id "dunor/" plus
	 * applicationName, the mode's endpoint ("https://" + production host, or
	 * "http://" + integration host, then "/events/v1"), the mode's user name
	 * ("dunor" or "dunor-integ") and password, and the default parameters.
	 */
	RevudEvents( const lang::String& applicationName, const Parameters& defaultParameters, bool production,
		const Settings& settings = Settings() );

	/** A facade over the given implementation (not null). */
	explicit RevudEvents( RevudEventsImpl* impl );

	~RevudEvents() override;

	void				startSession();
	void				endSession();
	void				logEvent( const lang::String& name, const Parameters& parameters );
	void				flushEvents();
	lang::String		getPersistentAnonymousID();

	RevudEventsImpl*	impl() const	{return m_impl;}

private:
	lang::Ptr<RevudEventsImpl>	m_impl;

	RevudEvents( const RevudEvents& );
	RevudEvents& operator=( const RevudEvents& );
};

#endif

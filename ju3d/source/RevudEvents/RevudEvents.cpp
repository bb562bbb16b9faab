/*
 * Forwards session, event and anonymous-id calls to an implementation object that is set at
 * construction. One constructor builds that object from the settings, for either the production or
 * the integration service; the other takes an object that the caller made. The forwarding methods
 * add no checks of their own, so what a call does is decided by the implementation.
 */
#include <RevudEvents/RevudEvents.h>

#include <RevudEvents/RevudEventsImpl.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace
{

const char* const APPLICATION_PREFIX	= "dunor/";
const char* const ENDPOINT_PATH			= "/events/v1";
const char* const PRODUCTION_USER		= "dunor";
const char* const INTEGRATION_USER		= "dunor-integ";

// Scheme, host, user name and password all follow the one production flag, so that the credentials
// of one service do not go to the other; a change to one choice has to keep the others in step.
RevudEventsImpl* makeImpl( const lang::String& applicationName, const RevudEvents::Parameters& defaultParameters,
	bool production, const RevudEvents::Settings& settings )
{
	// An application named "game" gets the id "dunor/game".
	const lang::String applicationId = APPLICATION_PREFIX + applicationName;
	const lang::String endpoint = production ?
		"https://" + settings.productionHost + ENDPOINT_PATH :
		"http://" + settings.integrationHost + ENDPOINT_PATH;
	const lang::String user = production ? PRODUCTION_USER : INTEGRATION_USER;
	const lang::String& password = production ? settings.productionPassword : settings.integrationPassword;
	return new RevudEventsImpl(applicationId, endpoint, user, password, defaultParameters, production);
}

} // namespace

RevudEvents::RevudEvents( const lang::String& applicationName, const Parameters& defaultParameters, bool production,
	const Settings& settings ) :
	m_impl(makeImpl(applicationName, defaultParameters, production, settings))
{
}

RevudEvents::RevudEvents( RevudEventsImpl* impl ) :
	m_impl(impl)
{
	// The forwarding methods use m_impl without a test, so a null one is refused here.
	if (!impl)
		lang::throwError(lang::Exception(lang::Format("RevudEvents: no implementation")));
}

RevudEvents::~RevudEvents()
{
}

void RevudEvents::startSession()		{m_impl->startSession();}
void RevudEvents::endSession()			{m_impl->endSession();}
void RevudEvents::flushEvents()			{m_impl->flushEvents();}

void RevudEvents::logEvent( const lang::String& name, const Parameters& parameters )
{
	m_impl->logEvent(name, parameters);
}

lang::String RevudEvents::getPersistentAnonymousID()
{
	return m_impl->getPersistentAnonymousID();
}

/*
 * Stores the application id, endpoint, credentials, default parameters and production flag that it
 * is constructed with. The session, event and console methods accept their arguments and have no
 * effect, and the methods that return text give a default-constructed string, so callers can make
 * these calls in any order.
 */
#include <RevudEvents/RevudEventsImpl.h>

RevudEventsImpl::RevudEventsImpl( const lang::String& applicationId, const lang::String& endpointUrl,
	const lang::String& userName, const lang::String& password, const Parameters& defaultParameters, bool production ) :
	m_applicationId(applicationId),
	m_endpointUrl(endpointUrl),
	m_userName(userName),
	m_password(password),
	m_defaultParameters(defaultParameters),
	m_production(production)
{
}

RevudEventsImpl::~RevudEventsImpl()
{
}

void RevudEventsImpl::startSession()
{
}

void RevudEventsImpl::endSession()
{
}

void RevudEventsImpl::logEvent( const lang::String&, const Parameters& )
{
}

void RevudEventsImpl::flushEvents()
{
}

lang::String RevudEventsImpl::getPersistentAnonymousID()
{
	return lang::String();
}

void RevudEventsImpl::logToConsole( const lang::String& )
{
}

void RevudEventsImpl::logToConsole( const lang::String&, const Parameters& )
{
}

void RevudEventsImpl::logToConsole( bool, const lang::String&, const Parameters& )
{
}

lang::String RevudEventsImpl::keyValuePairsToString( const Parameters& )
{
	return lang::String();
}

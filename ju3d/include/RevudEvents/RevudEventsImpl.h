#ifndef REVUDEVENTS_REVUDEVENTSIMPL_H
#define REVUDEVENTS_REVUDEVENTSIMPL_H

#include <lang/Hash.h>
#include <lang/HashTable.h>
#include <lang/Object.h>
#include <lang/String.h>

/**
 * The analytics event client. This one is a placeholder: it keeps its
 * start-up values and otherwise does nothing. The operations are virtual so
 * that a real client (or a recording one in tests) can take its place.
 */
class RevudEventsImpl : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::String, lang::Hash<lang::String> >	Parameters;

	RevudEventsImpl( const lang::String& applicationId, const lang::String& endpointUrl, const lang::String& userName,
		const lang::String& password, const Parameters& defaultParameters, bool production );
	~RevudEventsImpl() override;

	/** Nothing. */
	virtual void			startSession();
	/** Nothing. */
	virtual void			endSession();
	/** Nothing. */
	virtual void			logEvent( const lang::String& name, const Parameters& parameters );
	/** Nothing. */
	virtual void			flushEvents();
	/** "" (no identifier is kept). */
	virtual lang::String	getPersistentAnonymousID();

	const lang::String&		applicationId() const		{return m_applicationId;}
	const lang::String&		endpointUrl() const			{return m_endpointUrl;}
	const lang::String&		userName() const			{return m_userName;}
	const lang::String&		password() const			{return m_password;}
	const Parameters&		defaultParameters() const	{return m_defaultParameters;}
	bool					production() const			{return m_production;}

private:
	lang::String	m_applicationId;
	lang::String	m_endpointUrl;
	lang::String	m_userName;
	lang::String	m_password;
	Parameters		m_defaultParameters;
	bool			m_production;

	/** Nothing (event tracing is off). */
	void			logToConsole( const lang::String& text );
	void			logToConsole( const lang::String& text, const Parameters& parameters );
	void			logToConsole( bool flag, const lang::String& text, const Parameters& parameters );
	/** "" (event tracing is off). */
	lang::String	keyValuePairsToString( const Parameters& parameters );
};

#endif

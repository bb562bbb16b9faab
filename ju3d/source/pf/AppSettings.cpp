/*
 * Looks up application settings by key, with each query forwarded to the platform implementation.
 */
#include <pf/AppSettings.h>

#include <pf/common/AppSettingsImpl.h>

namespace pf
{

AppSettings::AppSettings() :
	m_impl(new AppSettingsImpl)
{
}

AppSettings::~AppSettings()
{
}

// Check the type before reading a value: the dummy implementation answers false to these three
// checks and throws from the matching getters.
bool AppSettings::isBoolean( const lang::String& key ) const			{return m_impl->isBoolean(key);}
bool AppSettings::isNumber( const lang::String& key ) const				{return m_impl->isNumber(key);}
bool AppSettings::isString( const lang::String& key ) const				{return m_impl->isString(key);}
bool AppSettings::getBoolean( const lang::String& key ) const			{return m_impl->getBoolean(key);}
lang::String AppSettings::getString( const lang::String& key ) const	{return m_impl->getString(key);}
float AppSettings::getNumber( const lang::String& key ) const			{return m_impl->getNumber(key);}

} // pf

#ifndef PF_APPSETTINGS_H
#define PF_APPSETTINGS_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class AppSettingsImpl;

/**
 * Settings from the platform's application-settings store. This platform
 * has no store: no key holds a value, and the getters throw; ask isBoolean,
 * isNumber or isString first.
 */
class AppSettings : public lang::Object
{
public:
	AppSettings();
	~AppSettings() override;

	/** False. */
	bool			isBoolean( const lang::String& key ) const;
	/** False. */
	bool			isNumber( const lang::String& key ) const;
	/** False. */
	bool			isString( const lang::String& key ) const;

	/** @exception lang::Exception "AppSettings::getBoolean not supported" */
	bool			getBoolean( const lang::String& key ) const;
	/** @exception lang::Exception "AppSettings::getString not supported" */
	lang::String	getString( const lang::String& key ) const;
	/** @exception lang::Exception "AppSettings::getNumber not supported" */
	float			getNumber( const lang::String& key ) const;

private:
	lang::Ptr<AppSettingsImpl>	m_impl;

	AppSettings( const AppSettings& );
	AppSettings& operator=( const AppSettings& );
};

} // pf

#endif

/*
 * Declares a read-only lookup of settings by string key, pairing a type test with each typed
 * getter; there is no setter.
 */
#ifndef PF_APPSETTINGSIMPL_H
#define PF_APPSETTINGSIMPL_H

#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

/** The platform's application-settings store (none on this platform). */
class AppSettingsImpl : public lang::Object
{
public:
	AppSettingsImpl();
	~AppSettingsImpl() override;

	bool			isBoolean( const lang::String& key ) const;
	bool			isNumber( const lang::String& key ) const;
	bool			isString( const lang::String& key ) const;
	bool			getBoolean( const lang::String& key ) const;
	lang::String	getString( const lang::String& key ) const;
	// Whole numbers above 16777216 may lose precision as float: 16777217 becomes 16777216.
	float			getNumber( const lang::String& key ) const;
};

} // pf

#endif

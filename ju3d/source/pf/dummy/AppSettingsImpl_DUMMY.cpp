/*
 * Settings for a platform that has none: no key has a type, and reading a value throws.
 */
#include <pf/common/AppSettingsImpl.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace pf
{

AppSettingsImpl::AppSettingsImpl()
{
}

AppSettingsImpl::~AppSettingsImpl()
{
}

// False for each key keeps callers that check the type first away from the throwing getters.
bool AppSettingsImpl::isBoolean( const lang::String& ) const	{return false;}
bool AppSettingsImpl::isNumber( const lang::String& ) const		{return false;}
bool AppSettingsImpl::isString( const lang::String& ) const		{return false;}

bool AppSettingsImpl::getBoolean( const lang::String& ) const
{
	// No return statement follows, so throwError() must not come back, here or in the getters
	// below.
	lang::throwError(lang::Exception(lang::Format("AppSettings::getBoolean not supported")));
}

lang::String AppSettingsImpl::getString( const lang::String& ) const
{
	lang::throwError(lang::Exception(lang::Format("AppSettings::getString not supported")));
}

float AppSettingsImpl::getNumber( const lang::String& ) const
{
	lang::throwError(lang::Exception(lang::Format("AppSettings::getNumber not supported")));
}

} // pf

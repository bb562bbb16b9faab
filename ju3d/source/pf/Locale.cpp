/*
 * Lists the preferred languages as the platform implementation reports them.
 */
#include <pf/Locale.h>

#include <pf/common/LocaleImpl.h>

namespace pf
{

Locale::Locale() :
	m_impl(new LocaleImpl)
{
}

Locale::~Locale()
{
}

lang::Array<lang::String> Locale::getPreferedLanguages()
{
	return m_impl->getPreferedLanguages();
}

} // pf

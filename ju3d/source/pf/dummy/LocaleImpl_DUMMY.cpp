/*
 * Reports one fixed language, "en_EN", so callers get a list that is not empty.
 */
#include <pf/common/LocaleImpl.h>

namespace pf
{

LocaleImpl::LocaleImpl()
{
}

LocaleImpl::~LocaleImpl()
{
}

lang::Array<lang::String> LocaleImpl::getPreferedLanguages()
{
	lang::Array<lang::String> languages;
	languages.add("en_EN");
	return languages;
}

} // pf

#ifndef PF_LOCALEIMPL_H
#define PF_LOCALEIMPL_H

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

/** The platform's language preferences (a placeholder on this platform). */
class LocaleImpl : public lang::Object
{
public:
	LocaleImpl();
	~LocaleImpl() override;

	lang::Array<lang::String>	getPreferedLanguages();
};

} // pf

#endif

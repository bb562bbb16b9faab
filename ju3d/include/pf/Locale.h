#ifndef PF_LOCALE_H
#define PF_LOCALE_H

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class LocaleImpl;

/** The user's language preferences. */
class Locale : public lang::Object
{
public:
	Locale();
	~Locale() override;

	/** The user's languages, most preferred first; on this platform the one entry "en_EN". */
	lang::Array<lang::String>	getPreferedLanguages();

private:
	lang::Ptr<LocaleImpl>	m_impl;

	Locale( const Locale& );
	Locale& operator=( const Locale& );
};

} // pf

#endif

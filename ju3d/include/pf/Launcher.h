#ifndef PF_LAUNCHER_H
#define PF_LAUNCHER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class LauncherDelegate;
class LauncherImpl;

/**
 * Opens URLs in the user's default handler. Opening files, other programs,
 * messages and e-mail is not available on this platform: those operations
 * answer false.
 */
class Launcher : public lang::Object
{
public:
	Launcher();
	~Launcher() override;

	/**
	 * Opens an absolute URL in the user's default handler: true when the
	 * system took it, false otherwise, also for text that is not an
	 * absolute URL.
	 */
	bool			openURL( const lang::String& url );

	/** False; nothing happens. */
	bool			open( const lang::String& path );
	/** False. */
	bool			openProgram( const lang::String& programId );
	/** False. */
	bool			canOpenProgram( const lang::String& programId );
	/** False. */
	bool			openSMS( const lang::String& recipient, const lang::String& text, const lang::String& title, const lang::String& prompt );
	/** False. */
	bool			openEmail( const lang::String& recipient, const lang::String& subject, const lang::String& body );
	/** False. */
	bool			canOpenEmail();
	/** Nothing. */
	void			setDelegate( LauncherDelegate* delegate );

	LauncherImpl*	impl() const	{return m_impl;}

private:
	lang::Ptr<LauncherImpl>	m_impl;

	Launcher( const Launcher& );
	Launcher& operator=( const Launcher& );
};

} // pf

#endif

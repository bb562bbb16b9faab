/*
 * Opens URLs, paths, other programs, and SMS or email messages by forwarding each request to the
 * platform implementation. The bool results come back unchanged, so a caller that ignores them
 * does not notice a refusal.
 */
#include <pf/Launcher.h>

#include <pf/common/LauncherImpl.h>

namespace pf
{

Launcher::Launcher() :
	m_impl(new LauncherImpl)
{
}

Launcher::~Launcher()
{
}

bool Launcher::openURL( const lang::String& url )						{return m_impl->openURL(url);}
bool Launcher::open( const lang::String& path )							{return m_impl->open(path);}
bool Launcher::openProgram( const lang::String& programId )				{return m_impl->openProgram(programId);}
bool Launcher::canOpenProgram( const lang::String& programId )			{return m_impl->canOpenProgram(programId);}
bool Launcher::canOpenEmail()											{return m_impl->canOpenEmail();}
// The pointer goes straight to the implementation; this object keeps no copy of it.
void Launcher::setDelegate( LauncherDelegate* delegate )				{m_impl->setDelegate(delegate);}

bool Launcher::openSMS( const lang::String& recipient, const lang::String& text, const lang::String& title, const lang::String& prompt )
{
	return m_impl->openSMS(recipient, text, title, prompt);
}

bool Launcher::openEmail( const lang::String& recipient, const lang::String& subject, const lang::String& body )
{
	return m_impl->openEmail(recipient, subject, body);
}

} // pf

#ifndef PF_LAUNCHERIMPL_H
#define PF_LAUNCHERIMPL_H

#include <lang/Object.h>
#include <lang/String.h>

#include <functional>

namespace pf
{

class LauncherDelegate;

/**
 * The platform's URL opener. A URL is checked here, so that no text that
 * could pass for an option or carry a command reaches the system; handing
 * it over is the opener's work, which the platform provides and tests
 * replace.
 */
class LauncherImpl : public lang::Object
{
public:
	/** Hands a checked URL to the system; true when the system took it. */
	typedef std::function<bool(const lang::String&)>	Opener;

	LauncherImpl();
	~LauncherImpl() override;

	/** False without calling the opener when isAbsoluteUrl() refuses the text; else the opener's answer. */
	bool			openURL( const lang::String& url );

	bool			open( const lang::String& path );
	bool			openProgram( const lang::String& programId );
	bool			canOpenProgram( const lang::String& programId );
	bool			openSMS( const lang::String& recipient, const lang::String& text, const lang::String& title, const lang::String& prompt );
	bool			openEmail( const lang::String& recipient, const lang::String& subject, const lang::String& body );
	bool			canOpenEmail();
	void			setDelegate( LauncherDelegate* delegate );

	/**
	 * True for an absolute URL: a scheme (a letter, then letters, digits,
	 * "+", "-" and "."), ":", and a non-empty rest made only of the URL
	 * characters of RFC 3986 (unreserved, reserved, and "%" followed by two
	 * hexadecimal digits). No spaces, control or non-ASCII bytes.
	 */
	static bool		isAbsoluteUrl( const lang::String& url );

	/** Replaces the opener of every launcher; an empty function restores the platform's own. */
	static void		setOpener( const Opener& opener );

	/**
	 * The platform's own opener: starts "xdg-open" (found on PATH) with the
	 * URL as its one argument, without a shell, every signal at its default
	 * action and none blocked, and reaps it in the background. True when the
	 * program started. Only signals 32 and 33, which the C library keeps for
	 * itself (its threads' cancellation and set-id calls), start ignored:
	 * posix_spawn sets them so in the new process, and no action of this
	 * program's can name them.
	 */
	static bool		openWithSystem( const lang::String& url );

private:
	/** The replacement opener, empty when none is set. */
	static Opener&	replacement();
};

} // pf

#endif

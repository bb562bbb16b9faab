#ifndef FRAMEWORK_SHELL_SHELLOSINTERFACE_H
#define FRAMEWORK_SHELL_SHELLOSINTERFACE_H

#include <framework/OSInterface.h>
#include <lang/String.h>

#include <atomic>

class AppDelegate;

namespace framework
{

/**
 * The desktop shell's OS interface, bound to the application delegate that
 * owns it. The game calls it from the frame thread and the shell from the
 * main thread: full-screen switches and mouse capture asked off the main
 * thread are posted to it and never waited for.
 */
class ShellOSInterface : public OSInterface
{
public:
	explicit ShellOSInterface( AppDelegate* delegate );
	~ShellOSInterface() override;

	/** Nothing. */
	void			loadShaders( const lang::String& path, bool reload ) override;

	/** A copy of the default data path (the bundle's resource folder). */
	lang::String	getDefaultDataPath() override;

	/**
	 * When the delegate has a context: reset(width, height) on it; then, when
	 * an App exists, its resolutionChanged(). The caller holds the update lock.
	 */
	void			setResolution( int width, int height ) override;

	/**
	 * Nothing without a context or when the context has that orientation
	 * already; otherwise sets it and, when an App exists, calls its
	 * orientationChanged().
	 */
	void			setOrientation( gr::Context::OrientationType orientation ) override;

	/** Nothing. */
	void			allowSleep( bool allow ) override;

	/** False. */
	bool			isSilentProfile() override;

	/** Clears the user's stop, then starts the frame loop (AppDelegate::startUpdate). */
	void			startUpdate() override;

	/** Marks the user's stop, then stops the frame loop (AppDelegate::stopUpdate). */
	void			stopUpdate() override;

	/** Posts the switch to full screen (true) or to the window (false) to the main thread; returns at once. */
	void			setFullscreen( bool fullscreen ) override;

	/** Full screen is active. */
	bool			isFullscreen() const override;

	/**
	 * On the main thread: captures or releases the mouse; true and the new
	 * state kept when the platform agrees, false and the state unchanged when
	 * it refuses. On another thread: posts that to the main thread and returns
	 * true; the state follows when the platform agrees.
	 */
	bool			captureMouse( bool capture ) override;

	bool			isMouseCaptured() const override;

	/** False: the cursor does not move. */
	bool			setMousePosition( int x, int y ) override;

	/** Nothing. */
	void			setCursor( const lang::String& name ) override;

	/** Stores the default data path; null stores "". Set at launch, before any frame. */
	void			setDefaultDataPath( const char* path );

	/** The game stopped the frame loop itself (stopUpdate without a startUpdate since). */
	bool			userDisabledUpdate() const;

private:
	AppDelegate*		m_delegate;
	lang::String		m_defaultDataPath;
	std::atomic<bool>	m_userDisabledUpdate;
	std::atomic<bool>	m_mouseCaptured;

	ShellOSInterface( const ShellOSInterface& );
	ShellOSInterface& operator=( const ShellOSInterface& );
};

} // framework

#endif

#ifndef FRAMEWORK_OSINTERFACE_H
#define FRAMEWORK_OSINTERFACE_H

#include <gr/Context.h>
#include <lang/String.h>

namespace framework
{

/**
 * What the game may ask of the platform it runs on: window, resolution and
 * orientation, sleep, starting and stopping the frame loop, full screen,
 * mouse capture and position, cursor. The shell provides the one
 * implementation; the App and the game know only this interface.
 */
class OSInterface
{
public:
	virtual ~OSInterface();

	/** Shader preloading hint (the OpenGL platforms do nothing). */
	virtual void			loadShaders( const lang::String& path, bool reload ) = 0;

	/** The folder below which the application's data path lies. */
	virtual lang::String	getDefaultDataPath() = 0;

	/** Resizes the rendering context and tells the App. */
	virtual void			setResolution( int width, int height ) = 0;

	/** Turns the rendering context; tells the App when the orientation changes. */
	virtual void			setOrientation( gr::Context::OrientationType orientation ) = 0;

	/** Whether the system may sleep or dim the display. */
	virtual void			allowSleep( bool allow ) = 0;

	/** True when the device is muted by the user's profile. */
	virtual bool			isSilentProfile() = 0;

	/** Starts the frame loop (the user's own start). */
	virtual void			startUpdate() = 0;

	/** Stops the frame loop (the user's own stop, kept across activation changes). */
	virtual void			stopUpdate() = 0;

	/** Asks to switch to full screen (true) or to the window (false). */
	virtual void			setFullscreen( bool fullscreen ) = 0;

	virtual bool			isFullscreen() const = 0;

	/** Detaches (true) or reattaches (false) the cursor from mouse motion; false when refused. */
	virtual bool			captureMouse( bool capture ) = 0;

	virtual bool			isMouseCaptured() const = 0;

	/** Moves the cursor; false when the platform does not. */
	virtual bool			setMousePosition( int x, int y ) = 0;

	/** Selects the named cursor. */
	virtual void			setCursor( const lang::String& name ) = 0;
};

} // framework

#endif

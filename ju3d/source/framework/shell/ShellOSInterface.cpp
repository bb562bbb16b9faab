#include <framework/shell/ShellOSInterface.h>

#include <framework/App.h>
#include <framework/shell/AppDelegate.h>
#include <platform/Platform.h>

namespace framework
{

ShellOSInterface::ShellOSInterface( AppDelegate* delegate ) :
	m_delegate(delegate),
	m_userDisabledUpdate(false),
	m_mouseCaptured(false)
{
}

ShellOSInterface::~ShellOSInterface()
{
}

void ShellOSInterface::loadShaders( const lang::String&, bool )
{
}

lang::String ShellOSInterface::getDefaultDataPath()
{
	return m_defaultDataPath;
}

void ShellOSInterface::setResolution( int width, int height )
{
	if (gr::Context* context = m_delegate->getContext())
		context->reset( width, height );
	if (App* app = App::get())
		app->resolutionChanged();
}

void ShellOSInterface::setOrientation( gr::Context::OrientationType orientation )
{
	// The game's configure may ask before any context exists.
	gr::Context* context = m_delegate->getContext();
	if (!context || context->orientation() == orientation)
		return;
	context->setOrientation( orientation );
	if (App* app = App::get())
		app->orientationChanged();
}

void ShellOSInterface::allowSleep( bool )
{
}

bool ShellOSInterface::isSilentProfile()
{
	return false;
}

void ShellOSInterface::startUpdate()
{
	m_userDisabledUpdate = false;
	m_delegate->startUpdate();
}

void ShellOSInterface::stopUpdate()
{
	m_userDisabledUpdate = true;
	m_delegate->stopUpdate();
}

void ShellOSInterface::setFullscreen( bool fullscreen )
{
	AppDelegate* delegate = m_delegate;
	if (fullscreen)
		delegate->post( [delegate] {delegate->goFullScreenAndStart();} );
	else
		delegate->post( [delegate] {delegate->goWindowAndStart();} );
}

bool ShellOSInterface::isFullscreen() const
{
	return m_delegate->isInFullscreen();
}

bool ShellOSInterface::captureMouse( bool capture )
{
	platform::Platform& platform = m_delegate->getPlatform();
	if (!platform.isMainThread())
	{
		// The frame thread does not wait for the main thread, so the answer
		// is true at once, before the system was asked: the capture follows
		// on the main thread, where a refusal keeps the flag as it was
		// (isMouseCaptured tells the outcome from then on).
		AppDelegate* delegate = m_delegate;
		delegate->post( [delegate, capture] {delegate->captureMouseOnMain( capture );} );
		return true;
	}
	if (!platform.captureMouse( capture ))
		return false;
	m_mouseCaptured = capture;
	return true;
}

bool ShellOSInterface::isMouseCaptured() const
{
	return m_mouseCaptured;
}

bool ShellOSInterface::setMousePosition( int, int )
{
	return false;
}

void ShellOSInterface::setCursor( const lang::String& )
{
}

void ShellOSInterface::setDefaultDataPath( const char* path )
{
	m_defaultDataPath = path ? path : "";
}

bool ShellOSInterface::userDisabledUpdate() const
{
	return m_userDisabledUpdate;
}

} // framework

#ifndef PLATFORM_APPLICATIONDELEGATE_H
#define PLATFORM_APPLICATIONDELEGATE_H

namespace platform
{

/**
 * Receives the application's life cycle from Platform::run, on the main thread.
 * The base does nothing.
 *
 * didFinishLaunching comes first. The application is active while one of its
 * windows has the keyboard focus: didBecomeActive and willResignActive come when
 * that changes (a focus that only moves between the application's windows
 * changes nothing). A window restored from the miniaturised state while none
 * of the windows has the focus (a window manager that maps it and gives the
 * focus elsewhere, or gives it and takes it back at once) leaves the
 * application inactive: willResignActive comes as after a loss of the focus,
 * also when the application was inactive already, so that a delegate that
 * resumed on the restore stops again.
 * willTerminate comes last, once; no other call, posted task included,
 * follows it.
 */
class ApplicationDelegate
{
public:
	virtual ~ApplicationDelegate() {}

	virtual void didFinishLaunching() {}
	virtual void didBecomeActive() {}
	virtual void willResignActive() {}

	/**
	 * The user closed the last visible window. Returning true terminates the
	 * application with status 0.
	 */
	virtual bool shouldTerminateAfterLastWindowClosed() {return true;}

	virtual void willTerminate() {}
};

} // platform

#endif

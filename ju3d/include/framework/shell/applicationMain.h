#ifndef FRAMEWORK_SHELL_APPLICATIONMAIN_H
#define FRAMEWORK_SHELL_APPLICATIONMAIN_H

namespace framework
{

/**
 * Runs the application on the calling (main) thread: the platform's run loop
 * with an AppDelegate, which launches the game through framework::configure
 * and framework::init and tears it down at termination. Returns when the
 * application terminates: 0, or 1 when it ended on an error (an error alert,
 * or a window system that could not start). The arguments are not read.
 *
 * Defined by the platform library (on Linux, ju-platform-linux); the program
 * gives its bundle identifier and display name with ju_bundle_settings
 * (UNATTENDED: its error alerts go to standard error and it ends at once),
 * and its resources are the folder it sits in.
 */
int applicationMain( int argc, char** argv );

} // framework

#endif

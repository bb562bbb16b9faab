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

/**
 * Takes the signals that ask the program to end (SIGTERM, SIGINT and
 * SIGHUP) for the rest of the process, where the process leaves them to the
 * system: from then on one ends the application that applicationMain runs,
 * at any moment of its start and its end, with the status it ends with.
 * applicationMain takes them as its first step; a program takes them
 * earlier, before its libraries start, by calling this from a
 * pre-initialisation function (as the game's main.cpp does). First it
 * notes what standard input, output and error are, which the programs that
 * the application starts get (pf::ChildProgram), before a file of the
 * program's own can take the number of one that the program was started
 * without. System calls only: it may run before any constructor.
 */
void takeTerminationSignals();

} // framework

#endif

#ifndef PF_LINUX_CHILDPROGRAM_H
#define PF_LINUX_CHILDPROGRAM_H

#include <sys/types.h>

namespace pf
{

/**
 * Starts another program in a process of its own, as a program starts from
 * a shell, whatever this process has come to hold since it started: every
 * signal at its default action and none blocked; standard input, output and
 * error where this process's own point, as long as they are still the files
 * that the process was started with, and at /dev/null where a file of the
 * process's own has taken one's number since (a program started with one
 * closed finds its next file there: a display connection, say); and no
 * other descriptor of this process's but the channel it is given.
 */
class ChildProgram
{
public:
	/** The descriptor under which the new program finds its channel. */
	static constexpr int CHANNEL = 3;

	/**
	 * Notes which files standard input, output and error are, as what the
	 * process was started with; the first call counts. The program calls it
	 * before anything of its own opens a file (a pre-initialisation
	 * function); otherwise this library does as it loads. System calls only.
	 */
	static void		noteStandardDescriptors();

	/**
	 * Opens each of standard input, output and error that is closed on
	 * /dev/null, as daemons do: no file, socket or display connection that
	 * the process opens later takes its number (the lines meant for
	 * standard error would go there). What noteStandardDescriptors noted
	 * stays: such a descriptor counts as closed at the start, and the
	 * programs started get /dev/null there. System calls only.
	 */
	static void		openClosedStandardDescriptors();

	/**
	 * Starts program (a path, or a name without "/" looked up in PATH) with
	 * the arguments argv (the program's name first, then a null pointer) and
	 * this process's environment. channel, unless -1, is the descriptor of
	 * this process's that the program gets as CHANNEL. Returns the new
	 * process's id, or -1 with errno set when it could not be started (no
	 * such program, no process or descriptor left).
	 */
	static pid_t	start( const char* program, char* const argv[], int channel = -1 );
};

} // pf

#endif

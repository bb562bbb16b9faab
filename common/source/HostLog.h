#ifndef HOSTLOG_H
#define HOSTLOG_H

#include <lang/String.h>

/**
 * The script host's own log: what must reach the player or a maintainer
 * from the game's files and scripts (a file that did not load, and why; the
 * scripts' print). Unlike the engine's debug log (lang::Debug, which writes
 * nothing), it writes each text to standard error, or to the sink attached
 * in its place.
 *
 *   HostLog::write(lang::Format("Unable to load level {0}: {1}\n", file, reason).format());
 */
class HostLog
{
public:
	typedef void (*Sink)( const char* text, void* user );

	/**
	 * Writes text to the sink, or to standard error without one: its line
	 * feeds as they are (no line end is added), what else is still raw in it
	 * escaped (lang::linesEscaped), so that it commands no terminal.
	 */
	static void		write( const lang::String& text );

	/**
	 * Sends the texts to sink instead (null: standard error again). Not
	 * thread-safe: set it before the texts of interest.
	 */
	static void		setSink( Sink sink, void* user );
};

#endif

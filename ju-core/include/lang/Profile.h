#ifndef LANG_PROFILE_H
#define LANG_PROFILE_H

namespace lang
{

/**
 * Table of up to 256 named profiling counters.
 * A counter exists once it has a name. Times are in the caller's unit;
 * percentages are relative to the frame time.
 */
class Profile
{
public:
	enum { MAX_COUNTERS = 256, MAX_NAME = 16 };

	/** Returns the next free id and advances it. */
	static int			id();

	/**
	 * Names counter id (at most 15 characters kept).
	 * @exception Exception If id is outside 0..255.
	 */
	static void			setName( int id, const char* name );

	static void			init();

	/** Starts a frame: the frame time becomes 0. */
	static void			beginFrame();

	/** Ends a frame: percentages are scaled by the frame time (0 when no time was recorded). */
	static void			endFrame();

	/** Clears all times and counts. */
	static void			reset();

	/**
	 * Adds time to counter id and counts one call.
	 * @exception Exception If id is outside 0..255.
	 */
	static void			add( int id, int time );

	/** Adds time to the frame time. */
	static void			addFrameTime( int time );

	/** Number of named counters. */
	static int			blocks();

	/** Id of the i-th named counter (id order), 0 when there is none. */
	static int			indexToId( int i );

	static const char*	getName( int i );
	static int			getCount( int i );
	static float		getPercent( int i );

	static bool			initialized()	{return sm_init;}

private:
	static char			sm_names[MAX_COUNTERS][MAX_NAME];
	static int			sm_times[MAX_COUNTERS];
	static int			sm_counts[MAX_COUNTERS];
	// frame time, kept negated (time is taken away as the frame runs)
	static int			sm_time;
	static double		sm_scale;
	static int			sm_id;
	static bool			sm_init;

	static void			checkId( int id );
};


} // lang

#endif // LANG_PROFILE_H

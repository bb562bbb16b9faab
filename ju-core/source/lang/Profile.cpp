/*
 * Gathers times and hit counts per counter in static arrays and reports times as percentages of a
 * frame. Callers draw a number from id(), name it and feed it through add(); endFrame() derives
 * the scale for getPercent() from the frame time. The getters take a position among the named
 * counters, not an id.
 */
#include <lang/Profile.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lang/Format.h>
#include <string.h>

namespace lang
{

char	Profile::sm_names[MAX_COUNTERS][MAX_NAME];
int		Profile::sm_times[MAX_COUNTERS];
int		Profile::sm_counts[MAX_COUNTERS];
int		Profile::sm_time = 0;
double	Profile::sm_scale = 0.0;
int		Profile::sm_id = 0;
bool	Profile::sm_init = false;

void Profile::checkId( int id )
{
	if ( id < 0 || id >= MAX_COUNTERS )
		throwError( Exception( Format("Profile counter id {0} out of range", id) ) );
}

int Profile::id()
{
	return sm_id++;
}

void Profile::setName( int id, const char* name )
{
	checkId( id );
	sm_init = true;
	memset( sm_names[id], 0, MAX_NAME );
	if ( name )
		strncpy( sm_names[id], name, MAX_NAME - 1 );
}

void Profile::init()
{
	sm_init = true;
}

void Profile::beginFrame()
{
	sm_init = true;
	sm_time = 0;
}

void Profile::endFrame()
{
	sm_init = true;
	// sm_time holds the negated sum: a frame time of 50 gives scale 2, so a counter at 25 reads 50
	// percent.
	sm_scale = sm_time != 0 ? 100.0 / (0.0 - sm_time) : 0.0;
}

void Profile::reset()
{
	memset( sm_times, 0, sizeof(sm_times) );
	memset( sm_counts, 0, sizeof(sm_counts) );
}

void Profile::add( int id, int time )
{
	checkId( id );
	sm_times[id] += time;
	sm_counts[id] += 1;
}

void Profile::addFrameTime( int time )
{
	sm_time -= time;
}

int Profile::blocks()
{
	int n = 0;
	for ( int i = 0 ; i < MAX_COUNTERS ; ++i )
		if ( sm_names[i][0] )
			++n;
	return n;
}

int Profile::indexToId( int i )
{
	if ( i < 0 )
		return 0;
	for ( int id = 0 ; id < MAX_COUNTERS ; ++id )
	{
		// With ids 0 and 3 named, position 1 yields 3.
		if ( sm_names[id][0] && i-- == 0 )
			return id;
	}
	return 0;
}

const char* Profile::getName( int i )
{
	return sm_names[ indexToId(i) ];
}

int Profile::getCount( int i )
{
	return sm_counts[ indexToId(i) ];
}

float Profile::getPercent( int i )
{
	return float( sm_times[ indexToId(i) ] * sm_scale );
}


} // lang

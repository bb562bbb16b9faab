#ifndef MATH_INTERPOLATIONUTIL_H
#define MATH_INTERPOLATIONUTIL_H

namespace math
{

/**
 * Keyframe look-up and cubic interpolation of float vectors between keys.
 */
class InterpolationUtil
{
public:
	/** What an animation does past its last key. */
	enum BehaviourType : int
	{
		/** Starts over from the first key. */
		REPEAT,
		/** Runs forwards, then backwards (period 2n keys). */
		OSCILLATE,
		/** Returns to the first key and stays there. */
		RESET,
		/** Stays at the last key. */
		STOP,
	};

	/** "REPEAT", "OSCILLATE", "RESET", "STOP", or "INVALID" for any other value. */
	static const char*	toString( BehaviourType behaviour );

	/**
	 * Finds the keys around the playback time: frames receives the indices of the key
	 * before the current one, the current key, the next key and the one after it, and
	 * *fraction (when fraction is not null) the position between the current and the
	 * next key. With frameCount <= 1 all frames are 0 and the fraction 0; with a
	 * behaviour outside the four values the frames are left unchanged and the fraction is -1.
	 * Negative, huge and non-finite times stay within 0..frameCount-1: REPEAT and OSCILLATE
	 * wrap negative times periodically, a NaN time*frameRate counts as 0, and an infinite
	 * one counts as 0 under REPEAT and OSCILLATE and as the far end under RESET and STOP.
	 */
	static void			getFrame( float time, BehaviourType behaviour, int frameCount, float frameRate,
							int* frames, float* fraction );

	/**
	 * Catmull-Rom interpolation of count-component vectors between p1 (t=0) and p2 (t=1),
	 * with the tangents (p2-p0)/2 at p1 and (p3-p1)/2 at p2. out may be one of the inputs.
	 */
	static void			interpolateVectorCatmullRom( int count, float t,
							const float* p0, const float* p1, const float* p2, const float* p3, float* out );
};

} // math

#endif // MATH_INTERPOLATIONUTIL_H

/*
 * Turns a time into four frame indices and a fraction, and blends four vectors by such a fraction.
 * getFrame lists the frame before, the current one and the next two, the order in which
 * interpolateVectorCatmullRom takes p0 to p3, with the fraction as t. Both write to the caller's
 * arrays and keep no state.
 */
#include <math/InterpolationUtil.h>
#include <cmath>
#include <stdint.h>

namespace math
{

namespace
{
	// Truncation toward zero that saturates instead of overflowing (s is not NaN).
	int64_t truncSaturated( float s )
	{
		// Stopping at 2^62, not at the int64_t limit, leaves room for the c - 1 + i sums of the
		// callers.
		const float limit = 4611686018427387904.f; // 2^62
		if ( s >= limit )
			return (int64_t)1 << 62;
		if ( s <= -limit )
			return -((int64_t)1 << 62);
		return (int64_t)s;
	}

	// Position within one period [0, period) of s; negative s wraps around.
	float wrap( float s, float period )
	{
		float m = std::fmod( s, period );
		if ( m < 0.f )
			m += period;
		return m;
	}
}

const char* InterpolationUtil::toString( BehaviourType behaviour )
{
	switch ( behaviour )
	{
	case REPEAT:	return "REPEAT";
	case OSCILLATE:	return "OSCILLATE";
	case RESET:		return "RESET";
	case STOP:		return "STOP";
	default:		return "INVALID";
	}
}

void InterpolationUtil::getFrame( float time, BehaviourType behaviour, int frameCount, float frameRate,
	int* frames, float* fraction )
{
	const int64_t n = frameCount;
	float f = 0.f;

	if ( n <= 1 )
	{
		frames[0] = frames[1] = frames[2] = frames[3] = 0;
		f = 0.f;
	}
	else if ( (unsigned)behaviour > (unsigned)STOP )
	{
		// An unknown behaviour reports -1 and leaves frames unwritten.
		f = -1.f;
	}
	else
	{
		float s = time * frameRate;
		if ( std::isnan(s) )
			s = 0.f;

		switch ( behaviour )
		{
		case REPEAT:
		{
			if ( std::isinf(s) )
				s = 0.f;
			const float m = wrap( s, (float)n );
			// A tiny negative s can round up to exactly n in wrap, and the remainder brings it
			// back to 0.
			const int64_t c = (int64_t)m % n;
			frames[0] = (int)((n + c - 1) % n);
			frames[1] = (int)c;
			frames[2] = (int)((c + 1) % n);
			frames[3] = (int)((c + 2) % n);
			f = m - std::floor(m);
			break;
		}

		case OSCILLATE:
		{
			if ( std::isinf(s) )
				s = 0.f;
			const int64_t period = 2 * n;
			const float m = wrap( s, (float)period );
			// trunc(m) equals trunc(s) modulo the period for every s >= 0
			const int64_t b = (int64_t)m % period + period - 1;
			for ( int i = 0 ; i < 4 ; ++i )
			{
				// The second half of the period runs backwards. With n = 4 and s = 3.5, e is 2, 3,
				// 4, 5 and the frames are 2, 3, 3, 2, so an end frame is held twice.
				const int64_t e = (b + i) % period;
				frames[i] = (int)(e < n ? e : period - 1 - e);
			}
			f = m - std::floor(m);
			break;
		}

		case RESET:
		{
			const int64_t c = truncSaturated( s );
			for ( int i = 0 ; i < 4 ; ++i )
			{
				const int64_t d = c - 1 + i;
				// With n = 4, s = 3.5 gives 2, 3, 0, 0 and s = 5 gives 0 throughout.
				frames[i] = (int)(d >= 0 && d < n ? d : 0);
			}
			f = (c < n && !std::isinf(s)) ? s - std::floor(s) : 0.f;
			break;
		}

		case STOP:
		{
			const int64_t c = truncSaturated( s );
			for ( int i = 0 ; i < 4 ; ++i )
			{
				int64_t d = c - 1 + i;
				if ( d < 0 )
					d = 0;
				else if ( d > n - 1 )
					d = n - 1;
				frames[i] = (int)d;
			}
			// Once c reaches n, all four frames are n - 1 and the fraction stays 1.
			if ( c < n )
				f = std::isinf(s) ? 0.f : s - std::floor(s);
			else
				f = 1.f;
			break;
		}
		}
	}

	if ( fraction != 0 )
		*fraction = f;
}

void InterpolationUtil::interpolateVectorCatmullRom( int count, float t,
	const float* p0, const float* p1, const float* p2, const float* p3, float* out )
{
	// Hermite weights: t = 0 yields p1 and t = 1 yields p2, while p0 and p3 shape just the slopes.
	const float t2 = t * t;
	const float t3 = t2 * t;
	const float h00 = 2.f*t3 - 3.f*t2 + 1.f;
	const float h01 = 3.f*t2 - 2.f*t3;
	const float h10 = t3 - 2.f*t2 + t;
	const float h11 = t3 - t2;

	// Tangents are taken in blocks of up to 16 components, each block's tangents
	// before any of its outputs is written.
	const int BLOCK = 16;
	float a[BLOCK];
	float b[BLOCK];
	for ( int base = 0 ; base < count ; base += BLOCK )
	{
		const int len = (count - base < BLOCK ? count - base : BLOCK);
		for ( int k = 0 ; k < len ; ++k )
		{
			a[k] = (p2[base+k] - p0[base+k]) * 0.5f;
			b[k] = (p3[base+k] - p1[base+k]) * 0.5f;
		}
		for ( int k = 0 ; k < len ; ++k )
			out[base+k] = ((p1[base+k]*h00 + p2[base+k]*h01) + a[k]*h10) + b[k]*h11;
	}
}

} // math

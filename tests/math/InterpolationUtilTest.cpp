/*
 * Checks the two halves of key frame interpolation: getFrame turns a time and a rate into four key
 * indices and a blend fraction, and interpolateVectorCatmullRom blends four such keys. The indices
 * are the key before the current one, the current one, the next and the one after, which is the
 * order the spline takes its points in. Most getFrame expectations are rows of FrameCase tables
 * run through expectFrames, covering ordinary, negative, huge and non-finite times. The spline
 * tests cover end points, in-place output and component counts.
 */
#include <math/InterpolationUtil.h>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

using math::InterpolationUtil;

namespace
{
	// One row of a table; the initialisers depend on this member order. The position on the key
	// line is time * rate, so time 2 at rate 2.5 means position 5.
	struct FrameCase
	{
		// Number of keys. With one key or fewer, the expected indices and fraction are all 0.
		int n;
		InterpolationUtil::BehaviourType behaviour;
		float time;
		float rate;
		int frames[4];
		// Runs from 0 at frames[1] to 1 at frames[2].
		float fraction;
	};

	const InterpolationUtil::BehaviourType REPEAT = InterpolationUtil::REPEAT;
	const InterpolationUtil::BehaviourType OSCILLATE = InterpolationUtil::OSCILLATE;
	const InterpolationUtil::BehaviourType RESET = InterpolationUtil::RESET;
	const InterpolationUtil::BehaviourType STOP = InterpolationUtil::STOP;
	const float INF = std::numeric_limits<float>::infinity();
	const float NaN = std::numeric_limits<float>::quiet_NaN();

	void expectFrames( const FrameCase& c )
	{
		// No valid result is -9, so an entry that getFrame leaves unwritten fails the comparison.
		int frames[4] = { -9, -9, -9, -9 };
		float fraction = -9;
		InterpolationUtil::getFrame( c.time, c.behaviour, c.n, c.rate, frames, &fraction );
		for ( int i = 0 ; i < 4 ; ++i )
			EXPECT_EQ( c.frames[i], frames[i] ) << "n " << c.n << " behaviour " << c.behaviour << " time " << c.time << " i " << i;
		EXPECT_FLOAT_EQ( c.fraction, fraction ) << "n " << c.n << " behaviour " << c.behaviour << " time " << c.time;
	}
}

TEST(InterpolationUtil, BehaviourNames)
{
	// The std::string makes EXPECT_EQ compare text; two plain char pointers would be compared by
	// address.
	EXPECT_EQ( std::string("REPEAT"), InterpolationUtil::toString(REPEAT) );
	EXPECT_EQ( std::string("OSCILLATE"), InterpolationUtil::toString(OSCILLATE) );
	EXPECT_EQ( std::string("RESET"), InterpolationUtil::toString(RESET) );
	EXPECT_EQ( std::string("STOP"), InterpolationUtil::toString(STOP) );
	EXPECT_EQ( std::string("INVALID"), InterpolationUtil::toString((InterpolationUtil::BehaviourType)7) );
	EXPECT_EQ( std::string("INVALID"), InterpolationUtil::toString((InterpolationUtil::BehaviourType)-1) );
}

TEST(InterpolationUtil, FrameTable)
{
	// REPEAT has period n: 5.25 with 4 keys becomes 1.25. OSCILLATE has period 2n and holds each
	// end key twice: 3 keys run 0,1,2,2,1,0, so 3.5 lies between 2 and 1. RESET goes from the last
	// key to key 0 and stays there, while STOP holds the last key with fraction 1. The row with 0
	// keys and behaviour 7 shows that the key count is decided before the behaviour.
	const FrameCase cases[] =
	{
		{ 4, REPEAT, 5.25f, 1, {0,1,2,3}, 0.25f },
		{ 4, REPEAT, 3.5f, 1, {2,3,0,1}, 0.5f },
		{ 4, REPEAT, 0.f, 1, {3,0,1,2}, 0.f },
		{ 4, REPEAT, 2.f, 2.5f, {0,1,2,3}, 0.f },
		{ 3, OSCILLATE, 0.5f, 1, {0,0,1,2}, 0.5f },
		{ 3, OSCILLATE, 3.5f, 1, {2,2,1,0}, 0.5f },
		{ 3, OSCILLATE, 1.25f, 1, {0,1,2,2}, 0.25f },
		{ 3, OSCILLATE, 6.75f, 1, {0,0,1,2}, 0.75f },
		{ 3, OSCILLATE, 5.5f, 1, {1,0,0,1}, 0.5f },
		{ 4, RESET, 3.5f, 1, {2,3,0,0}, 0.5f },
		{ 4, RESET, 4.2f, 1, {3,0,0,0}, 0.f },
		{ 4, RESET, 0.5f, 1, {0,0,1,2}, 0.5f },
		{ 4, STOP, 3.5f, 1, {2,3,3,3}, 0.5f },
		{ 4, STOP, 5.5f, 1, {3,3,3,3}, 1.f },
		{ 4, STOP, 0.25f, 1, {0,0,1,2}, 0.25f },
		{ 1, REPEAT, 3.5f, 1, {0,0,0,0}, 0.f },
		{ 1, STOP, 3.5f, 1, {0,0,0,0}, 0.f },
		{ 0, OSCILLATE, 3.5f, 1, {0,0,0,0}, 0.f },
		{ 0, (InterpolationUtil::BehaviourType)7, 3.5f, 1, {0,0,0,0}, 0.f },
		{ -3, RESET, 3.5f, 1, {0,0,0,0}, 0.f },
	};
	for ( const FrameCase& c : cases )
		expectFrames( c );
}

TEST(InterpolationUtil, InvalidBehaviourLeavesFrames)
{
	const int behaviours[] = { 4, 7, -1 };
	for ( int b : behaviours )
	{
		int frames[4] = { 5, 6, 7, 8 };
		float fraction = 0;
		InterpolationUtil::getFrame( 1.5f, (InterpolationUtil::BehaviourType)b, 4, 1, frames, &fraction );
		// A fraction of -1 marks the failure and frames keeps its old contents, so a caller has to
		// test the fraction before using the indices.
		EXPECT_EQ( -1.f, fraction );
		EXPECT_EQ( 5, frames[0] );
		EXPECT_EQ( 8, frames[3] );
	}
}

TEST(InterpolationUtil, NullFractionIsAllowed)
{
	int frames[4];
	InterpolationUtil::getFrame( 3.5f, REPEAT, 4, 1, frames, 0 );
	EXPECT_EQ( 3, frames[1] );
	// With a null fraction an unknown behaviour cannot be reported, and the -1 must not be written
	// through the pointer.
	InterpolationUtil::getFrame( 3.5f, (InterpolationUtil::BehaviourType)9, 4, 1, frames, 0 );
	InterpolationUtil::getFrame( 3.5f, STOP, 1, 1, frames, 0 );
	// The first call left 3 here, so the 0 proves that the single-key path wrote the indices.
	EXPECT_EQ( 0, frames[1] );
}

TEST(InterpolationUtil, NegativeTimesWrap)
{
	// Whole periods are added until the position is not negative: -5.5 + 8 = 2.5 for REPEAT with 4
	// keys, -7.5 + 12 = 4.5 for OSCILLATE with 3.
	const FrameCase cases[] =
	{
		// periodic continuation below zero
		{ 4, REPEAT, -0.25f, 1, {2,3,0,1}, 0.75f },
		{ 4, REPEAT, -5.5f, 1, {1,2,3,0}, 0.5f },
		{ 4, REPEAT, -4.f, 1, {3,0,1,2}, 0.f },
		{ 4, REPEAT, 1.f, -1.5f, {1,2,3,0}, 0.5f },
		{ 3, OSCILLATE, -0.5f, 1, {1,0,0,1}, 0.5f },
		{ 3, OSCILLATE, -7.5f, 1, {2,1,0,0}, 0.5f },
		{ 3, OSCILLATE, -6.f, 1, {0,0,1,2}, 0.f },
		// RESET and STOP already stay in range
		{ 4, RESET, -2.5f, 1, {0,0,0,0}, 0.5f },
		{ 4, STOP, -2.5f, 1, {0,0,0,0}, 0.5f },
	};
	for ( const FrameCase& c : cases )
		expectFrames( c );

	// a negative value a hair below a period boundary does not reach index n
	int frames[4];
	float fraction;
	// In float, -1e-9 + 4 rounds to exactly 4, which would be an index one past the last key.
	InterpolationUtil::getFrame( -1e-9f, REPEAT, 4, 1, frames, &fraction );
	for ( int f : frames )
	{
		EXPECT_GE( f, 0 );
		EXPECT_LT( f, 4 );
	}
	EXPECT_GE( fraction, 0.f );
	EXPECT_LT( fraction, 1.f );
}

TEST(InterpolationUtil, SweepStaysInRange)
{
	const InterpolationUtil::BehaviourType behaviours[] = { REPEAT, OSCILLATE, RESET, STOP };
	const int counts[] = { 2, 3, 7 };
	for ( InterpolationUtil::BehaviourType b : behaviours )
	{
		for ( int n : counts )
		{
			// Each step moves the position by 0.37 * 1.3 = 0.481, from about -52 to 52, so every
			// behaviour passes its ends on both sides.
			for ( float t = -40.f ; t < 40.f ; t += 0.37f )
			{
				int frames[4];
				float fraction = -9;
				InterpolationUtil::getFrame( t, b, n, 1.3f, frames, &fraction );
				for ( int f : frames )
				{
					EXPECT_GE( f, 0 ) << b << " " << n << " " << t;
					EXPECT_LT( f, n ) << b << " " << n << " " << t;
				}
				EXPECT_GE( fraction, 0.f );
				// The upper bound is inclusive because STOP reports 1 past the last key.
				EXPECT_LE( fraction, 1.f );
			}
		}
	}
}

TEST(InterpolationUtil, NonFiniteAndHugeTimes)
{
	// NaN acts like time 0, as does infinity for the periodic behaviours; RESET and STOP treat
	// infinity as far past either end. Converting 3e9 to int would overflow, so wrapping has to
	// come first: 3e9 is a multiple of the period 6, which leaves 0.
	const FrameCase cases[] =
	{
		{ 4, REPEAT, NaN, 1, {3,0,1,2}, 0.f },
		{ 4, REPEAT, 1, NaN, {3,0,1,2}, 0.f },
		{ 4, REPEAT, INF, 1, {3,0,1,2}, 0.f },
		{ 4, OSCILLATE, -INF, 1, {0,0,1,2}, 0.f },
		{ 4, OSCILLATE, 1, INF, {0,0,1,2}, 0.f },
		{ 4, RESET, NaN, 1, {0,0,1,2}, 0.f },
		{ 4, RESET, INF, 1, {0,0,0,0}, 0.f },
		{ 4, RESET, -INF, 1, {0,0,0,0}, 0.f },
		{ 4, STOP, INF, 1, {3,3,3,3}, 1.f },
		{ 4, STOP, -INF, 1, {0,0,0,0}, 0.f },
		{ 4, STOP, 1e30f, 1, {3,3,3,3}, 1.f },
		{ 4, RESET, 3e9f, 1, {0,0,0,0}, 0.f },
		{ 4, STOP, -3e9f, 1, {0,0,0,0}, 0.f },
		// huge values far beyond the int range: exact period arithmetic
		{ 4, REPEAT, 1e20f, 1, {3,0,1,2}, 0.f },
		{ 3, OSCILLATE, 3e9f, 1, {0,0,1,2}, 0.f },
	};
	for ( const FrameCase& c : cases )
		expectFrames( c );
}

TEST(InterpolationUtil, CatmullRom)
{
	const float p0 = 0, p1 = 1, p2 = 2, p3 = 3;
	for ( float t = 0 ; t <= 1.f ; t += 0.125f )
	{
		float out;
		InterpolationUtil::interpolateVectorCatmullRom( 1, t, &p0, &p1, &p2, &p3, &out );
		EXPECT_FLOAT_EQ( 1.f + t, out ) << t;
	}

	const float a[3] = { 0, 5, -1 }, b[3] = { 1, 2, 3 }, c[3] = { 4, -2, 0 }, d[3] = { 9, 9, 9 };
	float out[3];
	InterpolationUtil::interpolateVectorCatmullRom( 3, 0.f, a, b, c, d, out );
	// The curve passes through its two middle points, exactly b at t = 0 and c at t = 1; a and d
	// only shape the tangents.
	EXPECT_EQ( b[0], out[0] );
	EXPECT_EQ( b[1], out[1] );
	EXPECT_EQ( b[2], out[2] );
	InterpolationUtil::interpolateVectorCatmullRom( 3, 1.f, a, b, c, d, out );
	EXPECT_EQ( c[0], out[0] );
	EXPECT_EQ( c[1], out[1] );
	EXPECT_EQ( c[2], out[2] );

	// the formula at t = 0.5 with the tangents (p2-p0)/2 and (p3-p1)/2
	InterpolationUtil::interpolateVectorCatmullRom( 3, 0.5f, a, b, c, d, out );
	for ( int k = 0 ; k < 3 ; ++k )
	{
		// For k = 0: m1 = 2 and m2 = 4, giving 0.5 + 2 + 0.25 - 0.5 = 2.25.
		const float m1 = (c[k] - a[k]) * 0.5f, m2 = (d[k] - b[k]) * 0.5f;
		EXPECT_FLOAT_EQ( b[k]*0.5f + c[k]*0.5f + m1*0.125f - m2*0.125f, out[k] ) << k;
	}

	// the output may be one of the inputs
	float q[3] = { 1, 2, 3 };
	InterpolationUtil::interpolateVectorCatmullRom( 3, 1.f, a, q, c, d, q );
	EXPECT_EQ( c[0], q[0] );
	EXPECT_EQ( c[2], q[2] );
}

TEST(InterpolationUtil, CatmullRomBeyondSixteenComponents)
{
	const int N = 40;
	float p0[N], p1[N], p2[N], p3[N], out[N + 1];
	for ( int k = 0 ; k < N ; ++k )
	{
		p0[k] = (float)k;
		p1[k] = k + 1.f;
		p2[k] = k + 2.f;
		p3[k] = k + 3.f;
	}
	// Guard element just past the N outputs; it must survive the call.
	out[N] = 12345.f;
	InterpolationUtil::interpolateVectorCatmullRom( N, 0.25f, p0, p1, p2, p3, out );
	for ( int k = 0 ; k < N ; ++k )
		EXPECT_FLOAT_EQ( k + 1.25f, out[k] ) << k;
	EXPECT_EQ( 12345.f, out[N] );

	// in place over many components
	InterpolationUtil::interpolateVectorCatmullRom( N, 0.75f, p0, p1, p2, p3, p1 );
	for ( int k = 0 ; k < N ; ++k )
		EXPECT_FLOAT_EQ( k + 1.75f, p1[k] ) << k;

	// nothing for a count of zero or below
	out[0] = 7.f;
	// Neither call may write, so the 7 stays; a negative count must not be taken as a large
	// unsigned one.
	InterpolationUtil::interpolateVectorCatmullRom( 0, 0.5f, p0, p1, p2, p3, out );
	InterpolationUtil::interpolateVectorCatmullRom( -5, 0.5f, p0, p1, p2, p3, out );
	EXPECT_EQ( 7.f, out[0] );
}

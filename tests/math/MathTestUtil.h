/*
 * Gives the math tests element-wise comparisons that print both operands on failure, and a harness
 * that predicts the values a sampler will see. The harness works on the process-wide rand() state,
 * so code under test must draw from that same generator, and nothing else may draw while a
 * measurement runs.
 */
#ifndef TESTS_MATH_MATHTESTUTIL_H
#define TESTS_MATH_MATHTESTUTIL_H

#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4x4.h>
#include <math/quaternion.h>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <stdlib.h>
#include <vector>

namespace mathtest
{

const float PI = 3.14159265f;
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

inline ::testing::AssertionResult near3( const math::float3& a, const math::float3& b, float eps = 1e-5f )
{
	// Written as a positive test, so a NaN component fails every comparison and ends up in the
	// failure branch. Two equal infinities fail too, because their difference is NaN.
	if ( std::fabs(a.x-b.x) <= eps && std::fabs(a.y-b.y) <= eps && std::fabs(a.z-b.z) <= eps )
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
		<< b.x << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult near4( const math::float4& a, const math::float4& b, float eps = 1e-5f )
{
	if ( std::fabs(a.x-b.x) <= eps && std::fabs(a.y-b.y) <= eps && std::fabs(a.z-b.z) <= eps && std::fabs(a.w-b.w) <= eps )
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
		<< b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

inline ::testing::AssertionResult nearQ( const math::quaternion& a, const math::quaternion& b, float eps = 1e-5f )
{
	return near4( math::float4(a.x, a.y, a.z, a.w), math::float4(b.x, b.y, b.z, b.w), eps );
}

template <class M>
::testing::AssertionResult nearM( const M& a, const M& b, float eps = 1e-5f )
{
	// The dimensions come from the array type: a float[3][4] member gives 48/16 = 3 rows and 16/4
	// = 4 columns.
	const int rows = sizeof(a.m) / sizeof(a.m[0]);
	const int cols = sizeof(a.m[0]) / sizeof(float);
	for ( int r = 0 ; r < rows ; ++r )
		for ( int c = 0 ; c < cols ; ++c )
			if ( !(std::fabs(a.m[r][c] - b.m[r][c]) <= eps) )
				return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): "
					<< a.m[r][c] << " vs " << b.m[r][c];
	return ::testing::AssertionSuccess();
}

/**
 * Counts the rand() draws of fn: seeds rand, reads the raw sequence from rand itself,
 * reseeds, runs fn and finds where the sequence continues. -1 when it cannot be found.
 */
class RandHarness
{
public:
	explicit RandHarness( unsigned seed ) :
		m_seed( seed )
	{
		srand( m_seed );
		// With 32 recorded values and a match of three, draws() can report at most 29 draws; a
		// longer run gives -1.
		for ( int i = 0 ; i < 32 ; ++i )
			m_raw.push_back( rand() );
		srand( m_seed );
	}

	/** The i-th value of random() after seeding. */
	float u( int i ) const
	{
		return (float)( (double)m_raw[i] * 4.656612873077393e-10 );
	}

	int raw( int i ) const			{return m_raw[i];}

	/** Reseeds, runs fn, and returns the number of draws it took. */
	int draws( const std::function<void()>& fn )
	{
		srand( m_seed );
		fn();
		// Separate declarators are evaluated left to right, so a, b and c are consecutive draws.
		// Matching three values makes a chance match earlier in the sequence unlikely.
		const int a = rand(), b = rand(), c = rand();
		for ( int i = 0 ; i + 2 < (int)m_raw.size() ; ++i )
			if ( m_raw[i] == a && m_raw[i+1] == b && m_raw[i+2] == c )
				return i;
		return -1;
	}

private:
	unsigned			m_seed;
	std::vector<int>	m_raw;
};

} // mathtest

#endif // TESTS_MATH_MATHTESTUTIL_H

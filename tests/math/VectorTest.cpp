/*
 * Checks the basics of the vector types: memory layout, arithmetic, construction, views, planes,
 * normalising, finiteness and rotation. Results that small whole numbers make exact are compared
 * with EXPECT_EQ, those that involve roots or angles mostly with a tolerance. The extreme inputs,
 * such as underflowing lengths, infinities and NaN, fix what callers get when a calculation has no
 * ordinary result.
 */
#include "MathTestUtil.h"
#include <type_traits>

using namespace math;
using namespace mathtest;

TEST(Vector, LayoutIsPlainFloats)
{
	// Checked at compile time: without padding, an array of vectors can be handed on as a plain
	// run of floats.
	static_assert( sizeof(float2) == 2*sizeof(float), "float2 size" );
	static_assert( sizeof(float3) == 3*sizeof(float), "float3 size" );
	static_assert( sizeof(float4) == 4*sizeof(float), "float4 size" );
	static_assert( sizeof(float3x3) == 9*sizeof(float), "float3x3 size" );
	static_assert( sizeof(float3x4) == 12*sizeof(float), "float3x4 size" );
	static_assert( sizeof(float4x4) == 16*sizeof(float), "float4x4 size" );
	static_assert( sizeof(quaternion) == 4*sizeof(float), "quaternion size" );
	static_assert( std::is_trivially_copyable<float3>::value, "float3 copyable" );
	static_assert( std::is_trivially_copyable<float4x4>::value, "float4x4 copyable" );

	float3 v[2] = { float3(1,2,3), float3(4,5,6) };
	const float* f = &v[0].x;
	// Walks across the border between the two elements: f[3] is v[1].x, which is 4.
	for ( int i = 0 ; i < 6 ; ++i )
		EXPECT_EQ( (float)(i+1), f[i] );
}

TEST(Vector, ComponentArithmetic)
{
	const float3 a( 1, 2, 3 ), b( 4, -5, 6 );
	EXPECT_EQ( float3(5,-3,9), a + b );
	EXPECT_EQ( float3(-3,7,-3), a - b );
	EXPECT_EQ( float3(-1,-2,-3), -a );
	EXPECT_EQ( float3(2,4,6), a * 2.f );
	EXPECT_EQ( float3(2,4,6), 2.f * a );
	EXPECT_EQ( float3(0.5f,1,1.5f), a / 2.f );
	// The expected values are 4 - 10 + 18 = 12 for dot and (27, 6, -13) for cross.
	EXPECT_EQ( 1*4 - 2*5 + 3*6.f, dot(a, b) );
	EXPECT_EQ( float3(2*6 - 3*-5.f, 3*4 - 1*6.f, 1*-5 - 2*4.f), cross(a, b) );
	EXPECT_EQ( float3(0,0,1), cross(float3(1,0,0), float3(0,1,0)) );
	EXPECT_FLOAT_EQ( 5.f, float2(3,4).length() );
	EXPECT_FLOAT_EQ( 3.f, float3(1,2,2).length() );
	EXPECT_FLOAT_EQ( 2.f, float4(1,1,1,1).length() );
	EXPECT_EQ( 11.f, dot(float2(1,2), float2(3,4)) );
	EXPECT_EQ( 30.f, dot(float4(1,2,3,4), float4(1,2,3,4)) );
	float4 c( 1, 2, 3, 4 );
	c += float4( 1, 1, 1, 1 );
	c *= 2.f;
	EXPECT_EQ( float4(4,6,8,10), c );
	EXPECT_EQ( 8.f, c[2] );
}

TEST(Vector, ConstructorsAndViews)
{
	EXPECT_EQ( float3(1,2,3), float3(float2(1,2), 3) );
	EXPECT_EQ( float4(1,2,3,4), float4(float3(1,2,3), 4) );
	EXPECT_EQ( float4(1,2,3,4), float4(float2(1,2), 3, 4) );
	EXPECT_EQ( float3(0,0,0), float3() );

	float4 v( 1, 2, 3, 4 );
	const float4& cv = v;
	EXPECT_EQ( float3(1,2,3), cv.xyz() );
	EXPECT_EQ( float2(1,2), cv.xy() );
	// the views are the vector's own storage
	EXPECT_EQ( (const void*)&v.x, (const void*)&cv.xyz() );
	// A write to the vector shows through the view, so a view must not be used after its vector is
	// gone.
	v.x = 9;
	EXPECT_EQ( 9.f, cv.xy().x );
	const float3 w( 5, 6, 7 );
	EXPECT_EQ( float2(5,6), w.xy() );
	EXPECT_EQ( (const void*)&w.x, (const void*)&w.xy() );
}

TEST(Vector, SetPlane)
{
	float4 p;
	// The fourth component is minus the dot product of normal and point, here -(1*5), which makes
	// the plane equation zero at that point.
	p.setPlane( float3(0,0,1), float3(0,0,5) );
	EXPECT_EQ( float4(0,0,1,-5), p );
	// the normal is not normalised
	p.setPlane( float3(0,2,0), float3(1,3,1) );
	// With the normal of length 2 the last component is scaled too: -(2*3) = -6.
	EXPECT_EQ( float4(0,2,0,-6), p );
}

TEST(Vector, Normalize0)
{
	// The square of 1e-30 is 1e-60, below the smallest float, so the length becomes 0 and the
	// result is the zero vector. The square of 1e-15 is 1e-30, which a float still holds, so that
	// vector gets unit length.
	struct Case { float3 in; float3 out; };
	const Case cases[] =
	{
		{ float3(0,0,0), float3(0,0,0) },
		{ float3(1e-30f,0,0), float3(0,0,0) },	// squared length underflows
		{ float3(1e-15f,0,0), float3(1,0,0) },
		{ float3(3,0,4), float3(0.6f,0,0.8f) },
		{ float3(0,-2,0), float3(0,-1,0) },
	};
	for ( const Case& c : cases )
		EXPECT_TRUE( near3(c.out, normalize0(c.in), 1e-6f) ) << c.in.x;

	// infinite length: factor 0, inf*0 is NaN
	const float3 inf = normalize0( float3(INF, 0, 0) );
	// NaN compares unequal even to itself, so EXPECT_EQ could not check it.
	EXPECT_TRUE( std::isnan(inf.x) );
	EXPECT_EQ( 0.f, inf.y );
	EXPECT_EQ( 0.f, inf.z );

	// NaN length: factor 0, NaN stays NaN
	const float3 nan = normalize0( float3(NaN, 1, 0) );
	EXPECT_TRUE( std::isnan(nan.x) );
	EXPECT_EQ( 0.f, nan.y );

	EXPECT_TRUE( near3(float3(0.6f,0.8f,0), float3(normalize0(float2(3,4)), 0)) );
	EXPECT_EQ( float2(0,0), normalize0(float2(1e-30f,1e-30f)) );
	const float4 n4 = normalize0( float4(1,1,1,1) );
	EXPECT_TRUE( near4(float4(0.5f,0.5f,0.5f,0.5f), n4) );
	EXPECT_EQ( float4(0,0,0,0), normalize0(float4(0,0,0,0)) );
}

TEST(Vector, Finite)
{
	// The largest finite float; 1e-45f in the table rounds to the smallest one above zero.
	const float big = 3.4028235e38f;
	struct Case { float v; bool finite; };
	const Case cases[] =
	{
		{ 0.f, true }, { big, true }, { -big, true }, { 1e-45f, true },
		{ INF, false }, { -INF, false }, { NaN, false },
	};
	for ( const Case& c : cases )
	{
		// The other components are finite, so the answer depends on the one under test: the last
		// in float2 and float3, the first in float4.
		EXPECT_EQ( c.finite, float2(1, c.v).finite() ) << c.v;
		EXPECT_EQ( c.finite, float3(1, 2, c.v).finite() ) << c.v;
		EXPECT_EQ( c.finite, float4(c.v, 1, 2, 3).finite() ) << c.v;
	}
}

TEST(Vector, RotateAboutAxis)
{
	// counter-clockwise about z: x goes to y; the axis is normalised first
	EXPECT_TRUE( near3(float3(0,1,0), float3(1,0,0).rotate(float3(0,0,5), PI/2)) );
	// The same turn in cyclic order: about x, y goes to z; about y, z goes to x.
	EXPECT_TRUE( near3(float3(0,0,1), float3(0,1,0).rotate(float3(1,0,0), PI/2)) );
	EXPECT_TRUE( near3(float3(1,0,0), float3(0,0,1).rotate(float3(0,1,0), PI/2)) );
	EXPECT_TRUE( near3(float3(-1,0,0), float3(1,0,0).rotate(float3(0,0,1), PI)) );
}

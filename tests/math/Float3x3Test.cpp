/*
 * Exercises float3x3 from construction and storage order through products, inverse, axis-angle
 * rotation, orthonormalisation and the building of a basis from one axis. Vectors are columns, so
 * a matrix multiplies from the left and the columns of a rotation are its axes. Results that small
 * integers give exactly are compared with EXPECT_EQ; those involving trigonometry, roots or
 * division use near3, nearM or EXPECT_NEAR. Each test builds its own matrices, so the order of the
 * tests does not matter.
 */
#include "MathTestUtil.h"

using namespace math;
using namespace mathtest;

TEST(Float3x3, Constructors)
{
	const float3x3 id( 1.f );
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			EXPECT_EQ( r == c ? 1.f : 0.f, id[r][c] );

	const float3x3 m( 1,2,3, 4,5,6, 7,8,9 );
	EXPECT_EQ( 2.f, m[0][1] );
	EXPECT_EQ( 4.f, m(1,0) );
	EXPECT_EQ( float3(3,6,9), m.getColumn(2) );
	EXPECT_EQ( float3(7,8,9), m.getRow(2) );
	// storage is row-major, row 0 first
	const float* e = &m.m[0][0];
	for ( int i = 0 ; i < 9 ; ++i )
		EXPECT_EQ( (float)(i+1), e[i] );
	EXPECT_EQ( float3x3(0.f), float3x3() );
}

TEST(Float3x3, ProductAndVector)
{
	// The 10 in the corner keeps the matrix invertible; with a 9 the rows would be linearly
	// dependent.
	const float3x3 a( 1,2,3, 4,5,6, 7,8,10 );
	const float3x3 b( 2,0,1, 1,3,0, 0,1,4 );
	const float3x3 ab = a * b;
	EXPECT_EQ( float3x3(4,9,13, 13,21,28, 22,34,47), ab );
	// Each row is dotted with the vector: 1+4+9 = 14, 4+10+18 = 32, 7+16+30 = 53.
	EXPECT_EQ( float3(14,32,53), a * float3(1,2,3) );
	EXPECT_EQ( float3(14,32,53), a.rotate(float3(1,2,3)) );
	float3 v( 1, 2, 3 );
	// Output aliases input. If x were overwritten first, the second row would give 4*14+10+18 = 84
	// instead of 32.
	a.rotate( v, &v );
	EXPECT_EQ( float3(14,32,53), v );
}

TEST(Float3x3, DeterminantTransposeInverse)
{
	const float3x3 a( 1,2,3, 4,5,6, 7,8,10 );
	// Expanded along row 0: 1*(50-48) - 2*(40-42) + 3*(32-35) = 2+4-9 = -3.
	EXPECT_FLOAT_EQ( -3.f, a.determinant() );
	EXPECT_EQ( float3x3(1,4,7, 2,5,8, 3,6,10), a.transpose() );
	EXPECT_TRUE( nearM(float3x3(1.f), a * a.inverse()) );
	EXPECT_TRUE( nearM(float3x3(1.f), a.inverse() * a) );

	// singular: determinant 0, inverse divides by zero
	const float3x3 s( 1,2,3, 4,5,6, 7,8,9 );
	EXPECT_EQ( 0.f, s.determinant() );
	EXPECT_FALSE( s.inverse().finite() );
}

TEST(Float3x3, AxisAngleRotation)
{
	// Angles are in radians and turn counter-clockwise seen from the tip of the axis. A third of a
	// turn about (1,1,1) carries x to y.
	struct Case { float3 axis; float angle; float3 in; float3 out; };
	const Case cases[] =
	{
		{ float3(0,0,1), PI/2, float3(1,0,0), float3(0,1,0) },
		{ float3(0,0,2), PI/2, float3(1,0,0), float3(0,1,0) },
		{ float3(1,0,0), PI/2, float3(0,1,0), float3(0,0,1) },
		{ float3(0,1,0), PI/2, float3(0,0,1), float3(1,0,0) },
		{ float3(0,0,1), -PI/2, float3(1,0,0), float3(0,-1,0) },
		{ float3(1,1,1), 2*PI/3, float3(1,0,0), float3(0,1,0) },
		{ float3(0,0,1), 0.f, float3(1,2,3), float3(1,2,3) },
	};
	for ( const Case& c : cases )
		EXPECT_TRUE( near3(c.out, float3x3(c.axis, c.angle) * c.in) ) << c.axis.x << c.axis.y << c.axis.z;

	// the axis is normalised: scaling it changes nothing
	EXPECT_TRUE( nearM(float3x3(float3(0,0,1), PI/2), float3x3(float3(0,0,2), PI/2), 1e-7f) );

	// about z: M01 = -sin, M10 = +sin
	const float3x3 rz( float3(0,0,1), 0.5f );
	// At 0.5 the sine (0.479) and cosine (0.878) differ, so a transposed matrix or swapped terms
	// would show.
	EXPECT_NEAR( -std::sin(0.5f), rz[0][1], 1e-6f );
	EXPECT_NEAR( std::sin(0.5f), rz[1][0], 1e-6f );
	EXPECT_NEAR( std::cos(0.5f), rz[0][0], 1e-6f );

	// a zero axis has no guard
	EXPECT_FALSE( float3x3(float3(0,0,0), 1.f).finite() );
}

TEST(Float3x3, Orthonormalize)
{
	// Gram-Schmidt over the columns gives the identity: (1,2,0) loses its x part and (0,1,3) its y
	// part, then each is scaled to length one. Working over the rows would not.
	const float3x3 a( 2,1,0, 0,2,1, 0,0,3 );
	const float3x3 o = a.orthonormalize();
	// columns are orthonormal and the first keeps its direction
	EXPECT_TRUE( nearM(float3x3(1.f), o.transpose() * o) );
	EXPECT_TRUE( near3(float3(1,0,0), o.getColumn(0)) );
	EXPECT_TRUE( near3(float3(0,1,0), o.getColumn(1)) );
	EXPECT_TRUE( near3(float3(0,0,1), o.getColumn(2)) );

	const float3x3 r = float3x3( float3(1,2,3), 0.7f );
	float3x3 skewed = r;
	skewed[0][1] += 0.01f;
	skewed[2][2] *= 1.02f;
	// The tolerance leaves room for the 0.01 shift and the 2% scaling, as the result need not be
	// exactly r.
	EXPECT_TRUE( nearM(r, skewed.orthonormalize(), 0.03f) );
	EXPECT_NEAR( 1.f, skewed.orthonormalize().determinant(), 1e-5f );
}

TEST(Float3x3, OrthonormalBasisCandidates)
{
	// The expected columns follow from c0 = candidate x z, normalised, and c1 = z x c0. For z
	// (0,0,1) and candidate (1,0,0) that is (0,-1,0), then (1,0,0).
	struct Case { float3 z; float3 hint; float3 c0; float3 c1; };
	const Case cases[] =
	{
		// default hint (0,1,0) parallel to z: (1,0,0) is taken
		{ float3(0,1,0), float3(0,1,0), float3(0,0,1), float3(1,0,0) },
		// hint (0,1,0) qualifies
		{ float3(0,0,1), float3(0,1,0), float3(1,0,0), float3(0,1,0) },
		{ float3(1,0,0), float3(0,1,0), float3(0,0,-1), float3(0,1,0) },
		// hint (1,0,0) parallel to z (1,0,0): (1,0,0) fails too, (0,0,1) is taken
		{ float3(1,0,0), float3(1,0,0), float3(0,1,0), float3(0,0,1) },
		// the hint equals z: the next candidate (1,0,0) is taken
		{ float3(0,0,1), float3(0,0,1), float3(0,-1,0), float3(1,0,0) },
	};
	for ( const Case& c : cases )
	{
		float3x3 b;
		b.generateOrthonormalBasisFromZ( c.z, c.hint );
		EXPECT_TRUE( near3(c.c0, b.getColumn(0)) ) << c.z.x << c.z.y << c.z.z;
		EXPECT_TRUE( near3(c.c1, b.getColumn(1)) ) << c.z.x << c.z.y << c.z.z;
		EXPECT_EQ( c.z, b.getColumn(2) );
		EXPECT_NEAR( 1.f, b.determinant(), 1e-6f );
	}

	float3x3 def;
	def.generateOrthonormalBasisFromZ( float3(0,1,0) );
	EXPECT_TRUE( near3(float3(0,0,1), def.getColumn(0)) );
	EXPECT_TRUE( near3(float3(1,0,0), def.getColumn(1)) );
	EXPECT_EQ( float3(0,1,0), def.getColumn(2) );

	// an arbitrary unit z gives a right-handed orthonormal basis
	const float3 z = normalize0( float3(0.3f, -0.5f, 0.8f) );
	float3x3 b;
	b.generateOrthonormalBasisFromZ( z );
	EXPECT_TRUE( nearM(float3x3(1.f), b.transpose() * b) );
	EXPECT_NEAR( 1.f, b.determinant(), 1e-6f );
}

TEST(Float3x3, OrthonormalBasisFromDegenerateZ)
{
	// no candidate qualifies: a valid basis is still returned
	const float3 zs[] = { float3(0,0,0), float3(1e-20f,0,0), float3(NaN,0,0), float3(INF,0,0) };
	for ( const float3& z : zs )
	{
		float3x3 b;
		b.generateOrthonormalBasisFromZ( z );
		EXPECT_TRUE( b.finite() ) << z.x;
		EXPECT_TRUE( nearM(float3x3(1.f), b.transpose() * b) ) << z.x;
		EXPECT_NEAR( 1.f, b.determinant(), 1e-6f ) << z.x;
	}

	// a tiny z keeps its direction
	float3x3 b;
	// The square, 1e-14, is still an ordinary float, so z can be scaled to unit length.
	b.generateOrthonormalBasisFromZ( float3(0,0,1e-7f) );
	EXPECT_TRUE( near3(float3(0,0,1), b.getColumn(2)) );

	float3x3 zero;
	zero.generateOrthonormalBasisFromZ( float3(0,0,0) );
	EXPECT_EQ( float3x3(1.f), zero );
}

TEST(Float3x3, Finite)
{
	EXPECT_TRUE( float3x3(1.f).finite() );
	// One bad element anywhere must be enough, so each of the nine is spoilt in turn, with NaN and
	// -INF in separate matrices.
	for ( int i = 0 ; i < 9 ; ++i )
	{
		float3x3 n( 1.f ), f( 1.f );
		(&n.m[0][0])[i] = NaN;
		(&f.m[0][0])[i] = -INF;
		EXPECT_FALSE( n.finite() ) << i;
		EXPECT_FALSE( f.finite() ) << i;
	}
}

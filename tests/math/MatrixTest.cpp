/*
 * Checks the 3x4 and 4x4 matrix types against values worked out by hand and against algebraic
 * identities. Vectors are columns multiplied from the right, and translation sits in the last
 * column. Small integer inputs are mostly compared exactly, while results involving angles or
 * inverses get a tolerance. The projection tests first pin down matrix elements or rows, then push
 * points through and divide by w to confirm the geometry.
 */
#include "MathTestUtil.h"

using namespace math;
using namespace mathtest;

TEST(Float3x4, Constructors)
{
	const float3x4 id( 1.f );
	EXPECT_EQ( float3x4(1,0,0,0, 0,1,0,0, 0,0,1,0), id );
	EXPECT_EQ( float3x4(0,0,0,0, 0,0,0,0, 0,0,0,0), float3x4(0.f) );
	EXPECT_EQ( float3x4(0.f), float3x4() );

	const float3x3 r( 1,2,3, 4,5,6, 7,8,9 );
	EXPECT_EQ( float3x4(1,2,3,10, 4,5,6,11, 7,8,9,12), float3x4(r, float3(10,11,12)) );
	// scale applied before rotation: column c multiplied by s[c]
	EXPECT_EQ( float3x4(2,6,12,0, 8,15,24,0, 14,24,36,0), float3x4(r, float3(0,0,0), float3(2,3,4)) );

	const quaternion q( float3(0,0,1), 0.8f );
	const float3x4 qt( q, float3(1,2,3) );
	// A tolerance of 0 demands identical floats, so building from a quaternion must match
	// converting it to a float3x3 first.
	EXPECT_TRUE( nearM(float3x3(q), qt.rotation(), 0.f) );
	EXPECT_EQ( float3(1,2,3), qt.translation() );
	const float3x4 qts( q, float3(1,2,3), float3(2,3,4) );
	EXPECT_TRUE( nearM(float3x4(float3x3(q), float3(1,2,3), float3(2,3,4)), qts, 0.f) );

	const float4x4 m4( 1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16 );
	EXPECT_EQ( float3x4(1,2,3,4, 5,6,7,8, 9,10,11,12), float3x4(m4) );
}

TEST(Float3x4, Composition)
{
	const float3x3 r( float3(0,0,1), PI/2 );
	const float3 t( 5, 6, 7 );
	const float3x4 tr( float3x3(1.f), t );
	const float3x4 ro( r, float3(0,0,0) );
	const float3 p( 1, 2, 3 );
	// (translation)(rotation) p = R p + t; (rotation)(translation) p = R p + R t
	EXPECT_TRUE( near3(r*p + t, (tr*ro).transform(p)) );
	// With the translation applied first, the offset is rotated as well, which is why R t replaces
	// t. Swapping the operands would still pass for a zero translation, hence the non-zero one.
	EXPECT_TRUE( near3(r*p + r*t, (ro*tr).transform(p)) );

	const float3x4 a( float3x3(float3(1,2,3), 0.5f), float3(1,-2,3) );
	const float3x4 b( float3x3(float3(-1,0,2), 1.1f), float3(0.5f,4,-1), float3(2,1,3) );
	// The right operand acts first: (a*b) p equals a(b(p)). The non-uniform scale in b would
	// expose a wrong order, and the looser tolerance absorbs the rounding of two chained
	// transforms.
	EXPECT_TRUE( near3(a.transform(b.transform(p)), (a*b).transform(p), 1e-4f) );
	float3x4 c = a;
	c *= b;
	EXPECT_EQ( a*b, c );
}

TEST(Float3x4, TransformAndRotate)
{
	const float3x4 m( 1,2,3,4, 5,6,7,8, 9,10,11,12 );
	const float3 p( 1, -1, 2 );
	EXPECT_EQ( float3(1-2+6+4.f, 5-6+14+8.f, 9-10+22+12.f), m.transform(p) );
	// rotate() drops the translation column: the first component is 1-2+6 = 5, against 9 from
	// transform().
	EXPECT_EQ( float3(1-2+6.f, 5-6+14.f, 9-10+22.f), m.rotate(p) );
	float3 out;
	m.transform( p, &out );
	EXPECT_EQ( m.transform(p), out );
	m.rotate( p, &out );
	EXPECT_EQ( m.rotate(p), out );
	// a float4's w scales the translation and is kept
	const float4 v( 1, -1, 2, 0.5f );
	EXPECT_EQ( float4(1-2+6+2.f, 5-6+14+4.f, 9-10+22+6.f, 0.5f), m * v );
	float4 out4;
	m.transform( v, &out4 );
	EXPECT_EQ( m.transform(v), out4 );
}

TEST(Float3x4, RotationTranslationScale)
{
	float3x4 m( 1.f );
	m.setTranslation( float3(1,2,3) );
	// The rotation is replaced while the translation from the previous call stays. A positive
	// quarter turn takes (1,0,0) to (0,1,0), and adding (1,2,3) gives (1,3,3).
	m.setRotation( float3(0,0,1), PI/2 );
	EXPECT_EQ( float3(1,2,3), m.translation() );
	EXPECT_TRUE( near3(float3(1,3,3), m.transform(float3(1,0,0))) );
	// Any 3x3 matrix is accepted, not just a rotation, so the diagonal 2s replace the quarter turn
	// completely.
	m.setRotation( float3x3(2.f) );
	EXPECT_EQ( float3x4(2,0,0,1, 0,2,0,2, 0,0,2,3), m );
	// The quaternion built from the same axis and angle turns the other way: (1,0,0) goes to
	// (0,-1,0), and adding (1,2,3) gives (1,1,3).
	m.setRotation( quaternion(float3(0,0,1), PI/2) );
	EXPECT_TRUE( near3(float3(1,1,3), m.transform(float3(1,0,0))) );
	float3x3 r;
	m.getRotation( &r );
	EXPECT_EQ( m.rotation(), r );

	const float3x4 s( float3x3(float3(1,2,3), 0.9f), float3(0,0,0), float3(2,3,4) );
	// Scale multiplies the columns and a rotation's columns have unit length, so column lengths of
	// 2, 3 and 4 survive whatever the rotation is.
	EXPECT_TRUE( near3(float3(2,3,4), s.scale()) );
	EXPECT_TRUE( near3(float3(2,3,4), float3x4(quaternion(float3(1,0,1), 2.f), float3(), float3(2,3,4)).scale()) );
}

TEST(Float3x4, Inverse)
{
	// A rigid transform, one with non-uniform scale, and a general matrix whose columns are not
	// perpendicular. The last one has a 3x3 determinant of 25 and fails any inverse that merely
	// transposes.
	const float3x4 cases[] =
	{
		float3x4( float3x3(float3(1,2,3), 0.5f), float3(1,-2,3) ),
		float3x4( float3x3(float3(0,1,0), 2.f), float3(4,5,6), float3(2,0.5f,3) ),
		float3x4( 2,1,0,1, 0,3,1,2, 1,0,4,3 ),
	};
	for ( const float3x4& m : cases )
	{
		// Multiplying from both sides also checks the translation part, which is built differently
		// in the two products.
		EXPECT_TRUE( nearM(float3x4(1.f), m.inverse() * m, 1e-5f) );
		EXPECT_TRUE( nearM(float3x4(1.f), m * m.inverse(), 1e-5f) );
	}

	const float3x3 r( float3(1,2,3), 0.5f );
	const float3 t( 1, -2, 3 );
	float3x4 inv;
	// This path takes the rotation and translation of the forward transform, not an existing
	// matrix, and must agree with the general inverse.
	inv.setInverseOrthonormalTransform( r, t );
	EXPECT_TRUE( nearM(float3x4(r, t).inverse(), inv, 1e-5f) );
	EXPECT_TRUE( nearM(float3x4(1.f), inv * float3x4(r, t), 1e-5f) );

	// Only the 3x3 part counts: the translation of 9s does not affect 2*3*4 = 24.
	EXPECT_FLOAT_EQ( 2*3*4.f, float3x4(float3x3(1.f), float3(9,9,9), float3(2,3,4)).determinant3() );
	// Inverting a singular matrix raises no error; the result simply holds non-finite elements, so
	// callers have to test finite() themselves.
	EXPECT_FALSE( float3x4(0.f).inverse().finite() );
}

TEST(Float3x4, Reflection)
{
	float3x4 m;
	// The plane is (normal, d) with n.p + d = 0, here y = 2. A point at y = 3 is 1 above it and
	// lands 1 below, at y = 1; a point at y = 2 does not move.
	m.setReflection( float4(0,1,0,-2) );
	EXPECT_EQ( float3(5,1,1), m.transform(float3(5,3,1)) );
	EXPECT_EQ( float3(5,2,1), m.transform(float3(5,2,1)) );

	// an oblique plane: points on it stay, the mirror is an involution
	const float3 n = normalize0( float3(1,1,0) );
	float4 plane;
	plane.setPlane( n, float3(1,0,0) );
	m.setReflection( plane );
	EXPECT_TRUE( near3(float3(1,0,7), m.transform(float3(1,0,7))) );
	// The plane is x + y = 1, and (1,1,0) lies 1/sqrt(2) in front of it. Moving back twice that
	// distance along the unit normal takes 1 off both x and y.
	EXPECT_TRUE( near3(float3(0,0,0), m.transform(float3(1,1,0))) );
	EXPECT_TRUE( nearM(float3x4(1.f), m * m) );
}

TEST(Float3x4, Finite)
{
	EXPECT_TRUE( float3x4(1.f).finite() );
	// Each of the twelve elements is spoiled in turn, treating the rows as one contiguous run.
	// Even positions get infinity and odd ones NaN, so a check that skips an element or handles
	// just one kind is caught.
	for ( int i = 0 ; i < 12 ; ++i )
	{
		float3x4 m( 1.f );
		(&m.m[0][0])[i] = (i & 1 ? NaN : INF);
		EXPECT_FALSE( m.finite() ) << i;
	}
}

TEST(Float4x4, ConstructorsAndParts)
{
	const float4x4 id( 1.f );
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			EXPECT_EQ( r == c ? 1.f : 0.f, id[r][c] );

	const float4x4 a( float3x4(1,2,3,4, 5,6,7,8, 9,10,11,12) );
	EXPECT_EQ( float4x4(1,2,3,4, 5,6,7,8, 9,10,11,12, 0,0,0,1), a );
	const float4x4 b( float3x3(1,2,3, 4,5,6, 7,8,9), float3(10,11,12) );
	EXPECT_EQ( float4x4(1,2,3,10, 4,5,6,11, 7,8,9,12, 0,0,0,1), b );
	EXPECT_EQ( float3x3(1,2,3, 4,5,6, 7,8,9), b.rotation() );
	EXPECT_EQ( float3(10,11,12), b.translation() );

	// The setters on a 4x4 matrix must leave the fourth row alone; its values 13 to 16 are
	// distinct so that any overwrite shows.
	float4x4 m( 1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16 );
	m.setTranslation( float3(-1,-2,-3) );
	EXPECT_EQ( float4x4(1,2,3,-1, 5,6,7,-2, 9,10,11,-3, 13,14,15,16), m );
	m.setRotation( float3x3(0.f) );
	EXPECT_EQ( float4x4(0,0,0,-1, 0,0,0,-2, 0,0,0,-3, 13,14,15,16), m );
	m.setRotation( float3(0,0,1), PI/2 );
	EXPECT_TRUE( nearM(float3x3(float3(0,0,1), PI/2), m.rotation(), 0.f) );
	EXPECT_EQ( 16.f, m[3][3] );
}

TEST(Float4x4, Products)
{
	const float4x4 a( 1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16 );
	const float4x4 b( 2,0,0,1, 0,1,0,0, 1,0,3,0, 0,0,0,1 );
	// Row 0 of a times column 0 of b is 1*2 + 3*1 = 5, and times column 3 is 1*1 + 4*1 = 5.
	EXPECT_EQ( float4x4(5,2,9,5, 17,6,21,13, 29,10,33,21, 41,14,45,29), a * b );
	// a float3x4 operand is taken with the fourth row (0, 0, 0, 1)
	const float3x4 c( 2,0,0,1, 0,1,0,0, 1,0,3,0 );
	EXPECT_EQ( a * b, a * c );

	const float4 v( 1, 2, 3, 4 );
	EXPECT_EQ( float4(30,70,110,150), a * v );
	EXPECT_EQ( float4(30,70,110,150), a.transform(v) );
	float4 out;
	a.transform( v, &out );
	EXPECT_EQ( float4(30,70,110,150), out );
	// a float3 uses rows 0 to 2 with w = 1 and no division
	EXPECT_EQ( float3(1+4+9+4.f, 5+12+21+8.f, 9+20+33+12.f), a.transform(float3(1,2,3)) );
	EXPECT_EQ( float3(1+4+9.f, 5+12+21.f, 9+20+33.f), a.rotate(float3(1,2,3)) );
	EXPECT_EQ( float4x4(1,5,9,13, 2,6,10,14, 3,7,11,15, 4,8,12,16), a.transpose() );
}

TEST(Float4x4, DeterminantAndInverse)
{
	// The rows are evenly spaced, so they are linearly dependent. With integers this small the
	// arithmetic is exact and the result can be compared with 0 directly.
	EXPECT_EQ( 0.f, float4x4(1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16).determinant() );
	EXPECT_FLOAT_EQ( 24.f, float4x4(float3x4(float3x3(1.f), float3(1,2,3), float3(2,3,4))).determinant() );

	// The second and fourth matrices have zeros on the diagonal, so an elimination that never
	// exchanges rows would divide by zero on them. The fourth also has a last row other than (0,
	// 0, 0, 1).
	const float4x4 cases[] =
	{
		float4x4( 2,1,0,1, 0,3,1,2, 1,0,4,3, 1,2,0,5 ),
		float4x4( 0,0,1,0, 1,0,0,0, 0,1,0,0, 0,0,0,1 ),
		float4x4( float3x4(float3x3(float3(1,2,3), 0.5f), float3(1,-2,3), float3(2,1,3)) ),
		float4x4( 3,0,0,0, 0,0,2,0, 0,5,0,0, 1,1,1,1 ),
	};
	for ( const float4x4& m : cases )
	{
		EXPECT_TRUE( nearM(float4x4(1.f), m * m.inverse(), 1e-5f) );
		EXPECT_TRUE( nearM(float4x4(1.f), m.inverse() * m, 1e-5f) );
	}
	// a permutation's determinant is its sign
	EXPECT_EQ( 1.f, cases[1].determinant() );
	// Exchanging rows 1 and 2 leaves a lower triangular matrix with diagonal 3, 5, 2, 1; the
	// single exchange turns 30 into -30.
	EXPECT_EQ( -30.f, cases[3].determinant() );

	float4x4 p;
	p.setPerspectiveProjection( PI/2, 1, 100, 2 );
	EXPECT_TRUE( nearM(float4x4(1.f), p * p.inverse(), 1e-4f) );
}

TEST(Float4x4, PerspectiveProjection)
{
	float4x4 p;
	p.setPerspectiveProjection( PI/2, 1, 100, 2 );
	// M00 is 1/tan(fov/2), which is 1 for a quarter turn, and M11 is that times the aspect ratio
	// of 2.
	EXPECT_NEAR( 1.f, p[0][0], 1e-6f );
	EXPECT_NEAR( 2.f, p[1][1], 1e-6f );
	// With front 1 and back 100, M22 is back/(back - front) and M23 is -front*back/(back - front).
	// At z = 100 they give (10000 - 100)/99 = 100, which divided by w = 100 is depth 1.
	EXPECT_FLOAT_EQ( 100.f/99.f, p[2][2] );
	EXPECT_FLOAT_EQ( -100.f/99.f, p[2][3] );
	EXPECT_EQ( 1.f, p[3][2] );
	EXPECT_EQ( 0.f, p[3][3] );
	const int zeros[][2] = { {0,1},{0,2},{0,3},{1,0},{1,2},{1,3},{2,0},{2,1},{3,0},{3,1} };
	for ( const auto& z : zeros )
		EXPECT_EQ( 0.f, p[z[0]][z[1]] ) << z[0] << z[1];

	// depth 0 at the front plane, 1 at the back; w is the point's z
	const float4 front = p * float4( 0, 0, 1, 1 );
	const float4 back = p * float4( 0, 0, 100, 1 );
	EXPECT_NEAR( 0.f, front.z / front.w, 1e-6f );
	EXPECT_NEAR( 1.f, back.z / back.w, 1e-6f );
	EXPECT_EQ( 100.f, back.w );

	// the horizontal field of view: x = z at the edge maps to 1
	const float4 edge = p * float4( 50, 25, 50, 1 );
	EXPECT_NEAR( 1.f, edge.x / edge.w, 1e-6f );
	EXPECT_NEAR( 1.f, edge.y / edge.w, 1e-6f );

	// a negative fov gives the same M00
	float4x4 n;
	n.setPerspectiveProjection( -PI/2, 1, 100, 2 );
	EXPECT_EQ( p[0][0], n[0][0] );
	EXPECT_EQ( p[1][1], n[1][1] );

	// M11 is computed as W / ((W / M00) / aspect)
	float4x4 q;
	q.setPerspectiveProjection( 1.1f, 0.3f, 50, 1.7f );
	const float h = std::fabs( 1.f / std::tan(1.1f * 0.5f) );
	const float w = 0.3f + 0.3f;
	EXPECT_EQ( h, q[0][0] );
	// Compared exactly, so the divisions have to be made in this order; the algebraically equal h
	// * 1.7f may round differently.
	EXPECT_EQ( w / ((w / h) / 1.7f), q[1][1] );

	// perspective transform of a float3 returns the undivided rows 0 to 2
	EXPECT_EQ( float3(front.x, front.y, front.z), p.transform(float3(0,0,1)) );
	EXPECT_EQ( float3(edge.x, edge.y, edge.z), p.transform(float3(50,25,50)) );
}

TEST(Float4x4, ScreenTransform)
{
	float4x4 m;
	// The first argument multiplies the next two, giving 2*3 = 6 and 2*4 = 8. Depth 0..1 is mapped
	// to 0.25..0.75, so its scale is 0.5 and its offset 0.25; the last two arguments are the
	// translation.
	m.setScreenTransform( 2, 3, 4, 0.25f, 0.75f, 10, 20 );
	EXPECT_EQ( float4x4(6,0,0,10, 0,8,0,20, 0,0,0.5f,0.25f, 0,0,0,1), m );
	EXPECT_EQ( float4(16,28,0.25f,1), m * float4(1,1,0,1) );
	EXPECT_EQ( float4(10,20,0.75f,1), m * float4(0,0,1,1) );
}

TEST(Float4x4, PlaneProjections)
{
	const float3 normal = normalize0( float3(0.2f, 1, 0.3f) );
	const float3 point( 1, 2, 3 );
	// A point x lies in the plane exactly when dot(normal, x) equals f, which is how the projected
	// samples are checked below.
	const float f = dot( normal, point );

	float4x4 pp;
	const float3 centre( 0.5f, 8, -1 );
	pp.setPointPlaneProjection( centre, normal, point );
	// This row makes w = n.(centre - s), the height of the centre above the sample. A sample level
	// with the centre would get w = 0 and has no projection.
	EXPECT_EQ( float4(-normal.x, -normal.y, -normal.z, dot(normal, centre)), pp.getRow(3) );
	const float3 samples[] = { float3(0,0,0), float3(3,-1,2), float3(-4,5,1) };
	for ( const float3& s : samples )
	{
		const float4 h = pp * float4( s, 1 );
		const float3 x = float3( h.x, h.y, h.z ) / h.w;
		EXPECT_NEAR( f, dot(normal, x), 1e-4f );
		// on the line through centre and s
		EXPECT_TRUE( near3(float3(0,0,0), cross(x - centre, s - centre), 1e-3f) );
	}

	float4x4 dp;
	const float3 dir( 0.3f, -1, 0.1f );
	dp.setDirectPlaneProjection( dir, normal, point );
	// The w is the same for every input, so this projection is parallel, not perspective. A
	// direction lying in the plane would make it 0 and the division below meaningless.
	EXPECT_EQ( float4(0, 0, 0, -dot(dir, normal)), dp.getRow(3) );
	for ( const float3& s : samples )
	{
		const float4 h = dp * float4( s, 1 );
		const float3 x = float3( h.x, h.y, h.z ) / h.w;
		EXPECT_NEAR( f, dot(normal, x), 1e-4f );
		// A zero cross product means the displacement from s to its image runs along dir.
		EXPECT_TRUE( near3(float3(0,0,0), cross(x - s, dir), 1e-4f) );
	}
}

TEST(Float4x4, PlaneProjectionElements)
{
	const float3 c( 1, 2, 3 ), n( 0, 0, 1 ), p( 0, 0, 5 );
	float4x4 pp;
	pp.setPointPlaneProjection( c, n, p );
	// h = n.c = 3, f = n.p = 5: Mrc = (h - f) delta - c[r] n[c], Mr3 = c[r] f, row 3 (-n, h)
	EXPECT_EQ( float4x4(-2,0,-1,5, 0,-2,-2,10, 0,0,-5,15, 0,0,-1,3), pp );

	// orthographic: projecting along the plane normal
	float4x4 dp;
	dp.setDirectPlaneProjection( n, n, p );
	// o = d.n = 1, g = n.p = 5: Mrc = d[r] n[c] - o delta, Mr3 = -d[r] g, row 3 (0, 0, 0, -o)
	EXPECT_EQ( float4x4(-1,0,0,0, 0,-1,0,0, 0,0,0,-5, 0,0,0,-1), dp );
	const float4 h = dp * float4( 3, -4, 9, 1 );
	EXPECT_EQ( float4(-3,4,-5,-1), h );
	// The raw result has w = -1, so dividing by it restores the signs: x and y are unchanged and z
	// moves onto the plane at 5.
	EXPECT_EQ( float3(3,-4,5), float3(h.x, h.y, h.z) / h.w );
}

TEST(Float4x4, ObliqueClippingPlane)
{
	float4x4 p;
	p.setPerspectiveProjection( PI/2, 1, 100, 1 );
	const float4x4 before = p;
	// a clipping plane z = 5 facing the camera's view direction: (0, 0, 1, -5) in view space
	const float4 c( 0, 0, 1, -5 );
	// Only the depth row is replaced, so screen positions and w stay as they were; the old matrix
	// is kept because the expected row is computed from it.
	p.setObliqueClippingPlanes( c );
	EXPECT_EQ( before.getRow(0), p.getRow(0) );
	EXPECT_EQ( before.getRow(1), p.getRow(1) );
	EXPECT_EQ( before.getRow(3), p.getRow(3) );

	// formula: qx = (sgn(cx) + M02)/M00, qy likewise, qw = (M22 + 1)/M23, s = 2/(qx cx + qy cy - cz + qw cw)
	const float qw = (before[2][2] + 1.f) / before[2][3];
	const float s = 2.f / (0.f - 1.f + qw * -5.f);
	// Here qx and qy are 0 and qw is about -1.99, so s is about 2/8.95 = 0.223. The new row is s
	// times the plane minus row 3, which is (0, 0, 1, 0).
	EXPECT_EQ( float4(0, 0, 1.f*s - 1.f, -5.f*s), p.getRow(2) );

	// points of the plane land on a depth boundary (z/w = -1 or 1 in this technique's clip space)
	const float4 onPlane = p * float4( 0.5f, -0.3f, 5, 1 );
	// At z = 5 the depth is 5(s - 1) - 5s = -5 with w = 5, so the ratio is -1 whatever s is.
	EXPECT_NEAR( 1.f, std::fabs(onPlane.z / onPlane.w), 1e-5f );
}

TEST(Float4x4, Finite)
{
	EXPECT_TRUE( float4x4(1.f).finite() );
	for ( int i = 0 ; i < 16 ; ++i )
	{
		float4x4 m( 1.f );
		(&m.m[0][0])[i] = (i & 1 ? -INF : NaN);
		EXPECT_FALSE( m.finite() ) << i;
	}
}

#include "MathTestUtil.h"
#include <math/IntersectionUtil.h>

using namespace math;
using namespace mathtest;

namespace
{
	const float FMAX = 3.4028235e38f;
	const float UNTOUCHED = -12345.f;
}

TEST(Intersection, RayPlane)
{
	const float4 plane( 0, 0, 1, -2 );		// z = 2, front side z > 2
	struct Case { float3 o; float3 d; bool hit; float s; };
	const Case cases[] =
	{
		{ float3(0,0,5), float3(0,0,-1), true, 3.f },
		{ float3(1,1,5), float3(0,0,-2), true, 1.5f },
		{ float3(0,0,2), float3(0,0,-1), false, 0 },	// origin on the plane
		{ float3(0,0,5), float3(1,0,0), false, 0 },		// parallel
		{ float3(0,0,5), float3(0,0,1), false, 0 },		// away from the plane
		{ float3(0,0,-1), float3(0,0,1), false, 0 },	// origin behind
		{ float3(0,0,5), float3(0,0,-1e-39f), false, 0 },	// den above -FLT_MIN
	};
	for ( const Case& c : cases )
	{
		float s = UNTOUCHED;
		EXPECT_EQ( c.hit, IntersectionUtil::findRayPlaneIntersection(c.o, c.d, plane, &s) ) << c.o.z << " " << c.d.z;
		EXPECT_FLOAT_EQ( c.hit ? c.s : UNTOUCHED, s );
		EXPECT_EQ( c.hit, IntersectionUtil::findRayPlaneIntersection(c.o, c.d, plane, 0) );
	}

	// the segment form: only hits before the end of the segment
	float s = UNTOUCHED;
	EXPECT_FALSE( IntersectionUtil::findLinePlaneIntersection(float3(0,0,5), float3(0,0,-2.9f), plane, &s) );
	EXPECT_EQ( UNTOUCHED, s );
	EXPECT_FALSE( IntersectionUtil::findLinePlaneIntersection(float3(0,0,5), float3(0,0,-3), plane, &s) );
	EXPECT_EQ( UNTOUCHED, s );
	EXPECT_TRUE( IntersectionUtil::findLinePlaneIntersection(float3(0,0,5), float3(0,0,-6), plane, &s) );
	EXPECT_FLOAT_EQ( 0.5f, s );
	EXPECT_TRUE( IntersectionUtil::findLinePlaneIntersection(float3(0,0,5), float3(0,0,-6), plane, 0) );
}

TEST(Intersection, RaySphere)
{
	const float3 c( 1, 1, 1 );
	struct Case { float3 o; float3 d; bool hit; float s; };
	const Case cases[] =
	{
		{ float3(1,1,1.5f), float3(1,0,0), true, 0.f },		// inside
		{ float3(1,1,3), float3(0,0,1), false, 0 },			// outside, pointing away
		{ float3(1,1,2), float3(0,0,1), true, 0.f },		// on the sphere: inside
		{ float3(1,1,5), float3(0,0,-1), true, 3.f },
		{ float3(1,1,5), float3(0,0,-2), true, 1.5f },
		{ float3(1,1,5), float3(0,0,1), false, 0 },			// sphere behind
		{ float3(1,3,5), float3(0,0,-1), false, 0 },		// misses
		{ float3(1,2,5), float3(0,0,-1), true, 4.f },		// grazes
		{ float3(1,1,5), float3(0,0,0), false, 0 },			// no direction
	};
	for ( const Case& k : cases )
	{
		float s = UNTOUCHED;
		EXPECT_EQ( k.hit, IntersectionUtil::findRaySphereIntersection(k.o, k.d, c, 1.f, &s) ) << k.o.x << k.o.y << k.o.z;
		EXPECT_FLOAT_EQ( k.hit ? k.s : UNTOUCHED, s );
		// s may be null, inside or not
		EXPECT_EQ( k.hit, IntersectionUtil::findRaySphereIntersection(k.o, k.d, c, 1.f, 0) );
	}

	float s = UNTOUCHED;
	EXPECT_FALSE( IntersectionUtil::findLineSphereIntersection(float3(1,1,5), float3(0,0,-2.5f), c, 1.f, &s) );
	EXPECT_EQ( UNTOUCHED, s );
	EXPECT_TRUE( IntersectionUtil::findLineSphereIntersection(float3(1,1,5), float3(0,0,-6), c, 1.f, &s) );
	EXPECT_FLOAT_EQ( 0.5f, s );
	EXPECT_TRUE( IntersectionUtil::findLineSphereIntersection(float3(1,1,1), float3(0,0,-6), c, 1.f, &s) );
	EXPECT_EQ( 0.f, s );
}

TEST(Intersection, RayTriangle)
{
	const float3 k0( 0, 0, 0 ), k1( 2, 0, 0 ), k2( 0, 2, 0 );
	struct Case { float3 o; float3 d; bool hit; float s; };
	const Case cases[] =
	{
		{ float3(0.5f,0.5f,3), float3(0,0,-1), true, 3.f },
		{ float3(0.5f,0.5f,-3), float3(0,0,2), true, 1.5f },	// the back face counts
		{ float3(0,0,1), float3(0,0,-1), true, 1.f },			// through a vertex
		{ float3(2,0,1), float3(0,0,-1), true, 1.f },			// through another vertex
		{ float3(1,0,1), float3(0,0,-1), true, 1.f },			// on edge v = 0
		{ float3(0,1,1), float3(0,0,-1), true, 1.f },			// on edge u = 0
		{ float3(1,1,1), float3(0,0,-1), true, 1.f },			// on edge u + v = 1
		{ float3(1.5f,1.5f,1), float3(0,0,-1), false, 0 },		// outside
		{ float3(-0.5f,0.5f,0), float3(1,0,0), false, 0 },		// in the plane: det = 0
		{ float3(0.5f,0.5f,3), float3(0,0,1), false, 0 },		// behind the origin
	};
	for ( const Case& c : cases )
	{
		float s = UNTOUCHED;
		EXPECT_EQ( c.hit, IntersectionUtil::findRayTriangleIntersection(c.o, c.d, k0, k1, k2, &s) ) << c.o.x << " " << c.o.y;
		EXPECT_FLOAT_EQ( c.hit ? c.s : UNTOUCHED, s );
		EXPECT_EQ( c.hit, IntersectionUtil::findRayTriangleIntersection(c.o, c.d, k0, k1, k2, 0) );
	}

	float s = UNTOUCHED;
	EXPECT_FALSE( IntersectionUtil::findLineTriangleIntersection(float3(0.5f,0.5f,3), float3(0,0,-2.99f), k0, k1, k2, &s) );
	EXPECT_EQ( UNTOUCHED, s );
	EXPECT_TRUE( IntersectionUtil::findLineTriangleIntersection(float3(0.5f,0.5f,3), float3(0,0,-4), k0, k1, k2, &s) );
	EXPECT_FLOAT_EQ( 0.75f, s );
}

TEST(Intersection, PointAndLineBox)
{
	// box rotated a quarter turn about z, centred at (10, 0, 0), half sizes (1, 2, 3) along its axes
	const float4x4 box( float3x3(float3(0,0,1), PI/2), float3(10,0,0) );
	const float3 e( 1, 2, 3 );
	struct Case { float3 p; bool inside; };
	const Case points[] =
	{
		{ float3(10,0,0), true },
		{ float3(11.9f,0.9f,2.9f), true },		// axis 0 runs along world y, axis 1 along -x
		{ float3(10,1.5f,0), false },
		{ float3(12.5f,0,0), false },
		{ float3(10,0,-3.5f), false },
	};
	for ( const Case& c : points )
	{
		EXPECT_EQ( c.inside, IntersectionUtil::testPointBox(c.p, box, e) ) << c.p.x << " " << c.p.y << " " << c.p.z;
		EXPECT_EQ( c.inside, IntersectionUtil::testPointBox(c.p, box, -e, e) );
	}
	// the bound form with an off-centre range
	EXPECT_TRUE( IntersectionUtil::testPointBox(float3(10,3.5f,0), box, float3(3,-1,-1), float3(4,1,1)) );
	EXPECT_FALSE( IntersectionUtil::testPointBox(float3(10,2.5f,0), box, float3(3,-1,-1), float3(4,1,1)) );
	// the boundary is inside
	EXPECT_TRUE( IntersectionUtil::testPointBox(float3(3,0,0), float4x4(1.f), float3(3,1,1)) );

	struct LineCase { float3 o; float3 d; bool hit; };
	const LineCase lines[] =
	{
		{ float3(10,0,0), float3(100,0,0), true },		// starts inside
		{ float3(10,-5,0), float3(0,10,0), true },		// through the middle
		{ float3(10,-5,0), float3(0,3,0), false },		// stops short
		{ float3(5,0,0), float3(10,0,0), true },
		{ float3(5,5,0), float3(10,0,0), false },		// passes beside
		{ float3(12.5f,-5,0), float3(0,10,0), false },
		{ float3(7,-4,0), float3(6,8,0), true },		// diagonal through the centre
		{ float3(5,-5,0), float3(0,10,10), false },
	};
	for ( const LineCase& c : lines )
		EXPECT_EQ( c.hit, IntersectionUtil::testLineBox(c.o, c.d, box, e) ) << c.o.x << " " << c.o.y;
}

TEST(Intersection, BoxBox)
{
	const float3 a( 1, 2, 3 ), b( 1, 2, 3 );
	EXPECT_TRUE( IntersectionUtil::testBoxBox(a, float4x4(1.f), b) );
	EXPECT_FALSE( IntersectionUtil::testBoxBox(a, float4x4(float3x3(1.f), float3(2*a.x + 2*b.x + 1, 0, 0)), b) );
	EXPECT_TRUE( IntersectionUtil::testBoxBox(a, float4x4(float3x3(1.f), float3(a.x + b.x, 0, 0)), b) );	// touching
	EXPECT_FALSE( IntersectionUtil::testBoxBox(a, float4x4(float3x3(1.f), float3(0, 4.1f, 0)), b) );

	// a box turned 45 degrees about z: its corner reaches sqrt(2) along x
	const float3 u( 1, 1, 1 );
	const float3x3 r45( float3(0,0,1), PI/4 );
	EXPECT_TRUE( IntersectionUtil::testBoxBox(u, float4x4(r45, float3(2.3f,0,0)), u) );
	EXPECT_FALSE( IntersectionUtil::testBoxBox(u, float4x4(r45, float3(2.5f,0,0)), u) );
	// separated only along a box-2 axis
	EXPECT_FALSE( IntersectionUtil::testBoxBox(u, float4x4(r45, float3(1.9f,1.9f,0)), u) );
	EXPECT_TRUE( IntersectionUtil::testBoxBox(u, float4x4(r45, float3(1.6f,1.6f,0)), u) );
	// two thin rods, skew to each other: only the cross product of their long axes separates
	const float r = 0.70710678f;
	float3x3 rod;
	rod.setColumn( 0, float3(0, r, r) );
	rod.setColumn( 1, float3(r, -0.5f, 0.5f) );
	rod.setColumn( 2, float3(r, 0.5f, -0.5f) );
	const float3 l( 0, -r, r );		// x cross the long axis of rod 2
	const float3 thin( 5, 0.1f, 0.1f );
	EXPECT_FALSE( IntersectionUtil::testBoxBox(thin, float4x4(rod, l * 0.5f), thin) );
	EXPECT_TRUE( IntersectionUtil::testBoxBox(thin, float4x4(rod, l * 0.2f), thin) );
	EXPECT_FALSE( IntersectionUtil::testBoxBox(thin, float4x4(rod, l * -0.5f), thin) );
}

TEST(Intersection, LineBoxEntry)
{
	const float4x4 box( 1.f );
	const float3 e( 1, 1, 1 );
	float s = UNTOUCHED;
	float3 n( 9, 9, 9 );

	// from inside: s = 0 and a zero normal
	EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(float3(0.5f,0,0), float3(5,0,0), box, e, &s, &n) );
	EXPECT_EQ( 0.f, s );
	EXPECT_EQ( float3(0,0,0), n );

	// from the +A2 side along -A2: the nearer +A2 face wins
	EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(float3(0.2f,0.3f,3), float3(0,0,-6), box, e, &s, &n) );
	EXPECT_FLOAT_EQ( 2.f/6.f, s );
	EXPECT_EQ( float3(0,0,1), n );

	struct Case { float3 o; float3 d; float s; float3 n; };
	const Case cases[] =
	{
		{ float3(0.2f,0.3f,-3), float3(0,0,6), 2.f/6.f, float3(0,0,-1) },
		{ float3(3,0.5f,0.5f), float3(-4,0,0), 0.5f, float3(1,0,0) },
		{ float3(-3,0.5f,0.5f), float3(4,0,0), 0.5f, float3(-1,0,0) },
		{ float3(0.1f,5,0.2f), float3(0,-8,0), 0.5f, float3(0,1,0) },
		{ float3(0.1f,-5,0.2f), float3(0,8,0), 0.5f, float3(0,-1,0) },
	};
	for ( const Case& c : cases )
	{
		EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(c.o, c.d, box, e, &s, &n) ) << c.o.x;
		EXPECT_FLOAT_EQ( c.s, s );
		EXPECT_EQ( c.n, n );
		// the bound form agrees
		EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(c.o, c.d, box, -e, e, &s, &n) );
		EXPECT_FLOAT_EQ( c.s, s );
		EXPECT_EQ( c.n, n );
	}

	// too short, or missing: false with s = 1 and the normal untouched
	n = float3( 9, 9, 9 );
	EXPECT_FALSE( IntersectionUtil::findLineBoxIntersection(float3(0,0,3), float3(0,0,-1.5f), box, e, &s, &n) );
	EXPECT_EQ( 1.f, s );
	EXPECT_EQ( float3(9,9,9), n );
	EXPECT_FALSE( IntersectionUtil::findLineBoxIntersection(float3(3,3,3), float3(0,0,-6), box, e, &s, &n) );

	// a rotated and moved box with bounds; null out-pointers are allowed
	const float4x4 turned( float3x3(float3(0,0,1), PI/2), float3(5,5,0) );
	EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(float3(5,0,0), float3(0,10,0), turned, float3(-2,-1,-1), float3(3,1,1), &s, &n) );
	EXPECT_FLOAT_EQ( 0.3f, s );
	EXPECT_TRUE( near3(float3(0,-1,0), n) );		// the -A0 face: axis 0 is world y
	EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(float3(5,0,0), float3(0,10,0), turned, float3(-2,-1,-1), float3(3,1,1), 0, 0) );
	EXPECT_TRUE( IntersectionUtil::findLineBoxIntersection(float3(5,5,0), float3(0,10,0), turned, e, 0, 0) );
}

TEST(Intersection, RayCylinder)
{
	const float3 centre( 0, 0, 0 ), axis( 0, 0, 1 );
	const float radius = 1.f, h = 2.f;
	struct Case { float3 o; float3 d; bool hit; float s; float3 n; };
	const Case cases[] =
	{
		// from inside: s = 0; the normal of the nearer surface
		{ float3(0,0,1.9f), float3(1,0,0), true, 0.f, float3(0,0,1) },
		{ float3(0,0,-1.9f), float3(1,0,0), true, 0.f, float3(0,0,-1) },
		{ float3(0.95f,0,0), float3(1,0,0), true, 0.f, float3(1,0,0) },
		// parallel to the axis: the caps
		{ float3(0.5f,0,5), float3(0,0,-1), true, 3.f, float3(0,0,1) },
		{ float3(0.5f,0,-5), float3(0,0,2), true, 1.5f, float3(0,0,-1) },
		{ float3(1.5f,0,5), float3(0,0,-1), false, 0, float3() },
		// perpendicular to the axis: the side
		{ float3(-5,0,0.5f), float3(1,0,0), true, 4.f, float3(-1,0,0) },
		{ float3(0,5,0), float3(0,-2,0), true, 2.f, float3(0,1,0) },
		{ float3(-5,0,2.5f), float3(1,0,0), false, 0, float3() },
		{ float3(-5,1.5f,0), float3(1,0,0), false, 0, float3() },
		// oblique: through the side, through a cap
		{ float3(-3,0,-2), float3(1,0,1), true, 2.f, float3(-1,0,0) },
		{ float3(0,0,4), float3(0.1f,0,-1), true, 2.f, float3(0,0,1) },
		// pointing away
		{ float3(-5,0,0), float3(-1,0,0), false, 0, float3() },
		{ float3(0,0,5), float3(0,0,0), false, 0, float3() },
	};
	for ( const Case& c : cases )
	{
		float s = UNTOUCHED;
		float3 n( 9, 9, 9 );
		const bool hit = IntersectionUtil::findRayCylinderIntersection( c.o, c.d, centre, axis, radius, h, &s, &n );
		EXPECT_EQ( c.hit, hit ) << c.o.x << " " << c.o.y << " " << c.o.z;
		if ( c.hit )
		{
			EXPECT_NEAR( c.s, s, 1e-5f ) << c.o.x << " " << c.o.y << " " << c.o.z;
			EXPECT_TRUE( near3(c.n, n) ) << c.o.x << " " << c.o.y << " " << c.o.z;
		}
		else
		{
			EXPECT_EQ( FMAX, s );
			EXPECT_EQ( float3(9,9,9), n );
		}
		EXPECT_EQ( c.hit, IntersectionUtil::findRayCylinderIntersection(c.o, c.d, centre, axis, radius, h, 0, 0) );
	}

	// a moved, tilted cylinder
	const float3 tiltAxis = normalize0( float3(1,0,1) );
	float s;
	float3 n;
	EXPECT_TRUE( IntersectionUtil::findRayCylinderIntersection(float3(10,5,10), float3(0,-1,0), float3(10,0,10), tiltAxis, 1.f, 3.f, &s, &n) );
	EXPECT_NEAR( 4.f, s, 1e-4f );
	EXPECT_TRUE( near3(float3(0,1,0), n, 1e-4f) );

	// the segment form: short segments miss and leave s, but the normal of a ray hit is written
	s = UNTOUCHED;
	n = float3( 9, 9, 9 );
	EXPECT_FALSE( IntersectionUtil::findLineCylinderIntersection(float3(-5,0,0.5f), float3(3,0,0), centre, axis, radius, h, &s, &n) );
	EXPECT_EQ( UNTOUCHED, s );
	EXPECT_TRUE( near3(float3(-1,0,0), n) );
	EXPECT_TRUE( IntersectionUtil::findLineCylinderIntersection(float3(-5,0,0.5f), float3(8,0,0), centre, axis, radius, h, &s, &n) );
	EXPECT_FLOAT_EQ( 0.5f, s );
	EXPECT_TRUE( IntersectionUtil::findLineCylinderIntersection(float3(-5,0,0.5f), float3(8,0,0), centre, axis, radius, h, 0, 0) );
}

// The view frustum: defaults, angle conversions, the six planes and the box and
// sphere tests with the plane to try first.
#include <gtest/gtest.h>
#include <hgr/ViewFrustum.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using hgr::ViewFrustum;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;

/** A camera at the origin looking along +z with a 90 degree horizontal and vertical angle. */
struct Planes
{
	float4 p[6];

	explicit Planes( const float3x4& camera = float3x4(1.f) )
	{
		ViewFrustum f;
		f.setAspect( 1.f );
		f.setHorizontalFov( 1.5707964f );
		f.setFront( 1.f );
		f.setBack( 100.f );
		f.getPlanes( camera, p );
	}
};

} // namespace

TEST(ViewFrustum, Defaults)
{
	ViewFrustum f;
	EXPECT_FLOAT_EQ( f.aspect(), 1.33f );
	EXPECT_FLOAT_EQ( f.front(), 1.f );
	EXPECT_FLOAT_EQ( f.back(), 10000.f );
	EXPECT_TRUE( f.fovIsVertical() );
	EXPECT_FLOAT_EQ( f.verticalFov(), 1.2886412f );
	EXPECT_NEAR( f.horizontalFov(), 1.57f, 1e-5f );
}

TEST(ViewFrustum, AngleConversions)
{
	ViewFrustum f;
	f.setHorizontalFov( 1.57f );
	EXPECT_FALSE( f.fovIsVertical() );
	EXPECT_FLOAT_EQ( f.horizontalFov(), 1.57f );
	EXPECT_NEAR( f.verticalFov(), 1.2886f, 1e-4f );
	f.setVerticalFov( 1.f );
	EXPECT_FLOAT_EQ( f.verticalFov(), 1.f );
	EXPECT_NEAR( f.horizontalFov(), 2.f * std::atan(std::tan(.5f) * 1.33f), 1e-6f );

	// The two conversions undo each other and do not depend on the front distance.
	for (float front : {0.f, 1.f, 250.f})
	{
		const float v = ViewFrustum::getVerticalFov( 1.2f, front, 1.6f );
		EXPECT_NEAR( ViewFrustum::getHorizontalFov(v, front, 1.6f), 1.2f, 1e-6f ) << front;
	}
	// A negative angle converts by its magnitude.
	EXPECT_NEAR( ViewFrustum::getVerticalFov(-1.2f, 1.f, 1.f), 1.2f, 1e-6f );
}

TEST(ViewFrustum, ViewDimensionsOnTheFrontPlane)
{
	ViewFrustum f;
	f.setAspect( 2.f );
	f.setFront( 3.f );
	f.setHorizontalFov( 1.5707964f );
	float w = 0.f, h = 0.f, d = 0.f;
	f.getViewDimensions( &w, &h, &d );
	EXPECT_NEAR( w, 6.f, 1e-5f );
	EXPECT_NEAR( h, 3.f, 1e-5f );
	EXPECT_FLOAT_EQ( d, 3.f );
	f.getViewDimensions( nullptr, nullptr, nullptr );
}

TEST(ViewFrustum, PlanesInOrderWithOutwardNormals)
{
	const Planes planes;
	// A point just beyond each plane, and a point inside.
	const float3 beyond[6] = {
		float3(-6.f, 0.f, 5.f), float3(6.f, 0.f, 5.f), float3(0.f, 0.f, .5f),
		float3(0.f, 0.f, 101.f), float3(0.f, 6.f, 5.f), float3(0.f, -6.f, 5.f)};
	const float3 inside( 0.f, 0.f, 5.f );
	for (int i = 0; i < 6; ++i)
	{
		const float4& p = planes.p[i];
		EXPECT_LT( math::dot(p.xyz(), inside) + p.w, 0.f ) << i;
		for (int j = 0; j < 6; ++j)
			EXPECT_EQ( math::dot(p.xyz(), beyond[j]) + p.w > 0.f, i == j ) << "plane " << i << " point " << j;
	}
	// Front and back pass through the front and back points of the view axis.
	EXPECT_NEAR( planes.p[2].w, 1.f, 1e-6f );
	EXPECT_NEAR( planes.p[3].w, -100.f, 1e-4f );
}

TEST(ViewFrustum, PlanesFollowTheCamera)
{
	// Turned half round about y and moved: the camera looks along -z from z = 50.
	const float3x4 camera( float3x3(float3(0.f, 1.f, 0.f), 3.1415927f), float3(0.f, 0.f, 50.f) );
	const Planes planes( camera );
	int index = 0;
	EXPECT_TRUE( ViewFrustum::testSphere(float3x4(float3x3(1.f), float3(0.f, 0.f, 40.f)), .5f, planes.p, index) );
	// Beyond the back plane (100 ahead, at z = -50).
	EXPECT_FALSE( ViewFrustum::testSphere(float3x4(float3x3(1.f), float3(0.f, 0.f, -60.f)), .5f, planes.p, index) );
	EXPECT_EQ( index, 3 );
	// Behind the camera: outside the side planes as well, the left one is met first.
	index = 0;
	EXPECT_FALSE( ViewFrustum::testSphere(float3x4(float3x3(1.f), float3(0.f, 0.f, 60.f)), .5f, planes.p, index) );
	EXPECT_EQ( index, 0 );
	// Left of the view seen from the camera is +x in the world now.
	index = 0;
	EXPECT_FALSE( ViewFrustum::testSphere(float3x4(float3x3(1.f), float3(30.f, 0.f, 40.f)), .5f, planes.p, index) );
	EXPECT_EQ( index, 0 );
}

TEST(ViewFrustum, BoxesAndSpheresAgainstEachPlane)
{
	const Planes planes;
	// The unit box turned 45 degrees about z and scaled by s: it reaches
	// s * 1.41 from its centre in x and y (an unturned box would reach s) and
	// s in z; the sphere around it has the radius 1.73 s.
	struct Case
	{
		const char*	name;
		float3		centre;
		float		scale;
		bool		visible;
		int			plane;
	};
	const Case cases[] = {
		{"inside", float3(0.f, 0.f, 20.f), 2.f, true, -1},
		{"straddles left", float3(-20.f, 0.f, 20.f), 2.f, true, -1},
		{"outside left", float3(-30.f, 0.f, 20.f), 2.f, false, 0},
		{"straddles right", float3(20.f, 0.f, 20.f), 2.f, true, -1},
		{"outside right", float3(30.f, 0.f, 20.f), 2.f, false, 1},
		{"straddles front", float3(0.f, 0.f, 1.f), .25f, true, -1},
		{"outside front", float3(0.f, 0.f, .3f), .25f, false, 2},
		{"straddles back", float3(0.f, 0.f, 100.f), .25f, true, -1},
		{"outside back", float3(0.f, 0.f, 101.f), .25f, false, 3},
		{"straddles top", float3(0.f, 20.f, 20.f), 2.f, true, -1},
		{"outside top", float3(0.f, 30.f, 20.f), 2.f, false, 4},
		{"straddles bottom", float3(0.f, -20.f, 20.f), 2.f, true, -1},
		{"outside bottom", float3(0.f, -30.f, 20.f), 2.f, false, 5},
		// The centre 1.2 outside the left plane, the volume reaching back in.
		{"corner reaches in", float3(-21.7f, 0.f, 20.f), 2.f, true, -1},
	};
	const float3 lo( -1.f, -1.f, -1.f ), hi( 1.f, 1.f, 1.f );
	for (const Case& c : cases)
	{
		const float s = c.scale;
		const float3x4 tm( float3x3(float3(0.f, 0.f, 1.f), .78539819f), c.centre, float3(s, s, s) );
		const float r = s * std::sqrt( 2.f );
		const float3 wlo = c.centre + float3( -r, -r, -s );
		const float3 whi = c.centre + float3( r, r, s );
		int a = 0, o = 0, sp = 0;
		EXPECT_EQ( ViewFrustum::testAABox(wlo, whi, planes.p, a), c.visible ) << c.name;
		EXPECT_EQ( ViewFrustum::testOBox(tm, lo, hi, planes.p, o), c.visible ) << c.name;
		EXPECT_EQ( ViewFrustum::testSphere(tm, std::sqrt(3.f), planes.p, sp), c.visible ) << c.name;
		const int expected = c.visible ? 0 : c.plane;
		EXPECT_EQ( a, expected ) << c.name;
		EXPECT_EQ( o, expected ) << c.name;
		EXPECT_EQ( sp, expected ) << c.name;
	}
}

TEST(ViewFrustum, OrientedBoxUsesItsRotation)
{
	const Planes planes;
	// A thin box 60 long in x centred at (-40, 0, 20): lying along x it reaches
	// over the left plane (x = -20 there); turned 90 degrees about z it stands
	// along y and lies wholly outside.
	const float3 lo( -30.f, -.5f, -.5f ), hi( 30.f, .5f, .5f );
	const float3 centre( -40.f, 0.f, 20.f );
	int index = 3;
	EXPECT_TRUE( ViewFrustum::testOBox(float3x4(float3x3(1.f), centre), lo, hi, planes.p, index) );
	EXPECT_EQ( index, 3 );
	const float3x4 turned( float3x3(float3(0.f, 0.f, 1.f), 1.5707964f), centre );
	EXPECT_FALSE( ViewFrustum::testOBox(turned, lo, hi, planes.p, index) );
	EXPECT_EQ( index, 0 );
}

TEST(ViewFrustum, RejectingPlaneIsTriedFirstNextTime)
{
	// Planes whose every entry rejects the origin sphere: the test order shows
	// in which plane it reports.
	float4 all[6];
	for (int i = 0; i < 6; ++i)
		all[i] = float4( 0.f, 0.f, 0.f, 10.f );
	const float3 lo( -1.f, -1.f, -1.f ), hi( 1.f, 1.f, 1.f );
	for (int start = 0; start < 6; ++start)
	{
		int a = start, o = start, s = start;
		EXPECT_FALSE( ViewFrustum::testAABox(lo, hi, all, a) );
		EXPECT_FALSE( ViewFrustum::testOBox(float3x4(1.f), lo, hi, all, o) );
		EXPECT_FALSE( ViewFrustum::testSphere(float3x4(1.f), 1.f, all, s) );
		EXPECT_EQ( a, start );
		EXPECT_EQ( o, start );
		EXPECT_EQ( s, start );
	}

	// Only planes 1 and 4 reject: the boxes try 0..5 with entries 0 and the
	// hint exchanged, the sphere tries hint..5 then 0..hint-1.
	float4 two[6];
	for (int i = 0; i < 6; ++i)
		two[i] = float4( 0.f, 0.f, 0.f, i == 1 || i == 4 ? 10.f : -10.f );
	struct Case { int hint, box, sphere; };
	for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 1, 4}, Case{4, 4, 4}, Case{5, 1, 1}, Case{3, 1, 4},
		Case{-3, 1, 1}, Case{9, 1, 1}})
	{
		int a = c.hint, o = c.hint, s = c.hint;
		ViewFrustum::testAABox( lo, hi, two, a );
		ViewFrustum::testOBox( float3x4(1.f), lo, hi, two, o );
		ViewFrustum::testSphere( float3x4(1.f), 1.f, two, s );
		EXPECT_EQ( a, c.box ) << c.hint;
		EXPECT_EQ( o, c.box ) << c.hint;
		EXPECT_EQ( s, c.sphere ) << c.hint;
	}
}

TEST(ViewFrustum, SphereRadiusFollowsTheLargestScale)
{
	const Planes planes;
	// A sphere of radius 1 whose centre lies 1.5 outside the left plane.
	const float d = 1.5f;
	const float3 n = math::normalize0( planes.p[0].xyz() );
	const float3 centre = float3( -10.f, 0.f, 10.f ) + n * d;
	struct Case { float3 scale; bool visible; };
	for (const Case& c : {Case{float3(1.f, 1.f, 1.f), false}, Case{float3(1.f, 2.f, 1.f), true},
		Case{float3(1.000001f, 1.f, 1.f), false}, Case{float3(1.f, 1.f, 1.6f), true},
		Case{float3(.5f, .5f, .5f), false}})
	{
		const float3x4 tm( float3x3(1.f), centre, c.scale );
		int index = 0;
		const float radius = 1.f;
		// The radius grows with the longest column (1e-6 off 1 counts as unscaled).
		EXPECT_EQ( ViewFrustum::testSphere(tm, radius, planes.p, index), c.visible )
			<< c.scale.x << " " << c.scale.y;
	}
}

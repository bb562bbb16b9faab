/*
 * Checks that the random samplers consume a known number of rand() values in a known order and
 * turn them into the expected points. The harness seeds the generator and exposes the upcoming
 * values; each test recomputes the result from those and compares it with what the sampler
 * returned. Reordering draws inside a sampler therefore breaks tests even when the distribution
 * stays the same. The Domain tests add parameter storage, name lookup and error handling, then run
 * a table with one entry per domain type.
 */
#include "MathTestUtil.h"
#include <math/RandomUtil.h>
#include <math/Domain.h>
#include <lang/Exception.h>
#include <string>

using namespace math;
using namespace mathtest;

namespace
{
	const unsigned SEEDS[] = { 1u, 12345u, 987654321u };

	// Recomputes the expected disk sample: the first value sets the radius and the second the
	// angle. A u1 of 0 gives the outer radius and 1 the inner; with radii 1 and 3, u1 = 0.5 gives
	// 0.25*(1 - 3) + 3 = 2.5.
	float2 diskOffset( float u1, float u2, float inner, float outer )
	{
		const float angle = u2 * 6.2831855f;
		const float rho = u1*u1 * (inner - outer) + outer;
		return float2( std::cos(angle) * rho, rho * std::sin(angle) );
	}
}

TEST(RandomUtil, RandomIsRandTimesTwoToMinus31)
{
	for ( unsigned seed : SEEDS )
	{
		RandHarness h( seed );
		float got[4];
		EXPECT_EQ( 4, h.draws([&]{ for ( float& g : got ) g = RandomUtil::random(); }) );
		for ( int i = 0 ; i < 4 ; ++i )
		{
			EXPECT_EQ( (float)((double)h.raw(i) / 2147483648.0), got[i] );
			EXPECT_GE( got[i], 0.f );
			// The upper bound is inclusive, so code that uses random() to pick an index has to
			// cope with 1.
			EXPECT_LE( got[i], 1.f );
		}
	}
	// the largest rand values round to exactly 1 in single precision
	EXPECT_EQ( 1.f, (float)(2147483647.0 * 4.656612873077393e-10) );
}

TEST(RandomUtil, ShapesDrawInOrder)
{
	for ( unsigned seed : SEEDS )
	{
		RandHarness h( seed );
		// draws() reseeds before each call, so every shape below starts again from these same
		// three values, however many the previous one used.
		const float u0 = h.u(0), u1 = h.u(1), u2 = h.u(2);

		float r = 0;
		EXPECT_EQ( 1, h.draws([&]{ r = RandomUtil::getRandom(2, 5); }) );
		EXPECT_FLOAT_EQ( u0 * 3.f + 2.f, r );

		float x = 0, y = 0;
		EXPECT_EQ( 2, h.draws([&]{ RandomUtil::getPointOnDisk(1, 3, &x, &y); }) );
		const float2 d = diskOffset( u0, u1, 1, 3 );
		EXPECT_FLOAT_EQ( d.x, x );
		EXPECT_FLOAT_EQ( d.y, y );

		float3 p3;
		EXPECT_EQ( 2, h.draws([&]{ p3 = RandomUtil::getPointOnDisk(1, 3); }) );
		EXPECT_EQ( float3(d, 0), p3 );

		float2 p2;
		EXPECT_EQ( 2, h.draws([&]{ p2 = RandomUtil::getPointOnDisk(float2(10, 20), 1, 3); }) );
		EXPECT_EQ( float2(10, 20) + d, p2 );

		// a disk in space with normal z spans x and y
		EXPECT_EQ( 2, h.draws([&]{ p3 = RandomUtil::getPointOnDisk(float3(1,2,3), float3(0,0,7), 1, 3); }) );
		EXPECT_TRUE( near3(float3(1 + d.x, 2 + d.y, 3), p3) );

		EXPECT_EQ( 3, h.draws([&]{ p3 = RandomUtil::getPointInSphere(1, 4); }) );
		{
			// The first value picks a height from -1 to 1 on the unit sphere, and s is the radius
			// of the circle at that height. The third sets the distance through its cube: 0 gives
			// the outer radius 4 and 1 gives the inner radius 1.
			const float z = (u0 - 0.5f) * 2.f;
			const float angle = u1 * 6.2831855f;
			const float rho = (1.f - 4.f) * (u2*u2*u2) + 4.f;
			const float s = std::sqrt( 1.f - z*z );
			EXPECT_TRUE( near3(float3(std::cos(angle)*s*rho, s*std::sin(angle)*rho, z*rho), p3) );
		}

		EXPECT_EQ( 1, h.draws([&]{ p3 = RandomUtil::getPointOnLine(float3(1,2,3), float3(3,6,9)); }) );
		// One value drives every coordinate, which keeps the point on the segment; a box below
		// spends one value per axis instead.
		EXPECT_TRUE( near3(float3(1 + 2*u0, 2 + 4*u0, 3 + 6*u0), p3) );
		EXPECT_EQ( 1, h.draws([&]{ p2 = RandomUtil::getPointOnLine(float2(1,2), float2(3,6)); }) );
		EXPECT_TRUE( near3(float3(1 + 2*u0, 2 + 4*u0, 0), float3(p2, 0)) );

		EXPECT_EQ( 3, h.draws([&]{ p3 = RandomUtil::getPointInBox(float3(1,2,3), float3(2,4,6)); }) );
		EXPECT_TRUE( near3(float3(1 + u0, 2 + 2*u1, 3 + 3*u2), p3) );
		EXPECT_EQ( 2, h.draws([&]{ p2 = RandomUtil::getPointInBox(float2(1,2), float2(2,4)); }) );
		EXPECT_TRUE( near3(float3(1 + u0, 2 + 2*u1, 0), float3(p2, 0)) );

		EXPECT_EQ( 3, h.draws([&]{ p3 = RandomUtil::getPointInCylinder(5, 1, 3); }) );
		// The disk offset takes the first two values and the height along the axis the third, so
		// u2 scales the length of 5.
		EXPECT_TRUE( near3(float3(d.x, d.y, u2 * 5), p3) );
		EXPECT_EQ( 3, h.draws([&]{ p3 = RandomUtil::getPointInCylinder(float3(1,1,1), float3(1,1,5), 1, 3); }) );
		// Given two end points, the height runs from the first to the second; they are 4 apart
		// along z, hence 1 + 4*u2.
		EXPECT_TRUE( near3(float3(1 + d.x, 1 + d.y, 1 + 4*u2), p3) );

		// The second and third arguments are edge vectors from the corner, not further corners.
		// The triangle functions below take their arguments the same way.
		EXPECT_EQ( 2, h.draws([&]{ p3 = RandomUtil::getPointOnRectangle(float3(1,1,1), float3(2,0,0), float3(0,0,3)); }) );
		EXPECT_TRUE( near3(float3(1 + 2*u0, 1, 1 + 3*u1), p3) );
		EXPECT_EQ( 2, h.draws([&]{ p2 = RandomUtil::getPointOnRectangle(float2(1,1), float2(2,0), float2(0,3)); }) );
		EXPECT_TRUE( near3(float3(1 + 2*u0, 1 + 3*u1, 0), float3(p2, 0)) );

		float t1 = u0, t2 = u1;
		// A pair summing to 1 or more falls in the far half of the parallelogram and is reflected
		// back into the triangle: (0.7, 0.6) becomes (0.3, 0.4).
		if ( t1 + t2 >= 1.f )
		{
			t1 = 1.f - t1;
			t2 = 1.f - t2;
		}
		EXPECT_EQ( 2, h.draws([&]{ p3 = RandomUtil::getPointOnTriangle(float3(1,1,1), float3(1,0,0), float3(0,2,0)); }) );
		EXPECT_TRUE( near3(float3(1 + t1, 1 + 2*t2, 1), p3) );
		EXPECT_EQ( 2, h.draws([&]{ p2 = RandomUtil::getPointOnTriangle(float2(1,1), float2(1,0), float2(0,2)); }) );
		EXPECT_TRUE( near3(float3(1 + t1, 1 + 2*t2, 0), float3(p2, 0)) );
	}
}

TEST(RandomUtil, DiskRadiusUsesTheSquareOfU1)
{
	// many samples: inner = outer gives exactly that radius; u1 -> radius by u1^2
	srand( 77 );
	for ( int i = 0 ; i < 200 ; ++i )
	{
		const float3 p = RandomUtil::getPointOnDisk( 2.5f, 2.5f );
		EXPECT_NEAR( 2.5f, p.length(), 1e-5f );
	}
	RandHarness h( 5 );
	float x, y;
	h.draws( [&]{ RandomUtil::getPointOnDisk(0, 1, &x, &y); } );
	EXPECT_NEAR( 1.f - h.u(0)*h.u(0), std::sqrt(x*x + y*y), 1e-6f );

	float3 s;
	h.draws( [&]{ s = RandomUtil::getPointInSphere(0, 1); } );
	EXPECT_NEAR( 1.f - h.u(2)*h.u(2)*h.u(2), s.length(), 1e-5f );
}

TEST(RandomUtil, DegenerateDirectionsStaySafe)
{
	// a zero disk normal or a zero cylinder axis still gives finite points in a valid basis
	RandHarness h( 3 );
	float3 p;
	// Equal radii fix the distance at 2 whatever the first value is, so the length check works
	// without knowing which direction replaces the zero normal.
	EXPECT_EQ( 2, h.draws([&]{ p = RandomUtil::getPointOnDisk(float3(1,2,3), float3(0,0,0), 2, 2); }) );
	EXPECT_TRUE( p.finite() );
	EXPECT_NEAR( 2.f, (p - float3(1,2,3)).length(), 1e-5f );
	EXPECT_EQ( 3, h.draws([&]{ p = RandomUtil::getPointInCylinder(float3(1,2,3), float3(1,2,3), 2, 2); }) );
	EXPECT_TRUE( p.finite() );
	// Both ends coincide, so the height adds nothing and the distance from the end point is just
	// the radius.
	EXPECT_NEAR( 2.f, (p - float3(1,2,3)).length(), 1e-5f );
}

TEST(Domain, DefaultsSettersAndNames)
{
	// nine float parameters followed by the type as a 32-bit integer
	static_assert( sizeof(Domain) == 10 * 4, "Domain layout" );
	static_assert( sizeof(Domain::DomainType) == 4, "DomainType size" );

	Domain d;
	EXPECT_EQ( Domain::NONE, d.type() );
	for ( int i = 0 ; i < 9 ; ++i )
		EXPECT_EQ( 0.f, d.getParameter(i) );
	EXPECT_EQ( std::string("NONE"), d.toString() );

	d.setTriangle( float3(1,1,1), float3(2,1,1), float3(1,3,1) );
	// Corners go in, but the first corner and two edges are stored: (2,1,1) - (1,1,1) = (1,0,0)
	// and (1,3,1) - (1,1,1) = (0,2,0). Code reading parameters 3 to 8 must not treat them as
	// positions.
	const float expected[9] = { 1,1,1, 1,0,0, 0,2,0 };
	for ( int i = 0 ; i < 9 ; ++i )
		EXPECT_EQ( expected[i], d.getParameter(i) ) << i;
	EXPECT_EQ( Domain::TRIANGLE, d.type() );

	// setters leave the other parameters unchanged
	d.setRange( 5, 6 );
	EXPECT_EQ( 5.f, d.getParameter(0) );
	EXPECT_EQ( 6.f, d.getParameter(1) );
	EXPECT_EQ( 1.f, d.getParameter(2) );
	EXPECT_EQ( 2.f, d.getParameter(7) );

	d.setTriangle2D( float2(1,1), float2(4,1), float2(1,5) );
	// The 2D form packs pairs: the corner in 0 and 1, the edge (3,0) in 2 and 3, and the edge
	// (0,4) in 4 and 5.
	EXPECT_EQ( 3.f, d.getParameter(2) );
	EXPECT_EQ( 4.f, d.getParameter(5) );

	d.setParameter( 8, 42.f );
	EXPECT_EQ( 42.f, d.getParameter(8) );
	// Changing the type leaves the stored parameters alone, so they are simply read with a new
	// meaning.
	d.setType( Domain::BOX_2D );
	EXPECT_EQ( Domain::BOX_2D, d.type() );
	EXPECT_EQ( 42.f, d.getParameter(8) );

	// The position in this list must equal the numeric type value, so inserting a type anywhere
	// but at the end renumbers those after it.
	static const char* const NAMES[17] = { "NONE", "CONSTANT", "RANGE", "POINT", "SPHERE", "LINE", "BOX",
		"CYLINDER", "DISK", "RECTANGLE", "TRIANGLE", "POINT_2D", "CIRCLE_2D", "LINE_2D", "BOX_2D",
		"RECTANGLE_2D", "TRIANGLE_2D" };
	// Counts are in floats: a sphere has a centre and two radii (3 + 2 = 5), a disk also a normal
	// (3 + 3 + 2 = 8), and a triangle three vectors (9).
	static const int COUNTS[17] = { 0, 1, 2, 3, 5, 6, 6, 8, 8, 9, 9, 2, 4, 4, 4, 6, 6 };
	for ( int i = 0 ; i < 17 ; ++i )
	{
		EXPECT_EQ( i, (int)Domain::toDomainType(NAMES[i]) );
		EXPECT_EQ( std::string(NAMES[i]), Domain::toString(i) );
		EXPECT_EQ( COUNTS[i], Domain::getParameterCount(i) );
	}
	EXPECT_EQ( 14, (int)Domain::toDomainType("BOX_2D") );
	// 17, one past the last type, means not found. Matching is exact: lower case or a trailing
	// blank is no match, and a null pointer gives the same answer instead of failing.
	EXPECT_EQ( 17, (int)Domain::toDomainType("box") );
	EXPECT_EQ( 17, (int)Domain::toDomainType("") );
	EXPECT_EQ( 17, (int)Domain::toDomainType("BOX_2D ") );
	EXPECT_EQ( 17, (int)Domain::toDomainType(0) );
	// An unknown type has no parameters here, whereas toString() and setType() throw for one.
	EXPECT_EQ( 0, Domain::getParameterCount(17) );
	EXPECT_EQ( 0, Domain::getParameterCount(-1) );
	EXPECT_EQ( 8, Domain::getParameterCount(Domain::DISK) );
	EXPECT_EQ( 9, Domain::getParameterCount(Domain::RECTANGLE) );
}

TEST(Domain, OutOfTableIndicesAndTypesAreRefused)
{
	Domain d;
	// The last entry is the smallest 32-bit int, written as a subtraction because 2147483648
	// itself does not fit an int.
	const int badIndices[] = { -1, 9, 100, -2147483647 - 1 };
	for ( int i : badIndices )
	{
		EXPECT_THROW( d.setParameter(i, 1.f), lang::Exception ) << i;
		EXPECT_THROW( d.getParameter(i), lang::Exception ) << i;
	}
	EXPECT_THROW( d.setType(Domain::DOMAINTYPE_COUNT), lang::Exception );
	EXPECT_THROW( d.setType((Domain::DomainType)-1), lang::Exception );
	// A refused setType() must leave the earlier type in place.
	EXPECT_EQ( Domain::NONE, d.type() );
	EXPECT_THROW( Domain::toString(17), lang::Exception );
	EXPECT_THROW( Domain::toString(-1), lang::Exception );

	try
	{
		d.setParameter( 9, 0.f );
		// Reached only when nothing was thrown; without it a missing exception would pass
		// unnoticed.
		FAIL();
	}
	catch ( lang::Exception& e )
	{
		EXPECT_EQ( std::string("Domain parameter index 9 out of range 0..8"), e.getMessage().format().c_str() );
	}
}

namespace
{
	// One row of the sampling table. Plain function pointers suffice because the lambdas capture
	// nothing; the expected point is computed from the harness values alone, without using Domain.
	struct DomainCase
	{
		const char* name;
		int draws;
		void (*setup)( Domain& );
		float3 (*expected)( const RandHarness& h );
	};

	const float3 C( 1, 2, 3 );

	// Rows must follow the numeric order of the types, since the test uses the row index as the
	// expected type.
	const DomainCase DOMAIN_CASES[] =
	{
		{ "NONE", 0, [](Domain&){}, [](const RandHarness&){ return float3(0,0,0); } },
		{ "CONSTANT", 0, [](Domain& d){ d.setConstant(7); }, [](const RandHarness&){ return float3(7,0,0); } },
		{ "RANGE", 1, [](Domain& d){ d.setRange(2, 6); },
			[](const RandHarness& h){ return float3(h.u(0)*4 + 2, 0, 0); } },
		{ "POINT", 0, [](Domain& d){ d.setPoint(C); }, [](const RandHarness&){ return C; } },
		{ "SPHERE", 3, [](Domain& d){ d.setSphere(C, 1, 2); },
			[](const RandHarness& h){
				const float z = (h.u(0) - 0.5f) * 2.f, a = h.u(1) * 6.2831855f;
				// The factor -1 is inner minus outer, 1 - 2, and the added 2 is the outer radius.
				const float rho = -1.f * (h.u(2)*h.u(2)*h.u(2)) + 2.f, s = std::sqrt(1.f - z*z);
				return C + float3(std::cos(a)*s*rho, s*std::sin(a)*rho, z*rho); } },
		{ "LINE", 1, [](Domain& d){ d.setLine(C, float3(3,2,7)); },
			[](const RandHarness& h){ return C + float3(2,0,4) * h.u(0); } },
		{ "BOX", 3, [](Domain& d){ d.setBox(C, float3(2,4,6)); },
			[](const RandHarness& h){ return C + float3(h.u(0), 2*h.u(1), 3*h.u(2)); } },
		{ "CYLINDER", 3, [](Domain& d){ d.setCylinder(C, float3(1,2,7), 1, 2); },
			[](const RandHarness& h){
				const float2 o = diskOffset(h.u(0), h.u(1), 1, 2);
				// The axis runs from z = 3 to z = 7, so the third value is scaled by 4.
				return C + float3(o.x, o.y, 4*h.u(2)); } },
		{ "DISK", 2, [](Domain& d){ d.setDisk(C, float3(0,0,3), 1, 2); },
			[](const RandHarness& h){ return C + float3(diskOffset(h.u(0), h.u(1), 1, 2), 0); } },
		{ "RECTANGLE", 2, [](Domain& d){ d.setRectangle(C, float3(2,0,0), float3(0,3,0)); },
			[](const RandHarness& h){ return C + float3(2*h.u(0), 3*h.u(1), 0); } },
		{ "TRIANGLE", 2, [](Domain& d){ d.setTriangle(C, C + float3(2,0,0), C + float3(0,3,0)); },
			[](const RandHarness& h){
				float a = h.u(0), b = h.u(1);
				if ( a + b >= 1.f ) { a = 1.f - a; b = 1.f - b; }
				return C + float3(2*a, 3*b, 0); } },
		{ "POINT_2D", 0, [](Domain& d){ d.setPoint2D(float2(4,5)); }, [](const RandHarness&){ return float3(4,5,0); } },
		{ "CIRCLE_2D", 2, [](Domain& d){ d.setCircle2D(float2(4,5), 1, 2); },
			[](const RandHarness& h){ return float3(float2(4,5) + diskOffset(h.u(0), h.u(1), 1, 2), 0); } },
		{ "LINE_2D", 1, [](Domain& d){ d.setLine2D(float2(4,5), float2(6,9)); },
			[](const RandHarness& h){ return float3(4 + 2*h.u(0), 5 + 4*h.u(0), 0); } },
		{ "BOX_2D", 2, [](Domain& d){ d.setBox2D(float2(4,5), float2(6,9)); },
			[](const RandHarness& h){ return float3(4 + 2*h.u(0), 5 + 4*h.u(1), 0); } },
		{ "RECTANGLE_2D", 2, [](Domain& d){ d.setRectangle2D(float2(4,5), float2(2,0), float2(0,4)); },
			[](const RandHarness& h){ return float3(4 + 2*h.u(0), 5 + 4*h.u(1), 0); } },
		{ "TRIANGLE_2D", 2, [](Domain& d){ d.setTriangle2D(float2(4,5), float2(6,5), float2(4,9)); },
			[](const RandHarness& h){
				float a = h.u(0), b = h.u(1);
				if ( a + b >= 1.f ) { a = 1.f - a; b = 1.f - b; }
				return float3(4 + 2*a, 5 + 4*b, 0); } },
	};
}

TEST(Domain, SamplesOfAllTypesDrawTheirCount)
{
	// Has to abort on a mismatch, because the loop below indexes the table up to 16.
	ASSERT_EQ( 17u, sizeof(DOMAIN_CASES) / sizeof(DOMAIN_CASES[0]) );
	for ( int t = 0 ; t < 17 ; ++t )
	{
		const DomainCase& c = DOMAIN_CASES[t];
		Domain d;
		c.setup( d );
		ASSERT_EQ( t, (int)d.type() ) << c.name;
		ASSERT_EQ( std::string(c.name), d.toString() );

		for ( unsigned seed : SEEDS )
		{
			RandHarness h( seed );
			// Taken from the recorded sequence, so the measured calls below do not disturb it.
			const float3 want = c.expected( h );

			float3 p3;
			EXPECT_EQ( c.draws, h.draws([&]{ p3 = d.getRandomFloat3(); }) ) << c.name;
			EXPECT_TRUE( near3(want, p3, 1e-5f) ) << c.name;

			// a 2D sample makes the same draws and gives x and y of the same point
			float2 p2;
			EXPECT_EQ( c.draws, h.draws([&]{ p2 = d.getRandomFloat2(); }) ) << c.name;
			EXPECT_TRUE( near3(float3(want.x, want.y, 0), float3(p2, 0), 1e-5f) ) << c.name;

			// A single float is the x of the same point, and it costs as many draws as the full
			// sample. Asking for fewer components therefore never shifts the random sequence that
			// follows.
			float f = 0;
			EXPECT_EQ( c.draws, h.draws([&]{ f = d.getRandomFloat(); }) ) << c.name;
			EXPECT_NEAR( want.x, f, 1e-5f ) << c.name;
		}
	}
}

TEST(Domain, SampleEdges)
{
	// a constant range still consumes one draw
	Domain range;
	range.setRange( 2, 2 );
	RandHarness h( 9 );
	float f = 0;
	// Skipping the draw when both limits are equal would make later random values depend on the
	// parameters.
	EXPECT_EQ( 1, h.draws([&]{ f = range.getRandomFloat(); }) );
	EXPECT_EQ( 2.f, f );

	// samples of a triangle stay in its plane and inside it
	Domain tri;
	tri.setTriangle( float3(1,1,1), float3(2,1,1), float3(1,3,1) );
	srand( 4242 );
	for ( int i = 0 ; i < 500 ; ++i )
	{
		const float3 p = tri.getRandomFloat3();
		// Both edges have a z of 0, so the corner's z comes through without rounding and can be
		// compared exactly.
		EXPECT_EQ( 1.f, p.z );
		// These are the weights along the two edges, of length 1 in x and 2 in y. Inside the
		// triangle both are at least 0 and their sum is at most 1.
		const float a = p.x - 1.f, b = (p.y - 1.f) / 2.f;
		EXPECT_GE( a, -1e-6f );
		EXPECT_GE( b, -1e-6f );
		EXPECT_LE( a + b, 1.f + 1e-6f );
	}
}

TEST(RandomUtil, TriangleFoldsBothWays)
{
	// seeds whose first two values sum below 1 and at or above 1: both are checked
	int folded = 0, plain = 0;
	for ( unsigned seed = 1 ; seed <= 40 ; ++seed )
	{
		RandHarness h( seed );
		float a = h.u(0), b = h.u(1);
		if ( a + b >= 1.f )
		{
			a = 1.f - a;
			b = 1.f - b;
			++folded;
		}
		else
		{
			++plain;
		}
		float2 p;
		EXPECT_EQ( 2, h.draws([&]{ p = RandomUtil::getPointOnTriangle(float2(0,0), float2(4,0), float2(0,8)); }) );
		// Exact comparison works because the corner is the origin and the edge lengths 4 and 8 are
		// powers of two, so scaling adds no rounding.
		EXPECT_EQ( float2(4*a, 8*b), p );
	}
	EXPECT_GT( folded, 0 );
	EXPECT_GT( plain, 0 );
}

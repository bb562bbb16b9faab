/*
 * Compares IntersectionUtil::testTriangleTriangleOverlap in 2D and 3D with hand-written cases and
 * with integer reference tests. The random tests draw small whole coordinates, which floats hold
 * exactly, so the references work in int64_t without rounding. The 2D reference looks for a
 * separating axis, the 3D one sends the edges of each triangle through the other. The 3D reference
 * leaves pairs with an edge in the other's plane undecided; coplanar triangles are instead
 * compared with the 2D reference through their shadow.
 */
#include "MathTestUtil.h"
#include <math/IntersectionUtil.h>
#include <random>
#include <stdint.h>

using namespace math;
using namespace mathtest;

namespace
{
	// The array sits in a struct so that a triangle can be copied, listed in a case table and
	// picked by overload; the tested function gets the bare array.
	struct Tri2 { float2 v[3]; };
	struct Tri3 { float3 v[3]; };

	bool overlap( const Tri2& a, const Tri2& b )		{return IntersectionUtil::testTriangleTriangleOverlap(a.v, b.v);}
	bool overlap( const Tri3& a, const Tri3& b )		{return IntersectionUtil::testTriangleTriangleOverlap(a.v, b.v);}

	// Exact references on small integer coordinates.
	int64_t ix( float f )		{return (int64_t)f;}

	// Twice the signed area of a, b, c: positive when counter-clockwise, zero when the points are
	// collinear. For (0,0), (2,0), (0,2) it is 2*2 - 0*0 = 4.
	int64_t orient2( const float2& a, const float2& b, const float2& c )
	{
		return (ix(b.x) - ix(a.x)) * (ix(c.y) - ix(a.y)) - (ix(b.y) - ix(a.y)) * (ix(c.x) - ix(a.x));
	}

	// Separating axes over the six edge normals (closed triangles: touching overlaps).
	bool referenceOverlap2( const Tri2& a, const Tri2& b )
	{
		const Tri2* tris[2] = { &a, &b };
		for ( const Tri2* t : tris )
		{
			for ( int e = 0 ; e < 3 ; ++e )
			{
				const float2& p = t->v[e];
				const float2& q = t->v[(e + 1) % 3];
				// The edge turned by 90 degrees. It needs no normalising, since the projections of
				// both triangles are scaled alike and are only compared with each other.
				const int64_t nx = -(ix(q.y) - ix(p.y)), ny = ix(q.x) - ix(p.x);
				int64_t minA = INT64_MAX, maxA = INT64_MIN, minB = INT64_MAX, maxB = INT64_MIN;
				for ( int i = 0 ; i < 3 ; ++i )
				{
					const int64_t pa = nx * ix(a.v[i].x) + ny * ix(a.v[i].y);
					const int64_t pb = nx * ix(b.v[i].x) + ny * ix(b.v[i].y);
					minA = std::min( minA, pa ); maxA = std::max( maxA, pa );
					minB = std::min( minB, pb ); maxB = std::max( maxB, pb );
				}
				// Strict comparisons keep touching intervals as overlap. With (0,0), (2,0), (0,2)
				// against (2,0), (4,0), (4,2), the edge from (2,0) to (0,2) gives the normal
				// (-2,-2) and the intervals -4..0 and -12..-4, which share -4, so this axis does
				// not separate them.
				if ( maxA < minB || maxB < minA )
					return false;
			}
		}
		return true;
	}

	// Determinant of the three edge vectors from a, six times the signed volume of the
	// tetrahedron. Its sign tells on which side of the plane a, b, c the point d lies, zero
	// meaning in the plane: (0,0,0), (1,0,0), (0,1,0) with (0,0,1) gives 1.
	int64_t orient3( const float3& a, const float3& b, const float3& c, const float3& d )
	{
		const int64_t bx = ix(b.x) - ix(a.x), by = ix(b.y) - ix(a.y), bz = ix(b.z) - ix(a.z);
		const int64_t cx = ix(c.x) - ix(a.x), cy = ix(c.y) - ix(a.y), cz = ix(c.z) - ix(a.z);
		const int64_t dx = ix(d.x) - ix(a.x), dy = ix(d.y) - ix(a.y), dz = ix(d.z) - ix(a.z);
		return bx * (cy*dz - cz*dy) - by * (cx*dz - cz*dx) + bz * (cx*dy - cy*dx);
	}

	int sign( int64_t v )		{return v > 0 ? 1 : (v < 0 ? -1 : 0);}

	// Closed segment a-b against the closed triangle t; 0 or 1, or -1 when the segment
	// lies in the triangle's plane (not decided here).
	int segmentTriangle( const float3& a, const float3& b, const Tri3& t )
	{
		const int da = sign( orient3(t.v[0], t.v[1], t.v[2], a) );
		const int db = sign( orient3(t.v[0], t.v[1], t.v[2], b) );
		if ( da == 0 && db == 0 )
			return -1;
		// Here equal signs cannot both be zero, so both ends lie strictly on one side. A single
		// zero goes on, because an end that touches the plane may still hit the triangle.
		if ( da == db )
			return 0;
		// Tells on which side the line a-b passes each edge. When no two signs are opposite, the
		// line goes through the closed triangle; a zero means it meets the edge's line, so hits on
		// an edge or corner count.
		const int s0 = sign( orient3(a, b, t.v[0], t.v[1]) );
		const int s1 = sign( orient3(a, b, t.v[1], t.v[2]) );
		const int s2 = sign( orient3(a, b, t.v[2], t.v[0]) );
		const bool allNonNeg = s0 >= 0 && s1 >= 0 && s2 >= 0;
		const bool allNonPos = s0 <= 0 && s1 <= 0 && s2 <= 0;
		return (allNonNeg || allNonPos) ? 1 : 0;
	}

	// 1 or 0, or -1 when some edge lies in the other triangle's plane.
	int referenceOverlap3( const Tri3& a, const Tri3& b )
	{
		// Triangles in different planes meet exactly when an edge of one meets the other, so six
		// segment tests are enough.
		bool hit = false;
		const Tri3* tris[2] = { &a, &b };
		for ( int k = 0 ; k < 2 ; ++k )
		{
			const Tri3& t = *tris[k];
			const Tri3& other = *tris[1 - k];
			for ( int e = 0 ; e < 3 ; ++e )
			{
				const int r = segmentTriangle( t.v[e], t.v[(e + 1) % 3], other );
				// Gives up even if an earlier edge already hit, so the caller must treat -1 as
				// undecided and not as a miss.
				if ( r < 0 )
					return -1;
				hit = hit || r == 1;
			}
		}
		return hit ? 1 : 0;
	}

	float2 rnd2( std::mt19937& g, int range )
	{
		// Both ends of the range are included. C++ leaves open the order in which the arguments
		// are evaluated, and the distribution's algorithm is up to the library, so a seed need not
		// give the same triangles everywhere.
		std::uniform_int_distribution<int> d( -range, range );
		return float2( (float)d(g), (float)d(g) );
	}

	float3 rnd3( std::mt19937& g, int range )
	{
		std::uniform_int_distribution<int> d( -range, range );
		return float3( (float)d(g), (float)d(g), (float)d(g) );
	}
}

TEST(TriangleOverlap, Cases2D)
{
	struct Case { Tri2 a; Tri2 b; bool overlap; };
	const Case cases[] =
	{
		// sharing only one vertex
		{ {{ float2(0,0), float2(2,0), float2(0,2) }}, {{ float2(2,0), float2(4,0), float2(4,2) }}, true },
		// sharing an edge
		{ {{ float2(0,0), float2(2,0), float2(0,2) }}, {{ float2(2,0), float2(0,2), float2(2,2) }}, true },
		// one inside the other, either order and either winding
		{ {{ float2(0,0), float2(10,0), float2(0,10) }}, {{ float2(1,1), float2(2,1), float2(1,2) }}, true },
		{ {{ float2(1,1), float2(1,2), float2(2,1) }}, {{ float2(0,0), float2(0,10), float2(10,0) }}, true },
		// crossing edges (a star of two triangles)
		{ {{ float2(0,0), float2(4,0), float2(2,3) }}, {{ float2(0,2), float2(4,2), float2(2,-1) }}, true },
		// a vertex touching an edge
		{ {{ float2(0,0), float2(4,0), float2(2,3) }}, {{ float2(2,0), float2(3,-2), float2(1,-2) }}, true },
		// apart
		{ {{ float2(0,0), float2(2,0), float2(0,2) }}, {{ float2(1.1f,1.1f), float2(3,1), float2(1,3) }}, false },
		{ {{ float2(0,0), float2(2,0), float2(0,2) }}, {{ float2(3,0), float2(5,0), float2(3,2) }}, false },
		{ {{ float2(0,0), float2(4,0), float2(2,3) }}, {{ float2(2,-0.5f), float2(3,-2), float2(1,-2) }}, false },
	};
	// The answers are written by hand because some coordinates are fractions, which ix() would cut
	// off: (1.1,1.1) would become (1,1), a point on the first triangle's edge, and turn a miss
	// into a touch.
	for ( const Case& c : cases )
	{
		EXPECT_EQ( c.overlap, overlap(c.a, c.b) ) << c.a.v[0].x << " " << c.b.v[0].x;
		// The answer must not depend on the order of the arguments.
		EXPECT_EQ( c.overlap, overlap(c.b, c.a) );
	}
}

TEST(TriangleOverlap, Cases3D)
{
	struct Case { Tri3 a; Tri3 b; bool overlap; };
	const Case cases[] =
	{
		// piercing
		{ {{ float3(0,0,0), float3(4,0,0), float3(0,4,0) }}, {{ float3(1,1,-1), float3(1,1,1), float3(2,-3,0.5f) }}, true },
		// sharing only a vertex, in different planes
		{ {{ float3(0,0,0), float3(2,0,0), float3(0,2,0) }}, {{ float3(0,0,0), float3(0,-2,1), float3(-2,0,1) }}, true },
		// coplanar and overlapping (the coplanar branch), in each projection plane
		{ {{ float3(0,0,0), float3(4,0,0), float3(0,4,0) }}, {{ float3(1,1,0), float3(5,1,0), float3(1,5,0) }}, true },
		{ {{ float3(3,0,0), float3(3,4,0), float3(3,0,4) }}, {{ float3(3,1,1), float3(3,5,1), float3(3,1,5) }}, true },
		{ {{ float3(0,2,0), float3(4,2,0), float3(0,2,4) }}, {{ float3(1,2,1), float3(5,2,1), float3(1,2,5) }}, true },
		// coplanar apart
		{ {{ float3(0,0,0), float3(1,0,0), float3(0,1,0) }}, {{ float3(2,2,0), float3(3,2,0), float3(2,3,0) }}, false },
		// parallel planes
		{ {{ float3(0,0,0), float3(4,0,0), float3(0,4,0) }}, {{ float3(0,0,1), float3(4,0,1), float3(0,4,1) }}, false },
		// the planes cross but the triangles do not reach each other
		{ {{ float3(0,0,0), float3(4,0,0), float3(0,4,0) }}, {{ float3(5,5,-1), float3(5,5,1), float3(6,4,0) }}, false },
		// an edge touching the other triangle's face
		{ {{ float3(0,0,0), float3(4,0,0), float3(0,4,0) }}, {{ float3(1,1,0), float3(1,1,3), float3(2,2,3) }}, true },
	};
	for ( const Case& c : cases )
	{
		EXPECT_EQ( c.overlap, overlap(c.a, c.b) ) << c.a.v[0].x << " " << c.b.v[0].z;
		EXPECT_EQ( c.overlap, overlap(c.b, c.a) );
	}
}

TEST(TriangleOverlap, MatchesExactReference2D)
{
	std::mt19937 g( 2024 );
	int hits = 0, misses = 0;
	for ( int n = 0 ; n < 20000 ; ++n )
	{
		Tri2 a, b;
		for ( int i = 0 ; i < 3 ; ++i )
		{
			a.v[i] = rnd2( g, 6 );
			b.v[i] = rnd2( g, 6 );
		}
		// Triangles without area, from collinear or repeated points, are left out of the
		// comparison.
		if ( orient2(a.v[0], a.v[1], a.v[2]) == 0 || orient2(b.v[0], b.v[1], b.v[2]) == 0 )
			continue;
		const bool want = referenceOverlap2( a, b );
		(want ? hits : misses)++;
		ASSERT_EQ( want, overlap(a, b) ) << a.v[0].x << "," << a.v[0].y << " " << a.v[1].x << "," << a.v[1].y << " "
			<< a.v[2].x << "," << a.v[2].y << " / " << b.v[0].x << "," << b.v[0].y << " " << b.v[1].x << ","
			<< b.v[1].y << " " << b.v[2].x << "," << b.v[2].y;
	}
	// Both answers must occur often; otherwise a function that gives a constant answer, or a loop
	// that skips nearly every pair, could pass.
	EXPECT_GT( hits, 1000 );
	EXPECT_GT( misses, 1000 );
}

TEST(TriangleOverlap, MatchesExactReference3D)
{
	std::mt19937 g( 77 );
	int hits = 0, misses = 0;
	for ( int n = 0 ; n < 20000 ; ++n )
	{
		Tri3 a, b;
		for ( int i = 0 ; i < 3 ; ++i )
		{
			a.v[i] = rnd3( g, 4 );
			b.v[i] = rnd3( g, 4 );
		}
		const float3 na = cross( a.v[1] - a.v[0], a.v[2] - a.v[0] );
		const float3 nb = cross( b.v[1] - b.v[0], b.v[2] - b.v[0] );
		// Comparing with exact zero works here: differences are whole numbers up to 8, so the
		// products and their differences are exact in float.
		if ( na == float3(0,0,0) || nb == float3(0,0,0) )
			continue;
		const int want = referenceOverlap3( a, b );
		// Undecided pairs count neither as hits nor as misses.
		if ( want < 0 )
			continue;
		(want ? hits : misses)++;
		ASSERT_EQ( want == 1, overlap(a, b) ) << n;
	}
	EXPECT_GT( hits, 1000 );
	EXPECT_GT( misses, 1000 );
}

TEST(TriangleOverlap, CoplanarMatchesReference2D)
{
	// coplanar triangles in a tilted plane z = x + 2y give the 2D answer of their x, y shadow
	std::mt19937 g( 5 );
	for ( int n = 0 ; n < 5000 ; ++n )
	{
		Tri2 a, b;
		Tri3 a3, b3;
		for ( int i = 0 ; i < 3 ; ++i )
		{
			a.v[i] = rnd2( g, 5 );
			b.v[i] = rnd2( g, 5 );
			// The mapping from x, y to the plane is linear and one-to-one, so it keeps edges and
			// common points: (1,2) becomes (1,2,5). The plane is parallel to none of the
			// coordinate planes, unlike those in Cases3D.
			a3.v[i] = float3( a.v[i].x, a.v[i].y, a.v[i].x + 2*a.v[i].y );
			b3.v[i] = float3( b.v[i].x, b.v[i].y, b.v[i].x + 2*b.v[i].y );
		}
		// The same mapping keeps collinear points collinear, so the 2D area also finds the 3D
		// triangles without area.
		if ( orient2(a.v[0], a.v[1], a.v[2]) == 0 || orient2(b.v[0], b.v[1], b.v[2]) == 0 )
			continue;
		ASSERT_EQ( referenceOverlap2(a, b), overlap(a3, b3) ) << n;
	}
}

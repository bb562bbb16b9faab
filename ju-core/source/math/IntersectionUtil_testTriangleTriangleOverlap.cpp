// Triangle-triangle overlap test after Guigue and Devillers, "Fast and robust
// triangle-triangle overlap test using orientation predicates" (2003): only signs of
// orientation determinants are evaluated, each compared against exactly 0.
#include <math/IntersectionUtil.h>

namespace math
{

namespace
{
	inline float orient2d( const float2& a, const float2& b, const float2& c )
	{
		return (a.x - c.x)*(b.y - c.y) - (a.y - c.y)*(b.x - c.x);
	}

	// Vertex p1 of the first triangle lies in the region of vertex p2 of the second.
	bool intersectionTestVertex( const float2& P1, const float2& Q1, const float2& R1,
		const float2& P2, const float2& Q2, const float2& R2 )
	{
		if ( orient2d(R2, P2, Q1) >= 0.f )
		{
			if ( orient2d(R2, Q2, Q1) <= 0.f )
			{
				if ( orient2d(P1, P2, Q1) > 0.f )
					return orient2d(P1, Q2, Q1) <= 0.f;
				if ( orient2d(P1, P2, R1) >= 0.f )
					return orient2d(Q1, R1, P2) >= 0.f;
				return false;
			}
			if ( orient2d(P1, Q2, Q1) <= 0.f )
			{
				if ( orient2d(R2, Q2, R1) <= 0.f )
					return orient2d(Q1, R1, Q2) >= 0.f;
				return false;
			}
			return false;
		}
		if ( orient2d(R2, P2, R1) >= 0.f )
		{
			if ( orient2d(Q1, R1, R2) >= 0.f )
				return orient2d(P1, P2, R1) >= 0.f;
			if ( orient2d(Q1, R1, Q2) >= 0.f )
				return orient2d(R2, R1, Q2) >= 0.f;
			return false;
		}
		return false;
	}

	// Vertex p1 of the first triangle lies in the region of edge p2 q2 of the second.
	bool intersectionTestEdge( const float2& P1, const float2& Q1, const float2& R1,
		const float2& P2, const float2& /*Q2*/, const float2& R2 )
	{
		if ( orient2d(R2, P2, Q1) >= 0.f )
		{
			if ( orient2d(P1, P2, Q1) >= 0.f )
				return orient2d(P1, Q1, R2) >= 0.f;
			if ( orient2d(Q1, R1, P2) >= 0.f )
				return orient2d(R1, P1, P2) >= 0.f;
			return false;
		}
		if ( orient2d(R2, P2, R1) >= 0.f )
		{
			if ( orient2d(P1, P2, R1) >= 0.f )
			{
				if ( orient2d(P1, R1, R2) >= 0.f )
					return true;
				return orient2d(Q1, R1, R2) >= 0.f;
			}
			return false;
		}
		return false;
	}

	inline float3 sub( const float3& a, const float3& b )
	{
		return a - b;
	}

	// Interval test on the line where the two planes meet, after the vertices have been
	// permuted so that p1 is alone on its side of the second triangle's plane and p2
	// alone on its side of the first triangle's plane.
	bool checkMinMax( const float3& p1, const float3& q1, const float3& r1,
		const float3& p2, const float3& q2, const float3& r2 )
	{
		float3 n1 = cross( sub(p2, q1), sub(p1, q1) );
		if ( dot(sub(q2, q1), n1) > 0.f )
			return false;
		n1 = cross( sub(p2, p1), sub(r1, p1) );
		if ( dot(sub(r2, p1), n1) > 0.f )
			return false;
		return true;
	}

	// Permutes the second triangle by the signs of its vertices' distances to the first
	// triangle's plane; the first triangle's p1 is already alone on its side (or on the plane).
	bool triTri3d( const float3& p1, const float3& q1, const float3& r1,
		const float3& p2, const float3& q2, const float3& r2,
		float dp2, float dq2, float dr2, const float3& n1 )
	{
		if ( dp2 > 0.f )
		{
			if ( dq2 > 0.f )		return checkMinMax( p1, r1, q1, r2, p2, q2 );
			if ( dr2 > 0.f )		return checkMinMax( p1, r1, q1, q2, r2, p2 );
			return checkMinMax( p1, q1, r1, p2, q2, r2 );
		}
		if ( dp2 < 0.f )
		{
			if ( dq2 < 0.f )		return checkMinMax( p1, q1, r1, r2, p2, q2 );
			if ( dr2 < 0.f )		return checkMinMax( p1, q1, r1, q2, r2, p2 );
			return checkMinMax( p1, r1, q1, p2, q2, r2 );
		}
		if ( dq2 < 0.f )
		{
			if ( dr2 >= 0.f )		return checkMinMax( p1, r1, q1, q2, r2, p2 );
			return checkMinMax( p1, q1, r1, p2, q2, r2 );
		}
		if ( dq2 > 0.f )
		{
			if ( dr2 > 0.f )		return checkMinMax( p1, r1, q1, p2, q2, r2 );
			return checkMinMax( p1, q1, r1, q2, r2, p2 );
		}
		if ( dr2 > 0.f )			return checkMinMax( p1, q1, r1, r2, p2, q2 );
		if ( dr2 < 0.f )			return checkMinMax( p1, r1, q1, r2, p2, q2 );
		return IntersectionUtil::coplanar_tri_tri3d( p1, q1, r1, p2, q2, r2, n1 );
	}
}

bool IntersectionUtil::ccw_tri_tri_intersection_2d( const float2& p1, const float2& q1, const float2& r1,
	const float2& p2, const float2& q2, const float2& r2 )
{
	if ( orient2d(p2, q2, p1) >= 0.f )
	{
		if ( orient2d(q2, r2, p1) >= 0.f )
		{
			if ( orient2d(r2, p2, p1) >= 0.f )
				return true;
			return intersectionTestEdge( p1, q1, r1, p2, q2, r2 );
		}
		if ( orient2d(r2, p2, p1) >= 0.f )
			return intersectionTestEdge( p1, q1, r1, r2, p2, q2 );
		return intersectionTestVertex( p1, q1, r1, p2, q2, r2 );
	}
	if ( orient2d(q2, r2, p1) >= 0.f )
	{
		if ( orient2d(r2, p2, p1) >= 0.f )
			return intersectionTestEdge( p1, q1, r1, q2, r2, p2 );
		return intersectionTestVertex( p1, q1, r1, q2, r2, p2 );
	}
	return intersectionTestVertex( p1, q1, r1, r2, p2, q2 );
}

bool IntersectionUtil::tri_tri_overlap_test_2d( const float2& p1, const float2& q1, const float2& r1,
	const float2& p2, const float2& q2, const float2& r2 )
{
	if ( orient2d(p1, q1, r1) < 0.f )
	{
		if ( orient2d(p2, q2, r2) < 0.f )
			return ccw_tri_tri_intersection_2d( p1, r1, q1, p2, r2, q2 );
		return ccw_tri_tri_intersection_2d( p1, r1, q1, p2, q2, r2 );
	}
	if ( orient2d(p2, q2, r2) < 0.f )
		return ccw_tri_tri_intersection_2d( p1, q1, r1, p2, r2, q2 );
	return ccw_tri_tri_intersection_2d( p1, q1, r1, p2, q2, r2 );
}

bool IntersectionUtil::coplanar_tri_tri3d( const float3& p1, const float3& q1, const float3& r1,
	const float3& p2, const float3& q2, const float3& r2, const float3& normal1 )
{
	const float nx = std::fabs( normal1.x );
	const float ny = std::fabs( normal1.y );
	const float nz = std::fabs( normal1.z );

	// project onto the coordinate plane where the first triangle has the largest area
	float2 P1, Q1, R1, P2, Q2, R2;
	if ( nx > nz && nx >= ny )
	{
		// plane of z and y
		P1 = float2( q1.z, q1.y ); Q1 = float2( p1.z, p1.y ); R1 = float2( r1.z, r1.y );
		P2 = float2( q2.z, q2.y ); Q2 = float2( p2.z, p2.y ); R2 = float2( r2.z, r2.y );
	}
	else if ( ny > nz && ny >= nx )
	{
		// plane of x and z
		P1 = float2( q1.x, q1.z ); Q1 = float2( p1.x, p1.z ); R1 = float2( r1.x, r1.z );
		P2 = float2( q2.x, q2.z ); Q2 = float2( p2.x, p2.z ); R2 = float2( r2.x, r2.z );
	}
	else
	{
		// plane of x and y
		P1 = float2( p1.x, p1.y ); Q1 = float2( q1.x, q1.y ); R1 = float2( r1.x, r1.y );
		P2 = float2( p2.x, p2.y ); Q2 = float2( q2.x, q2.y ); R2 = float2( r2.x, r2.y );
	}
	return tri_tri_overlap_test_2d( P1, Q1, R1, P2, Q2, R2 );
}

bool IntersectionUtil::tri_tri_overlap_test_3d( const float3& p1, const float3& q1, const float3& r1,
	const float3& p2, const float3& q2, const float3& r2 )
{
	// signs of the distances of p1, q1, r1 to the plane of the second triangle
	const float3 n2 = cross( sub(p2, r2), sub(q2, r2) );
	const float dp1 = dot( sub(p1, r2), n2 );
	const float dq1 = dot( sub(q1, r2), n2 );
	const float dr1 = dot( sub(r1, r2), n2 );
	if ( dp1*dq1 > 0.f && dp1*dr1 > 0.f )
		return false;

	// signs of the distances of p2, q2, r2 to the plane of the first triangle
	const float3 n1 = cross( sub(q1, p1), sub(r1, p1) );
	const float dp2 = dot( sub(p2, r1), n1 );
	const float dq2 = dot( sub(q2, r1), n1 );
	const float dr2 = dot( sub(r2, r1), n1 );
	if ( dp2*dq2 > 0.f && dp2*dr2 > 0.f )
		return false;

	// permute the first triangle so that p1 is alone on its side
	if ( dp1 > 0.f )
	{
		if ( dq1 > 0.f )	return triTri3d( r1, p1, q1, p2, r2, q2, dp2, dr2, dq2, n1 );
		if ( dr1 > 0.f )	return triTri3d( q1, r1, p1, p2, r2, q2, dp2, dr2, dq2, n1 );
		return triTri3d( p1, q1, r1, p2, q2, r2, dp2, dq2, dr2, n1 );
	}
	if ( dp1 < 0.f )
	{
		if ( dq1 < 0.f )	return triTri3d( r1, p1, q1, p2, q2, r2, dp2, dq2, dr2, n1 );
		if ( dr1 < 0.f )	return triTri3d( q1, r1, p1, p2, q2, r2, dp2, dq2, dr2, n1 );
		return triTri3d( p1, q1, r1, p2, r2, q2, dp2, dr2, dq2, n1 );
	}
	if ( dq1 < 0.f )
	{
		if ( dr1 >= 0.f )	return triTri3d( q1, r1, p1, p2, r2, q2, dp2, dr2, dq2, n1 );
		return triTri3d( p1, q1, r1, p2, q2, r2, dp2, dq2, dr2, n1 );
	}
	if ( dq1 > 0.f )
	{
		if ( dr1 > 0.f )	return triTri3d( p1, q1, r1, p2, r2, q2, dp2, dr2, dq2, n1 );
		return triTri3d( q1, r1, p1, p2, q2, r2, dp2, dq2, dr2, n1 );
	}
	if ( dr1 > 0.f )		return triTri3d( r1, p1, q1, p2, q2, r2, dp2, dq2, dr2, n1 );
	if ( dr1 < 0.f )		return triTri3d( r1, p1, q1, p2, r2, q2, dp2, dr2, dq2, n1 );
	return coplanar_tri_tri3d( p1, q1, r1, p2, q2, r2, n1 );
}

bool IntersectionUtil::testTriangleTriangleOverlap( const float2* t1, const float2* t2 )
{
	return tri_tri_overlap_test_2d( t1[0], t1[1], t1[2], t2[0], t2[1], t2[2] );
}

bool IntersectionUtil::testTriangleTriangleOverlap( const float3* t1, const float3* t2 )
{
	return tri_tri_overlap_test_3d( t1[0], t1[1], t1[2], t2[0], t2[1], t2[2] );
}

} // math

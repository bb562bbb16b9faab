#ifndef MATH_INTERSECTIONUTIL_H
#define MATH_INTERSECTIONUTIL_H

#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace math
{

class float4x4;

/**
 * Geometric queries for picking, collision and culling.
 *
 * A ray is an origin o and a direction d (any length); the point at parameter s is
 * o + s*d and only s >= 0 counts. A line is the segment from o to o + d (s < 1).
 * A plane is a float4 (n, w) with n.p + w = 0 on the plane and n.p + w > 0 in front.
 * An oriented box is a float4x4 B whose upper-left 3x3 columns are the (unit, orthogonal)
 * box axes and whose translation is the box centre, with either half sizes e or
 * lower and upper bounds lo and hi along the axes.
 *
 * Every out-pointer (hit parameter s, surface normal) may be null.
 */
class IntersectionUtil
{
public:
	/** Hit when the origin is strictly in front and the ray runs towards the back side. */
	static bool	findRayPlaneIntersection( const float3& orig, const float3& dir, const float4& plane, float* s );
	/** Hit with s = 0 when the origin is inside or on the sphere. */
	static bool	findRaySphereIntersection( const float3& orig, const float3& dir, const float3& center, float radius, float* s );
	/** Moller-Trumbore; both faces count. */
	static bool	findRayTriangleIntersection( const float3& orig, const float3& dir,
					const float3& vert0, const float3& vert1, const float3& vert2, float* s );
	/** Capped cylinder with a unit axis through center, caps at -halfHeight and +halfHeight. */
	static bool	findRayCylinderIntersection( const float3& orig, const float3& dir, const float3& center,
					const float3& axis, float radius, float halfHeight, float* s, float3* normal );

	/** The ray forms restricted to hits with s < 1; s is written only for such a hit. */
	static bool	findLinePlaneIntersection( const float3& orig, const float3& dir, const float4& plane, float* s );
	static bool	findLineSphereIntersection( const float3& orig, const float3& dir, const float3& center, float radius, float* s );
	static bool	findLineTriangleIntersection( const float3& orig, const float3& dir,
					const float3& vert0, const float3& vert1, const float3& vert2, float* s );
	/** As the ray form; the normal is written for any ray hit, even one at s >= 1. */
	static bool	findLineCylinderIntersection( const float3& orig, const float3& dir, const float3& center,
					const float3& axis, float radius, float halfHeight, float* s, float3* normal );

	/** Point inside the box with half sizes e (boundary included). */
	static bool	testPointBox( const float3& point, const float4x4& box, const float3& e );
	/** Point inside the box with bounds lo..hi (boundary included). */
	static bool	testPointBox( const float3& point, const float4x4& box, const float3& lo, const float3& hi );

	/** Segment from orig to orig + dir against the box with half sizes e (separating axes). */
	static bool	testLineBox( const float3& orig, const float3& dir, const float4x4& box, const float3& e );

	/**
	 * Overlap of the axis-aligned box with half sizes a centred at the origin and the box
	 * with half sizes b, axes the columns of box's upper-left 3x3, centre box's translation.
	 */
	static bool	testBoxBox( const float3& a, const float4x4& box, const float3& b );

	/**
	 * First point where the segment enters the box with half sizes e: s the parameter
	 * (0 from inside, 1 when no face is hit), normal the outward normal of the face hit
	 * (zero from inside).
	 */
	static bool	findLineBoxIntersection( const float3& orig, const float3& dir, const float4x4& box,
					const float3& e, float* s, float3* normal );
	/** As above for the box with bounds lo..hi. */
	static bool	findLineBoxIntersection( const float3& orig, const float3& dir, const float4x4& box,
					const float3& lo, const float3& hi, float* s, float3* normal );

	/** Closed triangles t1[0..2] and t2[0..2] intersect (touching counts). */
	static bool	testTriangleTriangleOverlap( const float2* t1, const float2* t2 );
	static bool	testTriangleTriangleOverlap( const float3* t1, const float3* t2 );

	/** Triangle-triangle overlap test of Guigue and Devillers under its published names. */
	static bool	tri_tri_overlap_test_2d( const float2& p1, const float2& q1, const float2& r1,
					const float2& p2, const float2& q2, const float2& r2 );
	static bool	ccw_tri_tri_intersection_2d( const float2& p1, const float2& q1, const float2& r1,
					const float2& p2, const float2& q2, const float2& r2 );
	static bool	tri_tri_overlap_test_3d( const float3& p1, const float3& q1, const float3& r1,
					const float3& p2, const float3& q2, const float3& r2 );
	static bool	coplanar_tri_tri3d( const float3& p1, const float3& q1, const float3& r1,
					const float3& p2, const float3& q2, const float3& r2, const float3& normal1 );
};

} // math

#endif // MATH_INTERSECTIONUTIL_H

/*
 * Tests rays, line segments, points and boxes for contact and, in the find functions, reports
 * where a hit lies. The ray functions give s in units of dir, so the hit is orig + dir * s. The
 * line versions treat dir as the whole segment and accept a hit when s is below 1. An oriented box
 * is a matrix whose first three columns are its axes, which the comparisons treat as unit vectors.
 * The s and normal pointers may be null, and no state is kept.
 */
#include <math/IntersectionUtil.h>
#include <math/float3x3.h>
#include <math/float4x4.h>
#include "finiteFloats.h"

namespace math
{

// Hits count from the positive side alone: the origin must lie above the plane and dir must point
// against the normal. With plane (0,0,1,0), orig z = 5 and dir z = -2, dist is 5, den is -2 and s
// is 2.5. On a miss *s is untouched.
bool IntersectionUtil::findRayPlaneIntersection( const float3& orig, const float3& dir, const float4& plane, float* s )
{
	const float3& n = plane.xyz();
	const float dist = dot( n, orig ) + plane.w;
	const float den = dot( n, dir );
	if ( dist > 0.f && den <= -NORMAL_MIN )
	{
		if ( s != 0 )
			*s = -dist / den;
		return true;
	}
	return false;
}

bool IntersectionUtil::findRaySphereIntersection( const float3& orig, const float3& dir, const float3& center, float radius, float* s )
{
	const float3 m = orig - center;
	const float mm = dot( m, m );
	const float r2 = radius * radius;
	// An origin inside or on the sphere is a hit at 0, even when dir is a zero vector.
	if ( r2 >= mm )
	{
		if ( s != 0 )
			*s = 0.f;
		return true;
	}

	const float a = dot( dir, dir );
	if ( a < NORMAL_MIN )
		return false;

	const float b = 2.f * dot( m, dir );
	const float disc = (-4.f * a) * (mm - r2) + b*b;
	if ( disc < 0.f )
		return false;

	// The origin is outside here, so both roots share a sign and the smaller one is the entry
	// point. With radius 1 at the origin, orig x = -3 and dir x = 1, disc is 4 and t is (6 - 2) *
	// 0.5 = 2.
	const float t = (-b - std::sqrt(disc)) * (0.5f / a);
	if ( t < 0.f )
		return false;
	if ( s != 0 )
		*s = t;
	return true;
}

// Möller–Trumbore test: u and v are the hit's weights along the two edges, and both must be
// non-negative with a sum of at most 1. The sign of det does not matter, so a triangle is hit from
// either side; a det near zero covers a parallel ray and a triangle without area.
bool IntersectionUtil::findRayTriangleIntersection( const float3& orig, const float3& dir,
	const float3& vert0, const float3& vert1, const float3& vert2, float* s )
{
	const float3 e1 = vert1 - vert0;
	const float3 e2 = vert2 - vert0;
	const float3 p = cross( dir, e2 );
	const float det = dot( e1, p );
	if ( std::fabs(det) <= NORMAL_MIN )
		return false;

	const float3 tv = orig - vert0;
	const float u = dot( tv, p ) / det;
	if ( u < 0.f || u > 1.f )
		return false;

	const float3 q = cross( tv, e1 );
	const float v = dot( dir, q ) / det;
	if ( v < 0.f || u + v > 1.f )
		return false;

	const float t = dot( e2, q ) / det;
	if ( t < 0.f )
		return false;
	if ( s != 0 )
		*s = t;
	return true;
}

// Works in a frame whose z axis is the cylinder's, gathers up to two candidate hits and takes the
// nearest that is not behind the origin. Unlike the other ray tests, a miss writes FINITE_MAX to
// *s; normal is written on a hit alone.
bool IntersectionUtil::findRayCylinderIntersection( const float3& orig, const float3& dir, const float3& center,
	const float3& axis, float radius, float halfHeight, float* s, float3* normal )
{
	enum HitKind { HIT_INSIDE = 1, HIT_CAP = 2, HIT_SIDE = 3 };

	float3x3 frame;
	frame.generateOrthonormalBasisFromZ( axis );
	const float4x4 toLocal = float4x4( frame, center ).inverse();
	const float3 p = toLocal.transform( orig );
	float3 d = toLocal.rotate( dir );

	int kinds[2];
	float params[2];
	int hits = 0;
	const float h = halfHeight;
	const float r2 = radius * radius;
	const float pxy2 = p.x*p.x + p.y*p.y;
	float k = 1.f;

	if ( std::fabs(p.z) <= h && pxy2 <= r2 )
	{
		kinds[0] = HIT_INSIDE;
		params[0] = 0.f;
		hits = 1;
	}
	else
	{
		const float len = d.length();
		if ( len >= 1e-10f )
		{
			k = 1.f / len;
			// With d at unit length its z tells the angle to the axis, and the parameters become
			// distances; k turns them back into multiples of dir at the end.
			d = d * k;
			if ( std::fabs(d.z) >= 1.f )
			{
				// parallel to the axis: through both caps or none
				if ( pxy2 <= r2 )
				{
					kinds[0] = HIT_CAP; params[0] = (h - p.z) / d.z;
					kinds[1] = HIT_CAP; params[1] = (-h - p.z) / d.z;
					hits = 2;
				}
			}
			else if ( std::fabs(d.z) <= 1e-10f )
			{
				// perpendicular to the axis: the side only
				if ( std::fabs(p.z) <= h )
				{
					const float a = d.x*d.x + d.y*d.y;
					const float b = 2.f * (p.x*d.x + p.y*d.y);
					const float disc = b*b + (-4.f*a) * (pxy2 - r2);
					if ( disc > NORMAL_MIN )
					{
						const float root = std::sqrt( disc );
						kinds[0] = HIT_SIDE; params[0] = (root - b) / (2.f*a);
						kinds[1] = HIT_SIDE; params[1] = (-b - root) / (2.f*a);
						hits = 2;
					}
				}
			}
			else
			{
				const float t1 = (h - p.z) / d.z;
				const float t2 = (-h - p.z) / d.z;
				const float caps[2] = { t1, t2 };
				for ( int i = 0 ; i < 2 ; ++i )
				{
					const float x = p.x + caps[i]*d.x;
					const float y = p.y + caps[i]*d.y;
					if ( x*x + y*y <= r2 )
					{
						kinds[hits] = HIT_CAP;
						params[hits] = caps[i];
						++hits;
					}
				}
				// A line meets this convex body in at most two points, so two cap hits leave
				// nothing for the side.
				if ( hits < 2 )
				{
					const float a = d.x*d.x + d.y*d.y;
					const float b = p.x*d.x + p.y*d.y;
					const float disc = b*b - (pxy2 - r2) * a;
					if ( disc > NORMAL_MIN )
					{
						const float root = std::sqrt( disc );
						const float tmin = (t1 < t2 ? t1 : t2);
						const float tmax = (t1 < t2 ? t2 : t1);
						const float roots[2] = { (-b - root) / a, (-b + root) / a };
						for ( int i = 0 ; i < 2 && hits < 2 ; ++i )
						{
							// The roots belong to an endless cylinder; those outside the span
							// between the cap planes lie beyond an end.
							if ( roots[i] >= tmin && roots[i] <= tmax )
							{
								kinds[hits] = HIT_SIDE;
								params[hits] = roots[i];
								++hits;
							}
						}
					}
				}
			}
		}
	}

	int winner = -1;
	for ( int i = 0 ; i < hits ; ++i )
	{
		params[i] *= k;
		if ( params[i] >= 0.f && (winner < 0 || params[i] < params[winner]) )
			winner = i;
	}

	if ( s != 0 )
		*s = (winner >= 0 ? params[winner] : FINITE_MAX);
	if ( winner < 0 )
		return false;

	if ( normal != 0 )
	{
		const float t = params[winner];
		// t already counts in units of dir, so the unscaled dir is used and not d.
		const float3 q = p + toLocal.rotate( dir * t );
		const float qxy = std::sqrt( q.x*q.x + q.y*q.y );
		int kind = kinds[winner];
		// From inside there is no surface hit, so the nearer surface lends its normal: the side
		// when its distance is no greater than the cap's.
		if ( kind == HIT_INSIDE )
			kind = (std::fabs(qxy - radius) <= std::fabs(std::fabs(q.z) - h) ? HIT_SIDE : HIT_CAP);

		// A cap normal is axis as given, its length unchanged. On the axis itself no radial
		// direction exists, so axis stands in and a division by zero is avoided.
		if ( kind == HIT_CAP )
			*normal = (q.z < 0.f ? -axis : axis);
		else if ( qxy < NORMAL_MIN )
			*normal = axis;
		else
			*normal = frame.rotate( float3(q.x, q.y, 0.f) ) / qxy;
	}
	return true;
}

// The local t keeps a ray hit beyond the segment from reaching *s. The end point itself, t = 1, is
// not a hit.
bool IntersectionUtil::findLinePlaneIntersection( const float3& orig, const float3& dir, const float4& plane, float* s )
{
	float t = 1.f;
	if ( !findRayPlaneIntersection(orig, dir, plane, &t) )
		return false;
	if ( t < 1.f )
	{
		if ( s != 0 )
			*s = t;
		return true;
	}
	return false;
}

bool IntersectionUtil::findLineSphereIntersection( const float3& orig, const float3& dir, const float3& center, float radius, float* s )
{
	float t = 1.f;
	if ( !findRaySphereIntersection(orig, dir, center, radius, &t) )
		return false;
	if ( t < 1.f )
	{
		if ( s != 0 )
			*s = t;
		return true;
	}
	return false;
}

bool IntersectionUtil::findLineTriangleIntersection( const float3& orig, const float3& dir,
	const float3& vert0, const float3& vert1, const float3& vert2, float* s )
{
	float t = 1.f;
	if ( !findRayTriangleIntersection(orig, dir, vert0, vert1, vert2, &t) )
		return false;
	if ( t < 1.f )
	{
		if ( s != 0 )
			*s = t;
		return true;
	}
	return false;
}

// normal goes straight to the ray test, which can write it for a hit beyond the segment, so it has
// meaning only when this returns true.
bool IntersectionUtil::findLineCylinderIntersection( const float3& orig, const float3& dir, const float3& center,
	const float3& axis, float radius, float halfHeight, float* s, float3* normal )
{
	float t = 1.f;
	if ( !findRayCylinderIntersection(orig, dir, center, axis, radius, halfHeight, &t, normal) )
		return false;
	if ( t < 1.f )
	{
		if ( s != 0 )
			*s = t;
		return true;
	}
	return false;
}

namespace
{
	inline float3 boxAxis( const float4x4& box, int i )
	{
		return float3( box.m[0][i], box.m[1][i], box.m[2][i] );
	}
}

bool IntersectionUtil::testPointBox( const float3& point, const float4x4& box, const float3& e )
{
	const float3 d = point - box.translation();
	for ( int i = 0 ; i < 3 ; ++i )
	{
		// The dot product is the point's coordinate along axis i, measured from the box centre; a
		// point on a face counts as inside.
		if ( e[i] < std::fabs(dot(boxAxis(box, i), d)) )
			return false;
	}
	return true;
}

bool IntersectionUtil::testPointBox( const float3& point, const float4x4& box, const float3& lo, const float3& hi )
{
	const float3 d = point - box.translation();
	for ( int i = 0 ; i < 3 ; ++i )
	{
		const float x = dot( boxAxis(box, i), d );
		// Negating the inclusion makes a NaN coordinate count as outside.
		if ( !(lo[i] <= x && x <= hi[i]) )
			return false;
	}
	return true;
}

// Separating-axis test of the segment, taken as its midpoint plus or minus half, against three box
// axes and three cross products. With half 2, diff 4 and e.x 1 along axis 0, 4 > 2 + 1 proves a
// gap.
bool IntersectionUtil::testLineBox( const float3& orig, const float3& dir, const float4x4& box, const float3& e )
{
	if ( testPointBox(orig, box, e) )
		return true;

	const float3 half = dir * 0.5f;
	const float3 mid = orig + half;
	const float3 diff = mid - box.translation();
	const float3 a0 = boxAxis( box, 0 );
	const float3 a1 = boxAxis( box, 1 );
	const float3 a2 = boxAxis( box, 2 );

	const float g0 = std::fabs( dot(half, a0) );
	if ( std::fabs(dot(diff, a0)) > g0 + e.x )
		return false;
	const float g1 = std::fabs( dot(half, a1) );
	if ( std::fabs(dot(diff, a1)) > g1 + e.y )
		return false;
	const float g2 = std::fabs( dot(half, a2) );
	if ( std::fabs(dot(diff, a2)) > g2 + e.z )
		return false;

	// These axes are perpendicular to both the segment and a box axis; without them a segment
	// passing close by an edge could count as a hit.
	const float3 w = cross( half, diff );
	if ( std::fabs(dot(w, a0)) > e.y*g2 + e.z*g1 )
		return false;
	if ( std::fabs(dot(w, a1)) > e.x*g2 + e.z*g0 )
		return false;
	if ( std::fabs(dot(w, a2)) > e.x*g1 + e.y*g0 )
		return false;
	return true;
}

// Box 1 is centred at the origin with half sizes a along the coordinate axes; the matrix places
// box 2, with half sizes b, in that frame. A gap on one of 15 axes proves them apart, and touching
// counts as overlap.
bool IntersectionUtil::testBoxBox( const float3& a, const float4x4& box, const float3& b )
{
	float r[3][3];
	float ar[3][3];
	for ( int i = 0 ; i < 3 ; ++i )
	{
		for ( int j = 0 ; j < 3 ; ++j )
		{
			r[i][j] = box.m[i][j];
			ar[i][j] = std::fabs( r[i][j] );
		}
	}
	const float3 t = box.translation();

	// axes of box 1
	for ( int i = 0 ; i < 3 ; ++i )
	{
		const float rb = b.x*ar[i][0] + b.y*ar[i][1] + b.z*ar[i][2];
		if ( std::fabs(t[i]) > a[i] + rb )
			return false;
	}

	// axes of box 2
	for ( int j = 0 ; j < 3 ; ++j )
	{
		const float ra = a.x*ar[0][j] + a.y*ar[1][j] + a.z*ar[2][j];
		const float tl = t.x*r[0][j] + t.y*r[1][j] + t.z*r[2][j];
		if ( std::fabs(tl) > ra + b[j] )
			return false;
	}

	// cross products Ai x Bj
	for ( int i = 0 ; i < 3 ; ++i )
	{
		// For i = 0 and j = 0 the axis is (0, -r[2][0], r[1][0]), so t projects to t.z*r[1][0] -
		// t.y*r[2][0]. The two edges that form the axis add nothing to ra and rb.
		const int i1 = (i + 1) % 3;
		const int i2 = (i + 2) % 3;
		for ( int j = 0 ; j < 3 ; ++j )
		{
			const int j1 = (j + 1) % 3;
			const int j2 = (j + 2) % 3;
			const float ra = a[i1]*ar[i2][j] + a[i2]*ar[i1][j];
			const float rb = b[j1]*ar[i][j2] + b[j2]*ar[i][j1];
			const float tl = t[i2]*r[i1][j] - t[i1]*r[i2][j];
			if ( std::fabs(tl) > ra + rb )
				return false;
		}
	}
	return true;
}

namespace
{
	// Entry point of the segment into the box with bounds lo..hi, the inside test already done.
	bool findLineBoxEntry( const float3& orig, const float3& dir, const float4x4& box,
		const float3& lo, const float3& hi, float* s, float3* normal )
	{
		const float3 t = box.translation();
		const float3 axes[3] = { boxAxis(box, 0), boxAxis(box, 1), boxAxis(box, 2) };

		// corner index bits: 1 = hi along axis 0, 2 = hi along axis 1, 4 = hi along axis 2
		float3 corners[8];
		for ( int c = 0 ; c < 8 ; ++c )
		{
			const float x = (c & 1 ? hi.x : lo.x);
			const float y = (c & 2 ? hi.y : lo.y);
			const float z = (c & 4 ? hi.z : lo.z);
			corners[c] = t + axes[0]*x + axes[1]*y + axes[2]*z;
		}

		// faces -A2, +A2, +A0, -A0, +A1, -A1, each as four corners around the face
		static const int FACES[6][4] =
		{
			{0, 1, 3, 2},
			{4, 5, 7, 6},
			{1, 3, 7, 5},
			{0, 2, 6, 4},
			{2, 3, 7, 6},
			{0, 1, 5, 4},
		};
		// Must stay in the order of FACES, since f indexes both.
		const float3 faceNormals[6] = { -axes[2], axes[2], axes[0], -axes[0], axes[1], -axes[1] };

		// Starting at 1 limits hits to the segment. The origin is outside the box, so the smallest
		// hit is the entry.
		float best = 1.f;
		float3 bestNormal( 0.f, 0.f, 0.f );
		for ( int f = 0 ; f < 6 ; ++f )
		{
			const float3& c0 = corners[FACES[f][0]];
			const float3& c1 = corners[FACES[f][1]];
			const float3& c2 = corners[FACES[f][2]];
			const float3& c3 = corners[FACES[f][3]];
			float hit;
			if ( IntersectionUtil::findRayTriangleIntersection(orig, dir, c0, c1, c2, &hit) && hit < best )
			{
				best = hit;
				bestNormal = faceNormals[f];
			}
			else if ( IntersectionUtil::findRayTriangleIntersection(orig, dir, c0, c2, c3, &hit) && hit < best )
			{
				best = hit;
				bestNormal = faceNormals[f];
			}
		}

		// A miss writes 1 to *s and leaves normal unwritten.
		if ( s != 0 )
			*s = best;
		if ( normal != 0 && best < 1.f )
			*normal = bestNormal;
		return best < 1.f;
	}
}

bool IntersectionUtil::findLineBoxIntersection( const float3& orig, const float3& dir, const float4x4& box,
	const float3& e, float* s, float3* normal )
{
	// A start inside has no entry face, so the normal is the zero vector.
	if ( testPointBox(orig, box, e) )
	{
		if ( normal != 0 )
			*normal = float3( 0.f, 0.f, 0.f );
		if ( s != 0 )
			*s = 0.f;
		return true;
	}
	return findLineBoxEntry( orig, dir, box, -e, e, s, normal );
}

bool IntersectionUtil::findLineBoxIntersection( const float3& orig, const float3& dir, const float4x4& box,
	const float3& lo, const float3& hi, float* s, float3* normal )
{
	if ( testPointBox(orig, box, lo, hi) )
	{
		if ( normal != 0 )
			*normal = float3( 0.f, 0.f, 0.f );
		if ( s != 0 )
			*s = 0.f;
		return true;
	}
	return findLineBoxEntry( orig, dir, box, lo, hi, s, normal );
}

} // math

#ifndef MATH_RANDOMUTIL_H
#define MATH_RANDOMUTIL_H

#include <math/float2.h>
#include <math/float3.h>

namespace math
{

/**
 * Uniform random numbers and random points on simple shapes. Every draw takes the
 * next value of the C library's rand(), which is never seeded here; the number and
 * order of draws of each function are part of its behaviour. Below u, u1, u2, u3
 * are successive values of random().
 */
class RandomUtil
{
public:
	/** rand() * 2^-31 in double precision, rounded to float: a value in [0, 1]. One draw. */
	static float	random();

	/** u*(b - a) + a. One draw. */
	static float	getRandom( float a, float b );

	/**
	 * Point on the ring inner..outer around the origin: radius u1^2*(inner - outer) + outer,
	 * angle u2*2pi. Two draws (radius first).
	 */
	static void		getPointOnDisk( float inner, float outer, float* x, float* y );
	/** (x, y, 0) of the point above. Two draws. */
	static float3	getPointOnDisk( float inner, float outer );
	/** centre + (x, y) of the point above. Two draws. */
	static float2	getPointOnDisk( const float2& centre, float inner, float outer );
	/** Point of the ring in the plane through centre perpendicular to normal. Two draws. */
	static float3	getPointOnDisk( const float3& centre, const float3& normal, float inner, float outer );

	/** Point of the spherical shell inner..outer around the origin (radius from u3^3). Three draws. */
	static float3	getPointInSphere( float inner, float outer );

	/** a + (b - a)*u. One draw. */
	static float2	getPointOnLine( const float2& a, const float2& b );
	static float3	getPointOnLine( const float3& a, const float3& b );

	/** Per component x, y (, z), one draw each: a + u*(b - a). */
	static float2	getPointInBox( const float2& a, const float2& b );
	static float3	getPointInBox( const float3& a, const float3& b );

	/** (x, y) from getPointOnDisk(inner, outer), then z = u3*h. Three draws. */
	static float3	getPointInCylinder( float h, float inner, float outer );
	/** Point of the cylindrical shell around the axis from a to b. Three draws. */
	static float3	getPointInCylinder( const float3& a, const float3& b, float inner, float outer );

	/** corner + u1*e1 + u2*e2. Two draws. */
	static float2	getPointOnRectangle( const float2& corner, const float2& e1, const float2& e2 );
	static float3	getPointOnRectangle( const float3& corner, const float3& e1, const float3& e2 );

	/** a + u1*e1 + u2*e2 with (u1, u2) folded back when u1 + u2 >= 1; e1, e2 are edge vectors from a. Two draws. */
	static float2	getPointOnTriangle( const float2& a, const float2& e1, const float2& e2 );
	static float3	getPointOnTriangle( const float3& a, const float3& e1, const float3& e2 );
};

} // math

#endif // MATH_RANDOMUTIL_H

#ifndef MATH_QUATERNION_H
#define MATH_QUATERNION_H

#include <math/float3.h>

namespace math
{

class float3x3;

/**
 * Quaternion stored x, y, z, w: (x, y, z) is the vector part, w the scalar part.
 * A unit quaternion (axis*sin(a/2), cos(a/2)) is the counter-clockwise rotation by a
 * about the axis; q and -q are the same rotation.
 */
class quaternion
{
public:
	float x;
	float y;
	float z;
	float w;

	/** Identity rotation (0, 0, 0, 1). */
	quaternion()												: x(0.f), y(0.f), z(0.f), w(1.f) {}
	quaternion( float x0, float y0, float z0, float w0 )		: x(x0), y(y0), z(z0), w(w0) {}

	/**
	 * Built from the half angle -angle/2: w = cos(-angle/2), v = axis*sin(-angle/2).
	 * The axis is not normalised. For a unit axis this is the rotation by -angle,
	 * the opposite sense of the float3x3 axis-angle constructor.
	 */
	quaternion( const float3& axis, float angle );

	/** The rotation of a rotation matrix. */
	explicit quaternion( const float3x3& rot );

	float&			operator[]( int i )							{return (&x)[i];}
	const float&	operator[]( int i ) const					{return (&x)[i];}

	/** Hamilton product this*b. */
	quaternion		operator*( const quaternion& b ) const;

	/** Component-wise scaling and sums. */
	quaternion		operator*( float s ) const					{return quaternion(x*s, y*s, z*s, w*s);}
	quaternion		operator+( const quaternion& o ) const		{return quaternion(x+o.x, y+o.y, z+o.z, w+o.w);}
	quaternion		operator-( const quaternion& o ) const		{return quaternion(x-o.x, y-o.y, z-o.z, w-o.w);}
	quaternion		operator-() const							{return quaternion(-x, -y, -z, -w);}

	bool			operator==( const quaternion& o ) const		{return x == o.x && y == o.y && z == o.z && w == o.w;}
	bool			operator!=( const quaternion& o ) const		{return !(*this == o);}

	/** x*x + y*y + z*z + w*w. */
	float			norm() const								{return x*x + y*y + z*z + w*w;}
	/** Square root of norm(). */
	float			length() const								{return std::sqrt(norm());}

	/** Vector part. */
	float3			vector() const								{return float3(x, y, z);}

	/** Each component times 1/|q| (the zero quaternion gives NaNs). */
	quaternion		normalize() const;

	/** (-x, -y, -z, w). */
	quaternion		conjugate() const;

	/** (-x, -y, -z, w) / |q|. */
	quaternion		inverse() const;

	/** Exponent of the vector part (the scalar part is ignored). */
	quaternion		exp() const;

	/** Logarithm of a unit quaternion; (x, y, z, 0) unless -1 < w < 1. */
	quaternion		log() const;

	/** Power t, taking |vector part| as the angle. */
	quaternion		pow( float t ) const;

	/** Spherical interpolation from this (t=0) to q (t=1); no shortest-path correction. */
	quaternion		slerp( float t, const quaternion& q ) const;

	/** Spline interpolation from this to q with the inner control quaternions a and b. */
	quaternion		squad( float t, const quaternion& a, const quaternion& b, const quaternion& q ) const;

	/** True when every component lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

inline quaternion	operator*( float s, const quaternion& q )	{return q * s;}

} // math

#endif // MATH_QUATERNION_H

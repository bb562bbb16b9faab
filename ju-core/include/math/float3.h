#ifndef MATH_FLOAT3_H
#define MATH_FLOAT3_H

#include <math/float2.h>
#include <cmath>

namespace math
{

/**
 * Three-component single-precision vector (x, y, z), laid out as three consecutive floats.
 */
class float3
{
public:
	float x;
	float y;
	float z;

	/** Zero vector. */
	float3()											: x(0.f), y(0.f), z(0.f) {}
	float3( float x0, float y0, float z0 )				: x(x0), y(y0), z(z0) {}
	float3( const float2& v, float z0 )					: x(v.x), y(v.y), z(z0) {}

	float&			operator[]( int i )					{return (&x)[i];}
	const float&	operator[]( int i ) const			{return (&x)[i];}

	/** The first two components viewed as a float2 (this vector's own storage). */
	const float2&	xy() const							{return *reinterpret_cast<const float2*>(&x);}
	float2&			xy()								{return *reinterpret_cast<float2*>(&x);}

	float3&			operator+=( const float3& o )		{x += o.x; y += o.y; z += o.z; return *this;}
	float3&			operator-=( const float3& o )		{x -= o.x; y -= o.y; z -= o.z; return *this;}
	float3&			operator*=( float s )				{x *= s; y *= s; z *= s; return *this;}
	float3&			operator/=( float s )				{x /= s; y /= s; z /= s; return *this;}

	float3			operator+( const float3& o ) const	{return float3(x+o.x, y+o.y, z+o.z);}
	float3			operator-( const float3& o ) const	{return float3(x-o.x, y-o.y, z-o.z);}
	float3			operator-() const					{return float3(-x, -y, -z);}
	float3			operator*( float s ) const			{return float3(x*s, y*s, z*s);}
	float3			operator/( float s ) const			{return float3(x/s, y/s, z/s);}

	bool			operator==( const float3& o ) const	{return x == o.x && y == o.y && z == o.z;}
	bool			operator!=( const float3& o ) const	{return !(*this == o);}

	/** Square root of the dot product with itself. */
	float			length() const						{return std::sqrt(x*x + y*y + z*z);}

	/**
	 * This vector turned about the axis by the angle (radians, counter-clockwise
	 * seen from the tip of the axis). The axis is normalised first.
	 */
	float3			rotate( const float3& axis, float angle ) const;

	/** True when every component lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

inline float3	operator*( float s, const float3& v )		{return float3(s*v.x, s*v.y, s*v.z);}
inline float	dot( const float3& a, const float3& b )		{return a.x*b.x + a.y*b.y + a.z*b.z;}
inline float	length( const float3& v )					{return v.length();}

/** Cross product a x b. */
inline float3	cross( const float3& a, const float3& b )
{
	return float3( a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x );
}

/** Unit vector in the direction of v, or the zero vector when |v| is below the smallest normal float. */
float3			normalize0( const float3& v );

} // math

#endif // MATH_FLOAT3_H

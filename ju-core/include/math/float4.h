#ifndef MATH_FLOAT4_H
#define MATH_FLOAT4_H

#include <math/float3.h>
#include <cmath>

namespace math
{

/**
 * Four-component single-precision vector (x, y, z, w), laid out as four consecutive floats.
 * Used as a homogeneous point, a colour, or a plane: (x, y, z) is the plane normal
 * and w the plane constant, a point p lies on the plane when dot(normal, p) + w = 0.
 */
class float4
{
public:
	float x;
	float y;
	float z;
	float w;

	/** Zero vector. */
	float4()													: x(0.f), y(0.f), z(0.f), w(0.f) {}
	float4( float x0, float y0, float z0, float w0 )			: x(x0), y(y0), z(z0), w(w0) {}
	float4( const float3& v, float w0 )							: x(v.x), y(v.y), z(v.z), w(w0) {}
	float4( const float2& v, float z0, float w0 )				: x(v.x), y(v.y), z(z0), w(w0) {}

	float&			operator[]( int i )							{return (&x)[i];}
	const float&	operator[]( int i ) const					{return (&x)[i];}

	/** The first three components viewed as a float3 (this vector's own storage). */
	const float3&	xyz() const									{return *reinterpret_cast<const float3*>(&x);}
	float3&			xyz()										{return *reinterpret_cast<float3*>(&x);}
	/** The first two components viewed as a float2 (this vector's own storage). */
	const float2&	xy() const									{return *reinterpret_cast<const float2*>(&x);}
	float2&			xy()										{return *reinterpret_cast<float2*>(&x);}

	/** Plane through point with the given (not normalised) normal: (normal, -dot(normal, point)). */
	void			setPlane( const float3& normal, const float3& point );

	float4&			operator+=( const float4& o )				{x += o.x; y += o.y; z += o.z; w += o.w; return *this;}
	float4&			operator-=( const float4& o )				{x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this;}
	float4&			operator*=( float s )						{x *= s; y *= s; z *= s; w *= s; return *this;}
	float4&			operator/=( float s )						{x /= s; y /= s; z /= s; w /= s; return *this;}

	float4			operator+( const float4& o ) const			{return float4(x+o.x, y+o.y, z+o.z, w+o.w);}
	float4			operator-( const float4& o ) const			{return float4(x-o.x, y-o.y, z-o.z, w-o.w);}
	float4			operator-() const							{return float4(-x, -y, -z, -w);}
	float4			operator*( float s ) const					{return float4(x*s, y*s, z*s, w*s);}
	float4			operator/( float s ) const					{return float4(x/s, y/s, z/s, w/s);}

	bool			operator==( const float4& o ) const			{return x == o.x && y == o.y && z == o.z && w == o.w;}
	bool			operator!=( const float4& o ) const			{return !(*this == o);}

	/** Square root of the dot product with itself. */
	float			length() const								{return std::sqrt(x*x + y*y + z*z + w*w);}

	/** True when every component lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

inline float4	operator*( float s, const float4& v )		{return float4(s*v.x, s*v.y, s*v.z, s*v.w);}
inline float	dot( const float4& a, const float4& b )		{return a.x*b.x + a.y*b.y + a.z*b.z + a.w*b.w;}
inline float	length( const float4& v )					{return v.length();}

/** Unit vector in the direction of v, or the zero vector when |v| is below the smallest normal float. */
float4			normalize0( const float4& v );

} // math

#endif // MATH_FLOAT4_H

#ifndef MATH_FLOAT2_H
#define MATH_FLOAT2_H

#include <cmath>

namespace math
{

/**
 * Two-component single-precision vector (x, y), laid out as two consecutive floats.
 */
class float2
{
public:
	float x;
	float y;

	/** Zero vector. */
	float2()											: x(0.f), y(0.f) {}
	float2( float x0, float y0 )						: x(x0), y(y0) {}

	float&			operator[]( int i )					{return (&x)[i];}
	const float&	operator[]( int i ) const			{return (&x)[i];}

	float2&			operator+=( const float2& o )		{x += o.x; y += o.y; return *this;}
	float2&			operator-=( const float2& o )		{x -= o.x; y -= o.y; return *this;}
	float2&			operator*=( float s )				{x *= s; y *= s; return *this;}
	float2&			operator/=( float s )				{x /= s; y /= s; return *this;}

	float2			operator+( const float2& o ) const	{return float2(x+o.x, y+o.y);}
	float2			operator-( const float2& o ) const	{return float2(x-o.x, y-o.y);}
	float2			operator-() const					{return float2(-x, -y);}
	float2			operator*( float s ) const			{return float2(x*s, y*s);}
	float2			operator/( float s ) const			{return float2(x/s, y/s);}

	bool			operator==( const float2& o ) const	{return x == o.x && y == o.y;}
	bool			operator!=( const float2& o ) const	{return !(*this == o);}

	/** Square root of the dot product with itself. */
	float			length() const						{return std::sqrt(x*x + y*y);}

	/** True when every component lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

inline float2	operator*( float s, const float2& v )		{return float2(s*v.x, s*v.y);}
inline float	dot( const float2& a, const float2& b )		{return a.x*b.x + a.y*b.y;}
inline float	length( const float2& v )					{return v.length();}

/** Unit vector in the direction of v, or the zero vector when |v| is below the smallest normal float. */
float2			normalize0( const float2& v );

} // math

#endif // MATH_FLOAT2_H

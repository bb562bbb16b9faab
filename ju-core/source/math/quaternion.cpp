/*
 * Converts between quaternions and rotation matrices, and provides products, exponentials and
 * interpolation, with x, y, z as the vector part and w as the scalar. Interpolation builds on
 * slerp, which squad calls three times. Most formulas assume unit length and do not enforce it, so
 * callers normalise first where rounding has built up.
 */
#include <math/quaternion.h>
#include <math/float3x3.h>
#include "finiteFloats.h"

namespace math
{

// The axis is not normalised here; it must have unit length for the result to have it.
quaternion::quaternion( const float3& axis, float angle )
{
	const float h = angle * -0.5f;
	w = std::cos( h );
	const float s = std::sin( h );
	x = axis.x * s;
	y = axis.y * s;
	z = axis.z * s;
}

quaternion::quaternion( const float3x3& rot )
{
	const float (&m)[3][3] = rot.m;
	const float tr = m[0][0] + m[1][1] + m[2][2];
	if ( tr > 0.f )
	{
		const float r = std::sqrt( tr + 1.f );
		w = r * 0.5f;
		const float s = 0.5f / r;
		x = (m[2][1] - m[1][2]) * s;
		y = (m[0][2] - m[2][0]) * s;
		z = (m[1][0] - m[0][1]) * s;
		return;
	}

	// With no positive trace w may be near zero, so the largest diagonal element picks the
	// component to divide by. A half turn about x, diagonal (1,-1,-1), gives r = 2, x = 1 and w =
	// 0. The cyclic order of j and k keeps the sign of w right.
	int i = 0;
	if ( m[0][0] < m[1][1] )
		i = 1;
	if ( m[2][2] > m[i][i] )
		i = 2;
	const int j = (i + 1) % 3;
	const int k = (j + 1) % 3;
	const float r = std::sqrt( m[i][i] - m[j][j] - m[k][k] + 1.f );
	float q[3];
	q[i] = r * 0.5f;
	const float s = 0.5f / r;
	q[j] = (m[j][i] + m[i][j]) * s;
	q[k] = (m[k][i] + m[i][k]) * s;
	w = (m[k][j] - m[j][k]) * s;
	x = q[0];
	y = q[1];
	z = q[2];
}

quaternion quaternion::operator*( const quaternion& b ) const
{
	// vector part pw*r + rw*p + p x r, scalar part pw*rw - dot(p, r)
	const float3 p( x, y, z );
	const float3 r( b.x, b.y, b.z );
	const float3 v = r*w + p*b.w + cross( p, r );
	return quaternion( v.x, v.y, v.z, w*b.w - dot(p, r) );
}

quaternion quaternion::normalize() const
{
	const float k = 1.f / length();
	return quaternion( x*k, y*k, z*k, w*k );
}

quaternion quaternion::conjugate() const
{
	return quaternion( -x, -y, -z, w );
}

quaternion quaternion::inverse() const
{
	const float k = 1.f / length();
	return quaternion( -x*k, -y*k, -z*k, w*k );
}

quaternion quaternion::exp() const
{
	const float a = std::sqrt( x*x + y*y + z*z );
	quaternion o( x, y, z, std::cos(a) );
	// For a tiny vector part sin(a)/a tends to 1, so leaving x, y, z unscaled is accurate and
	// avoids dividing by zero.
	if ( a > NORMAL_MIN )
	{
		const float k = std::sin(a) / a;
		o.x = x*k;
		o.y = y*k;
		o.z = z*k;
	}
	return o;
}

// For a unit quaternion the vector part has length sin(theta), so theta / s rescales it to length
// theta.
quaternion quaternion::log() const
{
	quaternion o( x, y, z, 0.f );
	if ( w > -1.f && w < 1.f )
	{
		const float theta = std::acos( w );
		const float s = std::sin( theta );
		if ( s > NORMAL_MIN || s < -NORMAL_MIN )
		{
			const float k = theta / s;
			o.x = x*k;
			o.y = y*k;
			o.z = z*k;
		}
	}
	return o;
}

quaternion quaternion::pow( float t ) const
{
	const float a = std::sqrt( x*x + y*y + z*z );
	quaternion o( x, y, z, std::cos(t*a) );
	if ( a > NORMAL_MIN )
	{
		const float k = std::sin(t*a) / a;
		o.x = x*k;
		o.y = y*k;
		o.z = z*k;
	}
	return o;
}

quaternion quaternion::slerp( float t, const quaternion& q ) const
{
	float d = x*q.x + y*q.y + z*q.z + w*q.w;
	// Rounding can push the dot product of unit quaternions just past 1, where acos would return
	// NaN.
	if ( d < -1.f )
		d = -1.f;
	else if ( d > 1.f )
		d = 1.f;

	const float theta = std::acos( d );
	const float s = std::sin( theta );
	// Catches equal inputs, and opposite ones too, as the sine of a rounded pi can come out
	// slightly negative.
	if ( s < NORMAL_MIN )
		return *this;

	const float k = 1.f / s;
	const float a = std::sin( (1.f - t) * theta ) * k;
	const float b = k * std::sin( t * theta );
	return quaternion( x*a + q.x*b, y*a + q.y*b, z*a + q.z*b, w*a + q.w*b );
}

quaternion quaternion::squad( float t, const quaternion& a, const quaternion& b, const quaternion& q ) const
{
	const quaternion p = slerp( t, q );
	const quaternion r = a.slerp( t, b );
	// The weight is 0 at both ends, so the curve starts at this and ends at q; a and b pull it
	// most at t = 0.5, where the weight is 0.5.
	return p.slerp( (t + t) * (1.f - t), r );
}

bool quaternion::finite() const
{
	return finiteFloats( &x, 4 );
}

float3x3::float3x3( const quaternion& q )
{
	// For a unit q this is 2, which gives the same matrix terms as the axis-angle constructor of
	// float3x3.
	const float s = 2.f / q.norm();
	const float x = q.x, y = q.y, z = q.z, w = q.w;
	m[0][0] = 1.f - s*(y*y + z*z);
	m[0][1] = s*(x*y - w*z);
	m[0][2] = s*(x*z + w*y);
	m[1][0] = s*(x*y + w*z);
	m[1][1] = 1.f - s*(x*x + z*z);
	m[1][2] = s*(y*z - w*x);
	m[2][0] = s*(x*z - w*y);
	m[2][1] = s*(y*z + w*x);
	m[2][2] = 1.f - s*(x*x + y*y);
}

} // math

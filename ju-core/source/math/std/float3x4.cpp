/*
 * Affine transforms kept as three rows of four floats: columns 0 to 2 carry rotation and scale,
 * column 3 the translation, and a fourth row 0 0 0 1 is implied. Points are column vectors, so a*b
 * applies b first. setRotation writes just the 3x3 part, so the constructors that take a rotation
 * pair it with setTranslation to fill all twelve values.
 */
#include <math/float3x4.h>
#include <math/float4x4.h>
#include <math/quaternion.h>
#include "../finiteFloats.h"

namespace math
{

float3x4::float3x4()
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = 0.f;
}

float3x4::float3x4( float d )
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = (r == c ? d : 0.f);
}

float3x4::float3x4( float m00, float m01, float m02, float m03,
	float m10, float m11, float m12, float m13,
	float m20, float m21, float m22, float m23 )
{
	m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
	m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
	m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
}

float3x4::float3x4( const float3x3& rot, const float3& t )
{
	setRotation( rot );
	setTranslation( t );
}

float3x4::float3x4( const float3x3& rot, const float3& t, const float3& s )
{
	// Scaling column c by s[c] makes the scale act before the rotation; s = (2,1,1) doubles column
	// 0.
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = rot.m[r][c] * s[c];
	setTranslation( t );
}

float3x4::float3x4( const quaternion& q, const float3& t )
{
	setRotation( q );
	setTranslation( t );
}

float3x4::float3x4( const quaternion& q, const float3& t, const float3& s )
{
	setRotation( q );
	for ( int r = 0 ; r < 3 ; ++r )
	{
		m[r][0] *= s.x;
		m[r][1] *= s.y;
		m[r][2] *= s.z;
	}
	setTranslation( t );
}

float3x4::float3x4( const float4x4& o )
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = o.m[r][c];
}

float3x4 float3x4::operator*( const float3x4& b ) const
{
	float3x4 o;
	for ( int r = 0 ; r < 3 ; ++r )
	{
		for ( int c = 0 ; c < 3 ; ++c )
			o.m[r][c] = m[r][0]*b.m[0][c] + m[r][1]*b.m[1][c] + m[r][2]*b.m[2][c];
		// The implied 1 in b's fourth row brings in this transform's own translation, after b's
		// has been rotated.
		o.m[r][3] = m[r][0]*b.m[0][3] + m[r][1]*b.m[1][3] + m[r][2]*b.m[2][3] + m[r][3];
	}
	return o;
}

void float3x4::setRotation( const float3x3& rot )
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = rot.m[r][c];
}

void float3x4::setRotation( const float3& axis, float angle )
{
	setRotation( float3x3(axis, angle) );
}

void float3x4::setRotation( const quaternion& q )
{
	setRotation( float3x3(q) );
}

float3x3 float3x4::rotation() const
{
	return float3x3( m[0][0], m[0][1], m[0][2],
		m[1][0], m[1][1], m[1][2],
		m[2][0], m[2][1], m[2][2] );
}

// Column lengths are never negative, so the sign of a mirroring scale is lost.
float3 float3x4::scale() const
{
	return float3( getColumn(0).length(), getColumn(1).length(), getColumn(2).length() );
}

void float3x4::setInverseOrthonormalTransform( const float3x3& rot, const float3& t )
{
	// The transpose equals the inverse only for an orthonormal rot, so scale must not be in it.
	const float3x3 rt = rot.transpose();
	setRotation( rt );
	setTranslation( -rt.rotate(t) );
}

// Mirrors at the plane n.p + w = 0, where n must have unit length. Plane (0,1,0,-3) gives m[1][1]
// = -1 and a y translation of 6, so y = 5 lands on 1.
void float3x4::setReflection( const float4& plane )
{
	const float3 n( plane.x, plane.y, plane.z );
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = (r == c ? 1.f : 0.f) - 2.f*n[r]*n[c];
	setTranslation( n * (-2.f * plane.w) );
}

float float3x4::determinant3() const
{
	return rotation().determinant();
}

float3x4 float3x4::inverse() const
{
	const float3x3 ri = rotation().inverse();
	return float3x4( ri, -ri.rotate(translation()) );
}

bool float3x4::operator==( const float3x4& o ) const
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			if ( m[r][c] != o.m[r][c] )
				return false;
	return true;
}

bool float3x4::finite() const
{
	return finiteFloats( &m[0][0], 12 );
}

} // math

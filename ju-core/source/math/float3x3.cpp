/*
 * Builds and combines 3x3 matrices indexed as m[row][column], with basis vectors held in columns.
 * Rotations come from an axis and angle, while bases come from cleaning up existing columns or
 * from a single z direction. The operations that return a matrix leave the source unchanged, but
 * generateOrthonormalBasisFromZ overwrites the matrix it is called on.
 */
#include <math/float3x3.h>
#include "finiteFloats.h"

namespace math
{

float3x3::float3x3()
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = 0.f;
}

float3x3::float3x3( float d )
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = (r == c ? d : 0.f);
}

float3x3::float3x3( float m00, float m01, float m02,
	float m10, float m11, float m12,
	float m20, float m21, float m22 )
{
	m[0][0] = m00; m[0][1] = m01; m[0][2] = m02;
	m[1][0] = m10; m[1][1] = m11; m[1][2] = m12;
	m[2][0] = m20; m[2][1] = m21; m[2][2] = m22;
}

// Goes through the half-angle quaternion (qx, qy, qz, c). The axis may have any nonzero length,
// since k normalises it. A quarter turn about z gives m[1][0] = 1 and m[0][1] = -1, taking x to y
// for column vectors.
float3x3::float3x3( const float3& axis, float angle )
{
	const float h = angle * 0.5f;
	const float s = std::sin( h );
	const float c = std::cos( h );
	const float k = 1.f / axis.length();
	const float qx = axis.x * k * s;
	const float qy = axis.y * k * s;
	const float qz = axis.z * k * s;

	m[0][0] = 1.f - 2.f*(qy*qy + qz*qz);
	m[0][1] = 2.f*(qx*qy - c*qz);
	m[0][2] = 2.f*(qx*qz + c*qy);
	m[1][0] = 2.f*(qx*qy + c*qz);
	m[1][1] = 1.f - 2.f*(qx*qx + qz*qz);
	m[1][2] = 2.f*(qy*qz - c*qx);
	m[2][0] = 2.f*(qx*qz - c*qy);
	m[2][1] = 2.f*(qy*qz + c*qx);
	m[2][2] = 1.f - 2.f*(qx*qx + qy*qy);
}

float3x3 float3x3::operator*( const float3x3& b ) const
{
	float3x3 o;
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			o.m[r][c] = m[r][0]*b.m[0][c] + m[r][1]*b.m[1][c] + m[r][2]*b.m[2][c];
	return o;
}

float float3x3::determinant() const
{
	return m[0][0]*m[1][1]*m[2][2] + m[0][1]*m[1][2]*m[2][0] + m[0][2]*m[1][0]*m[2][1]
		- m[0][2]*m[1][1]*m[2][0] - m[0][1]*m[1][0]*m[2][2] - m[0][0]*m[1][2]*m[2][1];
}

float3x3 float3x3::transpose() const
{
	float3x3 o;
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			o.m[c][r] = m[r][c];
	return o;
}

// Transposed cofactors divided by the determinant, which must be nonzero because it is not checked
// here.
float3x3 float3x3::inverse() const
{
	const float k = 1.f / determinant();
	float3x3 o;
	o.m[0][0] = (m[1][1]*m[2][2] - m[1][2]*m[2][1]) * k;
	o.m[0][1] = (m[0][2]*m[2][1] - m[0][1]*m[2][2]) * k;
	o.m[0][2] = (m[0][1]*m[1][2] - m[0][2]*m[1][1]) * k;
	o.m[1][0] = (m[1][2]*m[2][0] - m[1][0]*m[2][2]) * k;
	o.m[1][1] = (m[0][0]*m[2][2] - m[0][2]*m[2][0]) * k;
	o.m[1][2] = (m[0][2]*m[1][0] - m[0][0]*m[1][2]) * k;
	o.m[2][0] = (m[1][0]*m[2][1] - m[1][1]*m[2][0]) * k;
	o.m[2][1] = (m[0][1]*m[2][0] - m[0][0]*m[2][1]) * k;
	o.m[2][2] = (m[0][0]*m[1][1] - m[0][1]*m[1][0]) * k;
	return o;
}

// Gram-Schmidt in column order: column 0 keeps its direction, and the later ones lose their parts
// along the earlier ones. Columns must be linearly independent, or a length of zero is divided by.
// A mirrored basis stays mirrored.
float3x3 float3x3::orthonormalize() const
{
	const float3 c0 = getColumn(0);
	const float3 c1 = getColumn(1);
	const float3 c2 = getColumn(2);

	const float3 u0 = c0 * (1.f / c0.length());
	float3 u1 = c1 - u0 * dot(c1, u0);
	u1 = u1 * (1.f / u1.length());
	float3 u2 = c2 - u0 * dot(c2, u0) - u1 * dot(c2, u1);
	u2 = u2 * (1.f / u2.length());

	float3x3 o;
	o.setColumn( 0, u0 );
	o.setColumn( 1, u1 );
	o.setColumn( 2, u2 );
	return o;
}

// Column 2 receives z as given when a candidate works at once, so the basis is orthonormal only
// for a unit z; column 1 takes on the length of z too.
void float3x3::generateOrthonormalBasisFromZ( const float3& z, const float3& hint )
{
	// A z with no usable candidate is replaced once by its normalised direction;
	// a z that is not finite or cannot be normalised leaves the identity.
	float3 zz = z;
	for ( int attempt = 0 ; attempt < 2 && zz.finite() ; ++attempt )
	{
		const float3 candidates[4] = { hint, float3(1,0,0), float3(0,0,1), float3(0,1,0) };
		for ( int i = 0 ; i < 4 ; ++i )
		{
			const float3 x = cross( candidates[i], zz );
			const float len2 = dot( x, x );
			// Rejects candidates nearly parallel to zz, and overflowed or NaN products. With z =
			// (0,1,0) and the same hint the cross product is zero, so (1,0,0) is tried next and
			// gives column 0 = (0,0,1).
			if ( len2 >= 1e-10f && len2 <= FINITE_MAX )
			{
				const float3 c0 = x / std::sqrt(len2);
				setColumn( 0, c0 );
				setColumn( 1, cross(zz, c0) );
				setColumn( 2, zz );
				return;
			}
		}
		// dividing by the largest component first keeps tiny directions exact
		const float ax = std::fabs(z.x), ay = std::fabs(z.y), az = std::fabs(z.z);
		const float big = (ax > ay ? (ax > az ? ax : az) : (ay > az ? ay : az));
		// A zero z ends here, before the division by big.
		if ( !(big > 0.f) )
			break;
		zz = normalize0( z / big );
	}
	*this = float3x3( 1.f );
}

void float3x3::generateOrthonormalBasisFromZ( const float3& z )
{
	generateOrthonormalBasisFromZ( z, float3(0,1,0) );
}

// Exact comparison without tolerance; a matrix holding NaN differs even from itself.
bool float3x3::operator==( const float3x3& o ) const
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			if ( m[r][c] != o.m[r][c] )
				return false;
	return true;
}

bool float3x3::finite() const
{
	return finiteFloats( &m[0][0], 9 );
}

} // math

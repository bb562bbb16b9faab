/*
 * General 4x4 transforms on column vectors, with the translation in column 3 and the homogeneous w
 * produced by row 3. Affine input gets the row 0 0 0 1, while the projection setters fill the
 * whole matrix and rely on a later divide by w. determinant() and inverse() share one cofactor
 * routine built from 2x2 minors.
 */
#include <math/float4x4.h>
#include "../finiteFloats.h"

namespace math
{

float4x4::float4x4()
{
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = 0.f;
}

float4x4::float4x4( float d )
{
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = (r == c ? d : 0.f);
}

float4x4::float4x4( float m00, float m01, float m02, float m03,
	float m10, float m11, float m12, float m13,
	float m20, float m21, float m22, float m23,
	float m30, float m31, float m32, float m33 )
{
	m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
	m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
	m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
	m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
}

float4x4::float4x4( const float3x4& o )
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = o.m[r][c];
	m[3][0] = 0.f; m[3][1] = 0.f; m[3][2] = 0.f; m[3][3] = 1.f;
}

float4x4::float4x4( const float3x3& rot, const float3& t )
{
	setRotation( rot );
	setTranslation( t );
	m[3][0] = 0.f; m[3][1] = 0.f; m[3][2] = 0.f; m[3][3] = 1.f;
}

// Leaves column 3 and row 3 as they were, so on a zeroed matrix m[3][3] must still be set.
void float4x4::setRotation( const float3x3& rot )
{
	for ( int r = 0 ; r < 3 ; ++r )
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = rot.m[r][c];
}

void float4x4::setRotation( const float3& axis, float angle )
{
	setRotation( float3x3(axis, angle) );
}

float3x3 float4x4::rotation() const
{
	return float3x3( m[0][0], m[0][1], m[0][2],
		m[1][0], m[1][1], m[1][2],
		m[2][0], m[2][1], m[2][2] );
}

float4x4 float4x4::operator*( const float4x4& b ) const
{
	float4x4 o;
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			o.m[r][c] = m[r][0]*b.m[0][c] + m[r][1]*b.m[1][c] + m[r][2]*b.m[2][c] + m[r][3]*b.m[3][c];
	return o;
}

float4x4 float4x4::operator*( const float3x4& b ) const
{
	float4x4 o;
	for ( int r = 0 ; r < 4 ; ++r )
	{
		for ( int c = 0 ; c < 3 ; ++c )
			o.m[r][c] = m[r][0]*b.m[0][c] + m[r][1]*b.m[1][c] + m[r][2]*b.m[2][c];
		// b's implied last row 0 0 0 1 means m[r][3] adds to this column alone, with weight 1.
		o.m[r][3] = m[r][0]*b.m[0][3] + m[r][1]*b.m[1][3] + m[r][2]*b.m[2][3] + m[r][3];
	}
	return o;
}

float4x4 float4x4::transpose() const
{
	float4x4 o;
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			o.m[c][r] = m[r][c];
	return o;
}

namespace
{
	// The six 2x2 minors of rows 2 and 3 (columns a, b) used by the cofactors of rows 0 and 1,
	// and those of rows 0 and 1 used by the cofactors of rows 2 and 3.
	struct Minors
	{
		// Column pairs in the order 01, 02, 03, 12, 13, 23; the cofactor formulas index by this
		// order.
		float s[6];
		Minors( const float (&m)[4][4], int ra, int rb )
		{
			s[0] = m[ra][0]*m[rb][1] - m[ra][1]*m[rb][0];
			s[1] = m[ra][0]*m[rb][2] - m[ra][2]*m[rb][0];
			s[2] = m[ra][0]*m[rb][3] - m[ra][3]*m[rb][0];
			s[3] = m[ra][1]*m[rb][2] - m[ra][2]*m[rb][1];
			s[4] = m[ra][1]*m[rb][3] - m[ra][3]*m[rb][1];
			s[5] = m[ra][2]*m[rb][3] - m[ra][3]*m[rb][2];
		}
	};

	// Cofactor matrix of m (cof[r][c] = (-1)^(r+c) times the minor of (r, c)).
	void cofactors( const float (&m)[4][4], float (&cof)[4][4] )
	{
		const Minors lo( m, 2, 3 );
		const Minors hi( m, 0, 1 );
		const float* c = lo.s;
		// rows 0 and 1: 3x3 minors expanded along the row above rows 2 and 3
		for ( int r = 0 ; r < 2 ; ++r )
		{
			// The other row of the upper pair: 1 for r = 0 and 0 for r = 1. Leaving out column 0,
			// a[1] pairs with c[5], the minor of columns 2 and 3.
			const float* a = m[1 - r];
			const float sign = (r == 0 ? 1.f : -1.f);
			cof[r][0] =  sign * (a[1]*c[5] - a[2]*c[4] + a[3]*c[3]);
			cof[r][1] = -sign * (a[0]*c[5] - a[2]*c[2] + a[3]*c[1]);
			cof[r][2] =  sign * (a[0]*c[4] - a[1]*c[2] + a[3]*c[0]);
			cof[r][3] = -sign * (a[0]*c[3] - a[1]*c[1] + a[2]*c[0]);
		}
		const float* d = hi.s;
		for ( int r = 2 ; r < 4 ; ++r )
		{
			// Row 3 for r = 2 and row 2 for r = 3. Here the expansion runs along the last row of
			// the 3x3 minor, whose signs + - + match those of the first row, so the formulas keep
			// the same form.
			const float* a = m[5 - r];
			const float sign = (r == 2 ? 1.f : -1.f);
			cof[r][0] =  sign * (a[1]*d[5] - a[2]*d[4] + a[3]*d[3]);
			cof[r][1] = -sign * (a[0]*d[5] - a[2]*d[2] + a[3]*d[1]);
			cof[r][2] =  sign * (a[0]*d[4] - a[1]*d[2] + a[3]*d[0]);
			cof[r][3] = -sign * (a[0]*d[3] - a[1]*d[1] + a[2]*d[0]);
		}
	}
}

float float4x4::determinant() const
{
	float cof[4][4];
	cofactors( m, cof );
	// Expansion along row 0, so only the first row of cofactors counts.
	return m[0][0]*cof[0][0] + m[0][1]*cof[0][1] + m[0][2]*cof[0][2] + m[0][3]*cof[0][3];
}

float4x4 float4x4::inverse() const
{
	float cof[4][4];
	cofactors( m, cof );
	// Same expansion as determinant(), repeated here so that the cofactors are computed once. A
	// zero result is not caught and makes k infinite, so the matrix must be invertible.
	const float det = m[0][0]*cof[0][0] + m[0][1]*cof[0][1] + m[0][2]*cof[0][2] + m[0][3]*cof[0][3];
	const float k = 1.f / det;
	float4x4 o;
	// The indices of cof are swapped because the inverse is the transposed cofactor matrix over
	// the determinant.
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			o.m[r][c] = cof[c][r] * k;
	return o;
}

void float4x4::setPerspectiveProjection( float fov, float front, float back, float aspect )
{
	*this = float4x4( 0.f );
	// fov is the full horizontal angle in radians.
	const float h = 1.f / std::tan( fov * 0.5f );
	m[0][0] = std::fabs( h );
	const float w = front + front;
	// w cancels out, leaving m[0][0] * aspect: a fov of 90 degrees with aspect 2 gives 1 and 2.
	// front must not be zero, or this becomes 0/0.
	m[1][1] = w / ((w / m[0][0]) / aspect);
	// After the divide by w, which is z here, depth runs from 0 at front to 1 at back. With front
	// 1 and back 5 the terms are 1.25 and -1.25, so z = 5 gives (6.25 - 1.25) / 5 = 1. front and
	// back must differ.
	m[2][2] = back / (back - front);
	m[2][3] = -m[2][2] * front;
	m[3][2] = 1.f;
	m[3][3] = 0.f;
}

void float4x4::setScreenTransform( float a, float b, float c, float d, float e, float f, float g )
{
	*this = float4x4( 0.f );
	m[0][0] = b * a;
	m[0][3] = f;
	m[1][1] = a * c;
	m[1][3] = g;
	// Maps depth 0 to d and depth 1 to e; 0.25 and 0.75 give 0.5*z + 0.25.
	m[2][2] = e - d;
	m[2][3] = d;
	m[3][3] = 1.f;
}

// Moves a point along its line through centre onto the plane through point. The normal need not
// have unit length, since its scale cancels in the divide by w. With centre (0,10,0), normal
// (0,1,0) and the origin as point, (2,5,0) becomes (20,0,0) with w = 5, hence (4,0,0).
void float4x4::setPointPlaneProjection( const float3& centre, const float3& normal, const float3& point )
{
	const float h = dot( normal, centre );
	const float f = dot( normal, point );
	for ( int r = 0 ; r < 3 ; ++r )
	{
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = (r == c ? h - f : 0.f) - centre[r]*normal[c];
		m[r][3] = centre[r] * f;
	}
	m[3][0] = -normal.x;
	m[3][1] = -normal.y;
	m[3][2] = -normal.z;
	// w is h - n.p, which is zero for points level with centre; those have no finite image.
	m[3][3] = h;
}

// Slides points along direction onto the plane; the length and sign of direction cancel in the
// divide by w. Direction (1,-1,0) onto y = 0 takes (0,3,0) to (3,0,0). A direction parallel to the
// plane makes o, and so w, zero.
void float4x4::setDirectPlaneProjection( const float3& direction, const float3& normal, const float3& point )
{
	const float o = dot( direction, normal );
	const float g = dot( normal, point );
	for ( int r = 0 ; r < 3 ; ++r )
	{
		for ( int c = 0 ; c < 3 ; ++c )
			m[r][c] = direction[r]*normal[c] - (r == c ? o : 0.f);
		m[r][3] = -direction[r] * g;
	}
	m[3][0] = 0.f;
	m[3][1] = 0.f;
	m[3][2] = 0.f;
	m[3][3] = -o;
}

namespace
{
	float sgn( float a )
	{
		if ( a > 0.f ) return 1.f;
		if ( a < 0.f ) return -1.f;
		return 0.f;
	}
}

void float4x4::setObliqueClippingPlanes( const float4& c )
{
	// These terms read the current matrix, so a projection must be set first, and they must be
	// computed before row 2 is overwritten below. A second call would start from the changed row.
	const float qx = (sgn(c.x) + m[0][2]) / m[0][0];
	const float qy = (sgn(c.y) + m[1][2]) / m[1][1];
	const float qw = (m[2][2] + 1.f) / m[2][3];
	const float s = 2.f / (qx*c.x + qy*c.y - c.z + qw*c.w);
	m[2][0] = c.x * s;
	m[2][1] = c.y * s;
	m[2][2] = c.z * s - 1.f;
	m[2][3] = c.w * s;
}

bool float4x4::operator==( const float4x4& o ) const
{
	// Exact comparison without tolerance; a NaN element makes a matrix unequal even to itself.
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			if ( m[r][c] != o.m[r][c] )
				return false;
	return true;
}

bool float4x4::finite() const
{
	return finiteFloats( &m[0][0], 16 );
}

} // math

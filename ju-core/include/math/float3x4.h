#ifndef MATH_FLOAT3X4_H
#define MATH_FLOAT3X4_H

#include <math/float3x3.h>
#include <math/float4.h>

namespace math
{

class float4x4;
class quaternion;

/**
 * Affine transform: 3 rows of 4 floats stored row-major, row 0 first. Columns 0 to 2
 * hold the linear part R (rotation, possibly scaled), column 3 the translation t;
 * the matrix stands for the 4x4 matrix with fourth row (0, 0, 0, 1), the map p -> R*p + t.
 */
class float3x4
{
public:
	/** Elements, m[row][column]. */
	float m[3][4];

	/** Zero matrix. */
	float3x4();

	/** d at (0,0), (1,1), (2,2), every other element 0: float3x4(1) is the identity. */
	explicit float3x4( float d );

	/** Elements given row by row. */
	float3x4( float m00, float m01, float m02, float m03,
		float m10, float m11, float m12, float m13,
		float m20, float m21, float m22, float m23 );

	/** Linear part rot, translation t. */
	float3x4( const float3x3& rot, const float3& t );

	/** Linear part rot*diag(s) (scale applied before rotation), translation t. */
	float3x4( const float3x3& rot, const float3& t, const float3& s );

	/** Rotation of q, translation t. */
	float3x4( const quaternion& q, const float3& t );

	/** Rotation of q with columns 0, 1, 2 multiplied by s.x, s.y, s.z, translation t. */
	float3x4( const quaternion& q, const float3& t, const float3& s );

	/** The first three rows of m. */
	explicit float3x4( const float4x4& m );

	/** Row r as a pointer to its four elements, so that M[r][c] is element (r, c). */
	float*			operator[]( int r )							{return m[r];}
	const float*	operator[]( int r ) const					{return m[r];}

	float&			operator()( int r, int c )					{return m[r][c];}
	const float&	operator()( int r, int c ) const			{return m[r][c];}

	float3			getColumn( int c ) const					{return float3(m[0][c], m[1][c], m[2][c]);}
	void			setColumn( int c, const float3& v )			{m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z;}
	float4			getRow( int r ) const						{return float4(m[r][0], m[r][1], m[r][2], m[r][3]);}
	void			setRow( int r, const float4& v )			{m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; m[r][3] = v.w;}

	/** Composition this*b (b applied first). */
	float3x4		operator*( const float3x4& b ) const;
	float3x4&		operator*=( const float3x4& b )				{*this = *this * b; return *this;}

	/** Rows 0 to 2 applied to (x, y, z, w); the result's w is v.w. */
	float4			operator*( const float4& v ) const			{return transform(v);}

	void			setTranslation( const float3& t )			{m[0][3] = t.x; m[1][3] = t.y; m[2][3] = t.z;}
	float3			translation() const							{return float3(m[0][3], m[1][3], m[2][3]);}

	/** Replaces the linear part; the translation is kept. */
	void			setRotation( const float3x3& rot );
	/** Linear part = the axis-angle rotation of float3x3; the translation is kept. */
	void			setRotation( const float3& axis, float angle );
	/** Linear part = the rotation matrix of q (scale 2/N(q)); the translation is kept. */
	void			setRotation( const quaternion& q );

	/** Copies the linear part to *out. */
	void			getRotation( float3x3* out ) const			{*out = rotation();}
	/** The linear part. */
	float3x3		rotation() const;

	/** Lengths of columns 0, 1 and 2 of the linear part. */
	float3			scale() const;

	/** R*p + t. */
	float3			transform( const float3& p ) const
	{
		return float3( m[0][0]*p.x + m[0][1]*p.y + m[0][2]*p.z + m[0][3],
			m[1][0]*p.x + m[1][1]*p.y + m[1][2]*p.z + m[1][3],
			m[2][0]*p.x + m[2][1]*p.y + m[2][2]*p.z + m[2][3] );
	}
	void			transform( const float3& p, float3* out ) const		{*out = transform(p);}

	/** Rows 0 to 2 applied to (x, y, z, w) (w scales the translation); the result's w is v.w. */
	float4			transform( const float4& v ) const
	{
		return float4( m[0][0]*v.x + m[0][1]*v.y + m[0][2]*v.z + m[0][3]*v.w,
			m[1][0]*v.x + m[1][1]*v.y + m[1][2]*v.z + m[1][3]*v.w,
			m[2][0]*v.x + m[2][1]*v.y + m[2][2]*v.z + m[2][3]*v.w,
			v.w );
	}
	void			transform( const float4& v, float4* out ) const		{*out = transform(v);}

	/** R*v. */
	float3			rotate( const float3& v ) const
	{
		return float3( m[0][0]*v.x + m[0][1]*v.y + m[0][2]*v.z,
			m[1][0]*v.x + m[1][1]*v.y + m[1][2]*v.z,
			m[2][0]*v.x + m[2][1]*v.y + m[2][2]*v.z );
	}
	void			rotate( const float3& v, float3* out ) const		{*out = rotate(v);}

	/** Inverse of the transform (rot, t) for an orthonormal rot: linear part rot^T, translation -(rot^T*t). */
	void			setInverseOrthonormalTransform( const float3x3& rot, const float3& t );

	/** Mirror across the plane n.p + d = 0 (n of unit length): linear part I - 2*n*n^T, translation -2*d*n. */
	void			setReflection( const float4& plane );

	/** Determinant of the linear part. */
	float			determinant3() const;

	/** Inverse transform (no singularity check). */
	float3x4		inverse() const;

	bool			operator==( const float3x4& o ) const;
	bool			operator!=( const float3x4& o ) const		{return !(*this == o);}

	/** True when every element lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

} // math

#endif // MATH_FLOAT3X4_H

#ifndef MATH_FLOAT3X3_H
#define MATH_FLOAT3X3_H

#include <math/float3.h>

namespace math
{

class quaternion;

/**
 * 3x3 single-precision matrix stored row-major (row 0 first), applied to column
 * vectors: (M*v)[r] = M[r][0]*v.x + M[r][1]*v.y + M[r][2]*v.z. The columns of a
 * rotation matrix are the images of the x, y and z axes.
 */
class float3x3
{
public:
	/** Elements, m[row][column]. */
	float m[3][3];

	/** Zero matrix. */
	float3x3();

	/** d on the diagonal, 0 elsewhere: float3x3(1) is the identity. */
	explicit float3x3( float d );

	/** Elements given row by row. */
	float3x3( float m00, float m01, float m02,
		float m10, float m11, float m12,
		float m20, float m21, float m22 );

	/**
	 * Rotation about the axis (normalised first) by the angle in radians,
	 * counter-clockwise seen from the tip of the axis. A zero axis gives NaN elements.
	 */
	float3x3( const float3& axis, float angle );

	/** Rotation of the quaternion q; a non-unit q gives the rotation of q/|q|. */
	explicit float3x3( const quaternion& q );

	/** Row r as a pointer to its three elements, so that M[r][c] is element (r, c). */
	float*			operator[]( int r )							{return m[r];}
	const float*	operator[]( int r ) const					{return m[r];}

	float&			operator()( int r, int c )					{return m[r][c];}
	const float&	operator()( int r, int c ) const			{return m[r][c];}

	/** Column c as a vector. */
	float3			getColumn( int c ) const					{return float3(m[0][c], m[1][c], m[2][c]);}
	void			setColumn( int c, const float3& v )			{m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z;}

	/** Row r as a vector. */
	float3			getRow( int r ) const						{return float3(m[r][0], m[r][1], m[r][2]);}
	void			setRow( int r, const float3& v )			{m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z;}

	/** Matrix product this*b. */
	float3x3		operator*( const float3x3& b ) const;

	/** Matrix times vector, M*v. */
	float3			operator*( const float3& v ) const			{return rotate(v);}

	float3x3&		operator*=( const float3x3& b )				{*this = *this * b; return *this;}

	/** M*v. */
	float3			rotate( const float3& v ) const
	{
		return float3( m[0][0]*v.x + m[0][1]*v.y + m[0][2]*v.z,
			m[1][0]*v.x + m[1][1]*v.y + m[1][2]*v.z,
			m[2][0]*v.x + m[2][1]*v.y + m[2][2]*v.z );
	}

	/** Writes M*v to *out (out may be &v). */
	void			rotate( const float3& v, float3* out ) const	{*out = rotate(v);}

	float			determinant() const;

	float3x3		transpose() const;

	/** Adjugate times 1/determinant(); a singular matrix gives infinities or NaNs. */
	float3x3		inverse() const;

	/** Classical Gram-Schmidt over the columns (no guard against zero columns). */
	float3x3		orthonormalize() const;

	/**
	 * Makes this matrix a right-handed orthonormal basis whose third column is z.
	 * Column 0 is the first of (hint, (1,0,0), (0,0,1), (0,1,0)) crossed with z whose
	 * squared length reaches 1e-10, normalised; column 1 = z x column 0.
	 * A z for which no candidate qualifies (zero, tiny or NaN) gets the basis of its
	 * normalised direction, or the identity when that is zero too.
	 */
	void			generateOrthonormalBasisFromZ( const float3& z, const float3& hint );

	/** As above with the hint (0, 1, 0). */
	void			generateOrthonormalBasisFromZ( const float3& z );

	bool			operator==( const float3x3& o ) const;
	bool			operator!=( const float3x3& o ) const		{return !(*this == o);}

	/** True when every element lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

} // math

#endif // MATH_FLOAT3X3_H

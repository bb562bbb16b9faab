#ifndef MATH_FLOAT4X4_H
#define MATH_FLOAT4X4_H

#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4.h>

namespace math
{

/**
 * 4x4 single-precision matrix stored row-major, row 0 first, applied to column vectors.
 * Column 3 of rows 0 to 2 is the translation, the upper-left 3x3 the linear part.
 */
class float4x4
{
public:
	/** Elements, m[row][column]. */
	float m[4][4];

	/** Zero matrix. */
	float4x4();

	/** d on the diagonal, 0 elsewhere: float4x4(1) is the identity. */
	explicit float4x4( float d );

	/** Elements given row by row. */
	float4x4( float m00, float m01, float m02, float m03,
		float m10, float m11, float m12, float m13,
		float m20, float m21, float m22, float m23,
		float m30, float m31, float m32, float m33 );

	/** The three rows of m with the fourth row (0, 0, 0, 1). */
	explicit float4x4( const float3x4& m );

	/** Upper-left rot, translation t, fourth row (0, 0, 0, 1). */
	float4x4( const float3x3& rot, const float3& t );

	/** Row r as a pointer to its four elements, so that M[r][c] is element (r, c). */
	float*			operator[]( int r )							{return m[r];}
	const float*	operator[]( int r ) const					{return m[r];}

	float&			operator()( int r, int c )					{return m[r][c];}
	const float&	operator()( int r, int c ) const			{return m[r][c];}

	float4			getColumn( int c ) const					{return float4(m[0][c], m[1][c], m[2][c], m[3][c]);}
	void			setColumn( int c, const float4& v )			{m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z; m[3][c] = v.w;}
	float4			getRow( int r ) const						{return float4(m[r][0], m[r][1], m[r][2], m[r][3]);}
	void			setRow( int r, const float4& v )			{m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; m[r][3] = v.w;}

	/** Replaces the upper-left 3x3 only. */
	void			setRotation( const float3x3& rot );
	/** Upper-left 3x3 = the axis-angle rotation of float3x3. */
	void			setRotation( const float3& axis, float angle );

	/** Replaces m[0][3], m[1][3], m[2][3] only. */
	void			setTranslation( const float3& t )			{m[0][3] = t.x; m[1][3] = t.y; m[2][3] = t.z;}

	/** The upper-left 3x3. */
	float3x3		rotation() const;
	/** (m[0][3], m[1][3], m[2][3]). */
	float3			translation() const							{return float3(m[0][3], m[1][3], m[2][3]);}

	/** this*b. */
	float4x4		operator*( const float4x4& b ) const;
	/** this*B, B being b with the fourth row (0, 0, 0, 1). */
	float4x4		operator*( const float3x4& b ) const;
	float4x4&		operator*=( const float4x4& b )				{*this = *this * b; return *this;}

	/** M*v with all four rows. */
	float4			operator*( const float4& v ) const			{return transform(v);}
	float4			transform( const float4& v ) const
	{
		return float4( m[0][0]*v.x + m[0][1]*v.y + m[0][2]*v.z + m[0][3]*v.w,
			m[1][0]*v.x + m[1][1]*v.y + m[1][2]*v.z + m[1][3]*v.w,
			m[2][0]*v.x + m[2][1]*v.y + m[2][2]*v.z + m[2][3]*v.w,
			m[3][0]*v.x + m[3][1]*v.y + m[3][2]*v.z + m[3][3]*v.w );
	}
	void			transform( const float4& v, float4* out ) const		{*out = transform(v);}

	/** Rows 0 to 2 applied to (p, 1): R*p + t, without division by the fourth row. */
	float3			transform( const float3& p ) const
	{
		return float3( m[0][0]*p.x + m[0][1]*p.y + m[0][2]*p.z + m[0][3],
			m[1][0]*p.x + m[1][1]*p.y + m[1][2]*p.z + m[1][3],
			m[2][0]*p.x + m[2][1]*p.y + m[2][2]*p.z + m[2][3] );
	}
	void			transform( const float3& p, float3* out ) const		{*out = transform(p);}

	/** Upper-left 3x3 times v. */
	float3			rotate( const float3& v ) const
	{
		return float3( m[0][0]*v.x + m[0][1]*v.y + m[0][2]*v.z,
			m[1][0]*v.x + m[1][1]*v.y + m[1][2]*v.z,
			m[2][0]*v.x + m[2][1]*v.y + m[2][2]*v.z );
	}
	void			rotate( const float3& v, float3* out ) const		{*out = rotate(v);}

	float4x4		transpose() const;

	/** Expansion along row 0. */
	float			determinant() const;

	/** Adjugate times 1/determinant() (no singularity check). */
	float4x4		inverse() const;

	/**
	 * Perspective projection looking down +z: fov is the full horizontal field of view
	 * (radians), front and back the clipping plane distances, aspect width/height.
	 * Depth z/w is 0 at the front plane and 1 at the back plane; w is the point's z.
	 */
	void			setPerspectiveProjection( float fov, float front, float back, float aspect );

	/**
	 * Screen transform: x scaled by a*b and moved by f, y scaled by a*c and moved by g,
	 * depth 0..1 mapped onto d..e.
	 */
	void			setScreenTransform( float a, float b, float c, float d, float e, float f, float g );

	/** Central projection through centre onto the plane through point with the given normal. */
	void			setPointPlaneProjection( const float3& centre, const float3& normal, const float3& point );

	/** Parallel projection along direction onto the plane through point with the given normal. */
	void			setDirectPlaneProjection( const float3& direction, const float3& normal, const float3& point );

	/** Replaces the near plane of a perspective projection by the (oblique) plane c. */
	void			setObliqueClippingPlanes( const float4& c );

	bool			operator==( const float4x4& o ) const;
	bool			operator!=( const float4x4& o ) const		{return !(*this == o);}

	/** True when every element lies within +-3.4028235e38 (NaN fails). */
	bool			finite() const;
};

} // math

#endif // MATH_FLOAT4X4_H

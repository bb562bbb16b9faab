#ifndef MATH_DOMAIN_H
#define MATH_DOMAIN_H

#include <math/float2.h>
#include <math/float3.h>
#include <stdint.h>

namespace math
{

/**
 * Sampling domain of a particle emitter property: one of 17 shape kinds with nine
 * float parameters. Samples draw from the C library's rand() through RandomUtil.
 */
class Domain
{
public:
	/** Domain kinds; the value is the position in the type-name table. */
	enum DomainType : int32_t
	{
		NONE,
		CONSTANT,
		RANGE,
		POINT,
		SPHERE,
		LINE,
		BOX,
		CYLINDER,
		DISK,
		RECTANGLE,
		TRIANGLE,
		POINT_2D,
		CIRCLE_2D,
		LINE_2D,
		BOX_2D,
		RECTANGLE_2D,
		TRIANGLE_2D,
		/** Number of domain types; also what toDomainType returns for an unknown name. */
		DOMAINTYPE_COUNT
	};

	/** Number of raw parameters. */
	enum { PARAMETER_COUNT = 9 };

	/** NONE with all parameters 0. */
	Domain();

	void		setConstant( float v );
	void		setRange( float begin, float end );
	void		setPoint( const float3& p );
	void		setSphere( const float3& centre, float inner, float outer );
	void		setLine( const float3& a, const float3& b );
	void		setBox( const float3& a, const float3& b );
	void		setCylinder( const float3& a, const float3& b, float inner, float outer );
	void		setDisk( const float3& centre, const float3& normal, float inner, float outer );
	void		setRectangle( const float3& corner, const float3& e1, const float3& e2 );
	/** Stores a, b - a and c - a. */
	void		setTriangle( const float3& a, const float3& b, const float3& c );
	void		setPoint2D( const float2& p );
	void		setCircle2D( const float2& centre, float inner, float outer );
	void		setLine2D( const float2& a, const float2& b );
	void		setBox2D( const float2& a, const float2& b );
	void		setRectangle2D( const float2& corner, const float2& e1, const float2& e2 );
	/** Stores a, b - a and c - a. */
	void		setTriangle2D( const float2& a, const float2& b, const float2& c );

	/** Sets the type only. A value outside NONE..TRIANGLE_2D throws lang::Exception. */
	void		setType( DomainType type );
	DomainType	type() const									{return m_type;}

	/** Raw parameter access, index 0 to 8; any other index throws lang::Exception. */
	void		setParameter( int index, float value );
	float		getParameter( int index ) const;

	/** Number of parameters the type uses; 0 for any value outside the table. */
	static int			getParameterCount( int type );

	/** The type whose name equals name exactly; DOMAINTYPE_COUNT (17) when none does (or name is null). */
	static DomainType	toDomainType( const char* name );

	/** Name of the type ("NONE", "CONSTANT", ...); a value outside the table throws lang::Exception. */
	static const char*	toString( int type );

	/** Name of this domain's type. */
	const char*	toString() const;

	/** A random 3D point of the domain. */
	float3		getRandomFloat3() const;
	/** A random 2D point of the domain (3D kinds give x and y of their 3D sample). */
	float2		getRandomFloat2() const;
	/** x of getRandomFloat2(). */
	float		getRandomFloat() const;

private:
	float		m_params[PARAMETER_COUNT];
	DomainType	m_type;

	float3		param3( int i ) const							{return float3(m_params[i], m_params[i+1], m_params[i+2]);}
	float2		param2( int i ) const							{return float2(m_params[i], m_params[i+1]);}
	void		setParam3( int i, const float3& v )				{m_params[i] = v.x; m_params[i+1] = v.y; m_params[i+2] = v.z;}
	void		setParam2( int i, const float2& v )				{m_params[i] = v.x; m_params[i+1] = v.y;}
	bool		getRandom2D( float2* out ) const;
};

} // math

#endif // MATH_DOMAIN_H

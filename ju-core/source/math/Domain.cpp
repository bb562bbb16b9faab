/*
 * Describes a region as a type tag plus a flat array of floats, and draws random points from it.
 * The shape setters write tag and slots together; setType and setParameter change them separately,
 * so a domain can also be filled slot by slot. The getRandom methods read the slots by the layout
 * the setters use, so the two must change together. Slots that a setter does not fill keep their
 * earlier values. Components a type does not supply come out as 0.
 */
#include <math/Domain.h>
#include <math/RandomUtil.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <string.h>

namespace math
{

namespace
{
	const char* const DOMAIN_TYPE_NAMES[Domain::DOMAINTYPE_COUNT] =
	{
		"NONE",
		"CONSTANT",
		"RANGE",
		"POINT",
		"SPHERE",
		"LINE",
		"BOX",
		"CYLINDER",
		"DISK",
		"RECTANGLE",
		"TRIANGLE",
		"POINT_2D",
		"CIRCLE_2D",
		"LINE_2D",
		"BOX_2D",
		"RECTANGLE_2D",
		"TRIANGLE_2D",
	};

	// Also indexed by DomainType. The counts match the slots the setters fill: CYLINDER has 8,
	// from two points of 3 floats plus inner and outer.
	const int DOMAIN_PARAMETER_COUNTS[Domain::DOMAINTYPE_COUNT] =
	{
		0, 1, 2, 3, 5, 6, 6, 8, 8, 9, 9, 2, 4, 4, 4, 6, 6
	};

	bool validType( int type )
	{
		return type >= 0 && type < Domain::DOMAINTYPE_COUNT;
	}

	void checkParameterIndex( int index )
	{
		if ( index < 0 || index >= Domain::PARAMETER_COUNT )
			lang::throwError( lang::Exception( lang::Format( "Domain parameter index {0} out of range 0..8", index ) ) );
	}
}

Domain::Domain() :
	m_type( NONE )
{
	for ( int i = 0 ; i < PARAMETER_COUNT ; ++i )
		m_params[i] = 0.f;
}

void Domain::setConstant( float v )
{
	m_type = CONSTANT;
	m_params[0] = v;
}

void Domain::setRange( float begin, float end )
{
	m_type = RANGE;
	m_params[0] = begin;
	m_params[1] = end;
}

void Domain::setPoint( const float3& p )
{
	m_type = POINT;
	setParam3( 0, p );
}

void Domain::setSphere( const float3& centre, float inner, float outer )
{
	m_type = SPHERE;
	setParam3( 0, centre );
	m_params[3] = inner;
	m_params[4] = outer;
}

void Domain::setLine( const float3& a, const float3& b )
{
	m_type = LINE;
	setParam3( 0, a );
	setParam3( 3, b );
}

void Domain::setBox( const float3& a, const float3& b )
{
	m_type = BOX;
	setParam3( 0, a );
	setParam3( 3, b );
}

void Domain::setCylinder( const float3& a, const float3& b, float inner, float outer )
{
	m_type = CYLINDER;
	setParam3( 0, a );
	setParam3( 3, b );
	m_params[6] = inner;
	m_params[7] = outer;
}

void Domain::setDisk( const float3& centre, const float3& normal, float inner, float outer )
{
	m_type = DISK;
	setParam3( 0, centre );
	setParam3( 3, normal );
	m_params[6] = inner;
	m_params[7] = outer;
}

void Domain::setRectangle( const float3& corner, const float3& e1, const float3& e2 )
{
	m_type = RECTANGLE;
	setParam3( 0, corner );
	setParam3( 3, e1 );
	setParam3( 6, e2 );
}

// Takes three corners but stores the first one and two edges, the form getPointOnTriangle is
// given. With a = (1,0,0) and b = (3,0,0), slots 3 to 5 hold (2,0,0), so reading them back does
// not return b.
void Domain::setTriangle( const float3& a, const float3& b, const float3& c )
{
	m_type = TRIANGLE;
	setParam3( 0, a );
	setParam3( 3, b - a );
	setParam3( 6, c - a );
}

void Domain::setPoint2D( const float2& p )
{
	m_type = POINT_2D;
	setParam2( 0, p );
}

void Domain::setCircle2D( const float2& centre, float inner, float outer )
{
	m_type = CIRCLE_2D;
	setParam2( 0, centre );
	m_params[2] = inner;
	m_params[3] = outer;
}

void Domain::setLine2D( const float2& a, const float2& b )
{
	m_type = LINE_2D;
	setParam2( 0, a );
	setParam2( 2, b );
}

void Domain::setBox2D( const float2& a, const float2& b )
{
	m_type = BOX_2D;
	setParam2( 0, a );
	setParam2( 2, b );
}

void Domain::setRectangle2D( const float2& corner, const float2& e1, const float2& e2 )
{
	m_type = RECTANGLE_2D;
	setParam2( 0, corner );
	setParam2( 2, e1 );
	setParam2( 4, e2 );
}

// Stores edges as setTriangle does, in slots 2 to 5.
void Domain::setTriangle2D( const float2& a, const float2& b, const float2& c )
{
	m_type = TRIANGLE_2D;
	setParam2( 0, a );
	setParam2( 2, b - a );
	setParam2( 4, c - a );
}

void Domain::setType( DomainType type )
{
	if ( !validType(type) )
		lang::throwError( lang::Exception( lang::Format( "Domain type {0} out of range 0..16", (int)type ) ) );
	m_type = type;
}

void Domain::setParameter( int index, float value )
{
	checkParameterIndex( index );
	m_params[index] = value;
}

float Domain::getParameter( int index ) const
{
	checkParameterIndex( index );
	return m_params[index];
}

// An invalid type yields 0 here, whereas toString throws for it.
int Domain::getParameterCount( int type )
{
	return validType(type) ? DOMAIN_PARAMETER_COUNTS[type] : 0;
}

// The match is exact and case-sensitive. Null and unknown names both give DOMAINTYPE_COUNT, so a
// caller must test for it before using the result as a type.
Domain::DomainType Domain::toDomainType( const char* name )
{
	if ( name != 0 )
	{
		for ( int i = 0 ; i < DOMAINTYPE_COUNT ; ++i )
		{
			if ( strcmp(DOMAIN_TYPE_NAMES[i], name) == 0 )
				return (DomainType)i;
		}
	}
	return DOMAINTYPE_COUNT;
}

const char* Domain::toString( int type )
{
	if ( !validType(type) )
		lang::throwError( lang::Exception( lang::Format( "Domain type {0} out of range 0..16", type ) ) );
	return DOMAIN_TYPE_NAMES[type];
}

const char* Domain::toString() const
{
	return toString( m_type );
}

// The 2D shapes go on to getRandom2D and get z = 0. NONE is refused there and ends as the zero
// vector.
float3 Domain::getRandomFloat3() const
{
	const float* p = m_params;
	switch ( m_type )
	{
	case CONSTANT:		return float3( p[0], 0.f, 0.f );
	case RANGE:			return float3( RandomUtil::getRandom(p[0], p[1]), 0.f, 0.f );
	case POINT:			return param3(0);
	case SPHERE:		return param3(0) + RandomUtil::getPointInSphere( p[3], p[4] );
	case LINE:			return RandomUtil::getPointOnLine( param3(0), param3(3) );
	case BOX:			return RandomUtil::getPointInBox( param3(0), param3(3) );
	case CYLINDER:		return RandomUtil::getPointInCylinder( param3(0), param3(3), p[6], p[7] );
	case DISK:			return RandomUtil::getPointOnDisk( param3(0), param3(3), p[6], p[7] );
	case RECTANGLE:		return RandomUtil::getPointOnRectangle( param3(0), param3(3), param3(6) );
	case TRIANGLE:		return RandomUtil::getPointOnTriangle( param3(0), param3(3), param3(6) );
	case POINT_2D:		return float3( p[0], p[1], 0.f );
	default:
	{
		float2 v;
		if ( getRandom2D(&v) )
			return float3( v, 0.f );
		return float3( 0.f, 0.f, 0.f );
	}
	}
}

// Covers just the 2D shapes that need a random draw; false leaves *out untouched and tells the
// caller to supply its own answer.
bool Domain::getRandom2D( float2* out ) const
{
	switch ( m_type )
	{
	case CIRCLE_2D:		*out = RandomUtil::getPointOnDisk( param2(0), m_params[2], m_params[3] ); return true;
	case LINE_2D:		*out = RandomUtil::getPointOnLine( param2(0), param2(2) ); return true;
	case BOX_2D:		*out = RandomUtil::getPointInBox( param2(0), param2(2) ); return true;
	case RECTANGLE_2D:	*out = RandomUtil::getPointOnRectangle( param2(0), param2(2), param2(4) ); return true;
	case TRIANGLE_2D:	*out = RandomUtil::getPointOnTriangle( param2(0), param2(2), param2(4) ); return true;
	default:			return false;
	}
}

float2 Domain::getRandomFloat2() const
{
	switch ( m_type )
	{
	case CONSTANT:		return float2( m_params[0], 0.f );
	case RANGE:			return float2( RandomUtil::getRandom(m_params[0], m_params[1]), 0.f );
	case POINT:
	case POINT_2D:		return param2(0);
	// 3D shapes are drawn in full and then lose z, so a SPHERE yields points projected onto the xy
	// plane.
	case SPHERE:
	case LINE:
	case BOX:
	case CYLINDER:
	case DISK:
	case RECTANGLE:
	case TRIANGLE:		return getRandomFloat3().xy();
	default:
	{
		float2 v;
		if ( getRandom2D(&v) )
			return v;
		return float2( 0.f, 0.f );
	}
	}
}

// Takes x of the 2D draw, which is the value itself for CONSTANT and the drawn number for RANGE.
float Domain::getRandomFloat() const
{
	return getRandomFloat2().x;
}

} // math

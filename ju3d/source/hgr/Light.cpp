/*
 * Describes a light by colour, distance range and cone, and computes its diffuse contribution at a
 * point. The setters keep each cone angle together with its cosine, so the attenuation code
 * compares cosines without trigonometry, and they cap distances at MAX_RANGE. The light type lives
 * in a bit field of the node's m_flags.
 */
#include <hgr/Light.h>

#include <math.h>

namespace hgr
{

namespace
{

float limitRange( float distance )
{
	return distance > Light::MAX_RANGE ? Light::MAX_RANGE : distance;
}

// Expects t in 0..1 and eases at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5.
float smoothStep( float t )
{
	return t * t * (3.f - 2.f * t);
}

} // namespace

Light::Light() :
	m_color(1.f, 1.f, 1.f),
	m_farAttenStart(MAX_RANGE),
	m_farAttenEnd(MAX_RANGE),
	m_innerCone(0.f),
	m_outerCone(MAX_CONE_ANGLE),
	m_cosInnerCone(1.f),
	m_cosOuterCone(0.0015707764f)
{
	setClassId( NODE_LIGHT );
	setType( TYPE_OMNI );
}

Light::Light( const Light& other ) :
	Node(other),
	m_color(other.m_color),
	m_farAttenStart(other.m_farAttenStart),
	m_farAttenEnd(other.m_farAttenEnd),
	m_innerCone(other.m_innerCone),
	m_outerCone(other.m_outerCone),
	m_cosInnerCone(other.m_cosInnerCone),
	m_cosOuterCone(other.m_cosOuterCone)
{
	setClassId( NODE_LIGHT );
}

Node* Light::clone() const
{
	return new Light( *this );
}

void Light::setType( Type type )
{
	m_flags = static_cast<uint16_t>( (m_flags & ~NODE_LIGHTTYPE_MASK) |
		((static_cast<int>(type) << NODE_LIGHTTYPE_SHIFT) & NODE_LIGHTTYPE_MASK) );
}

void Light::setInnerCone( float angle )
{
	m_innerCone = angle;
	m_cosInnerCone = cosf( angle );
}

void Light::setOuterCone( float angle )
{
	m_outerCone = angle;
	m_cosOuterCone = cosf( angle );
}

void Light::setFarAttenStart( float distance )
{
	m_farAttenStart = limitRange( distance );
}

void Light::setFarAttenEnd( float distance )
{
	m_farAttenEnd = limitRange( distance );
}

float Light::applyDistanceAtten( float d ) const
{
	const float start = m_farAttenStart;
	const float end = m_farAttenEnd;
	if (!(end < MAX_RANGE))
		return 1.f;
	if (d >= end)
		return 0.f;
	// Reached only when start < d < end, so the divisor is positive. With start 10 and end 20, d =
	// 17.5 gives t = 0.25.
	if (d > start)
		return smoothStep( (end - d) / (end - start) );
	return 1.f;
}

// c is the cosine of an angle, so a larger c lies nearer the cone's axis.
float Light::applyShapeAtten( float c ) const
{
	if (type() != TYPE_SPOT)
		return 1.f;
	if (c < m_cosOuterCone)
		return 0.f;
	if (c >= m_cosInnerCone)
		return 1.f;
	return smoothStep( (c - m_cosOuterCone) / (m_cosInnerCone - m_cosOuterCone) );
}

void Light::illuminate( const math::float3& point, const math::float3& normal, math::float3* result ) const
{
	*result = math::float3( 0.f, 0.f, 0.f );
	if (!enabled())
		return;
	const math::float3 toLight = worldTransform().translation() - point;
	const float d = toLight.length();
	// The lower limit keeps the division by d below away from zero.
	if (d >= m_farAttenEnd || d < 1e-9f)
		return;
	const float n = math::dot( toLight / d, normal );
	if (!(n > 0.f))
		return;
	const float f = applyDistanceAtten( d );
	*result = m_color * n * f;
}

} // hgr

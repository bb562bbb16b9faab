/*
 * Stores a node's bounding box and derives a body frame centred on it. Both box setters write the
 * same two corners, and NODE_BOUNDWORLD records which of them was used last.
 */
#include <hgr/Visual.h>

namespace hgr
{

Visual::Visual() :
	m_planeIndex(0),
	m_boundMin(-MAX_BOUND, -MAX_BOUND, -MAX_BOUND),
	m_boundMax(MAX_BOUND, MAX_BOUND, MAX_BOUND),
	m_boundRadius(MAX_BOUND)
{
	setClassId( NODE_VISUAL );
	setEnabled( true );
}

Visual::Visual( const Visual& other ) :
	Node(other),
	m_planeIndex(other.m_planeIndex),
	m_boundMin(other.m_boundMin),
	m_boundMax(other.m_boundMax),
	m_boundRadius(other.m_boundRadius)
{
}

Node* Visual::clone() const
{
	return nullptr;
}

void Visual::setBoundBox( const math::float3& min, const math::float3& max )
{
	m_boundMin = min;
	m_boundMax = max;
	m_flags = static_cast<uint16_t>( m_flags & ~NODE_BOUNDWORLD );
}

void Visual::setBoundBoxWorld( const math::float3& min, const math::float3& max )
{
	m_boundMin = min;
	m_boundMax = max;
	m_flags = static_cast<uint16_t>( m_flags | NODE_BOUNDWORLD );
}

void Visual::setBoundInfinity()
{
	m_boundMin = math::float3( -MAX_BOUND, -MAX_BOUND, -MAX_BOUND );
	m_boundMax = math::float3( MAX_BOUND, MAX_BOUND, MAX_BOUND );
}

void Visual::getBodyTransform( math::float3x4* body, math::float3x4* bodyToNode, math::float3x4* nodeToBody ) const
{
	const math::float3x4 world = worldTransform();
	const math::float3 centre = (m_boundMin + m_boundMax) * .5f;
	// Orthonormalising drops the world scale, so the body frame is rigid, with its origin at the
	// transformed box centre.
	const math::float3x4 b( world.rotation().orthonormalize(), world.transform(centre) );
	if (body)
		*body = b;
	// Multiplying world by this result gives b again, so it carries the inverse of the scale that
	// b lacks; world must be invertible.
	if (bodyToNode)
		*bodyToNode = world.inverse() * b;
	if (nodeToBody)
		*nodeToBody = b.inverse() * world;
}

} // hgr

/*
 * Keeps the minimum and maximum corners of a box on a scene node, stored unchecked and copied by
 * clone.
 */
#include <hgr/Dummy.h>

namespace hgr
{

Dummy::Dummy()
{
	setClassId( NODE_DUMMY );
}

Dummy::Dummy( const Dummy& other ) :
	Node(other),
	m_boxMin(other.m_boxMin),
	m_boxMax(other.m_boxMax)
{
	setClassId( NODE_DUMMY );
}

Node* Dummy::clone() const
{
	return new Dummy( *this );
}

void Dummy::setBox( const math::float3& min, const math::float3& max )
{
	m_boxMin = min;
	m_boxMax = max;
}

} // hgr

#ifndef HGR_DUMMY_H
#define HGR_DUMMY_H

#include <hgr/Node.h>
#include <math/float3.h>

namespace hgr
{

/** A marker node that carries only a box (the box-shaped helper objects of scene files). */
class Dummy : public Node
{
public:
	math::float3			m_boxMin;
	math::float3			m_boxMax;

	/** Class id NODE_DUMMY, zero box. */
	Dummy();

	/** Copies the node part (with the subtree) and the box. */
	Dummy( const Dummy& other );

	Node*					clone() const override;

	void					setBox( const math::float3& min, const math::float3& max );
	const math::float3&		boxMin() const						{return m_boxMin;}
	const math::float3&		boxMax() const						{return m_boxMax;}
};

} // hgr

#endif

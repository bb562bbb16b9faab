#ifndef HGR_VISUAL_H
#define HGR_VISUAL_H

#include <hgr/Node.h>
#include <lang/Array.h>
#include <math/float3.h>
#include <math/float3x4.h>

namespace gr
{
class Context;
class Shader;
}

namespace hgr
{

class Camera;

/**
 * A drawable node with a bound box and a bound radius. The camera culls
 * visuals by these (a radius of MAX_BOUND means always visible) and asks the
 * visible ones to render themselves once per shader priority.
 */
class Visual : public Node
{
public:
	/** Bound radius of a visual that is always visible; also the default box extent. */
	static constexpr float	MAX_BOUND = 1e10f;

	/** Index (0-5) of the frustum plane that rejected this visual last; culling starts with it. */
	int						m_planeIndex;
	/** Bound box minimum, in local space, or in world space when NODE_BOUNDWORLD is set. */
	math::float3			m_boundMin;
	/** Bound box maximum. */
	math::float3			m_boundMax;
	/** Bound radius; MAX_BOUND means always visible. */
	float					m_boundRadius;

	/** Class id NODE_VISUAL, enabled, box +-MAX_BOUND, radius MAX_BOUND, plane index 0. */
	Visual();

	/** Copies the node part (with the subtree) and the bounds. */
	Visual( const Visual& other );

	/** Null: an abstract visual cannot be cloned (a copied parent leaves it out). */
	Node*					clone() const override;

	/** Draws the parts of this visual whose shader has the given priority. */
	virtual void			render( gr::Context* context, Camera* camera, int priority ) = 0;

	/** Appends every shader this visual draws with. */
	virtual void			getShaders( lang::Array<gr::Shader*>& shaders ) = 0;

	/** Recomputes the bound box and radius from the visual's contents. */
	virtual void			computeBound() = 0;

	void					setBoundRadius( float radius )		{m_boundRadius = radius;}
	float					boundRadius() const					{return m_boundRadius;}
	const math::float3&		boundMin() const					{return m_boundMin;}
	const math::float3&		boundMax() const					{return m_boundMax;}
	/** True when the box is given in world space. */
	bool					boundWorld() const					{return (m_flags & NODE_BOUNDWORLD) != 0;}

	/** Stores a local-space box (clears NODE_BOUNDWORLD). */
	void					setBoundBox( const math::float3& min, const math::float3& max );

	/** Stores a world-space box (sets NODE_BOUNDWORLD). */
	void					setBoundBoxWorld( const math::float3& min, const math::float3& max );

	/** Box -MAX_BOUND to +MAX_BOUND on every axis; radius and NODE_BOUNDWORLD unchanged. */
	void					setBoundInfinity();

	/**
	 * With W the world transform and c the centre of the bound box, the body
	 * transform B has the orthonormalised rotation part of W and the
	 * translation W(c). Any output may be null: body receives B,
	 * bodyToNode the inverse of W times B, nodeToBody the inverse of B times W.
	 */
	void					getBodyTransform( math::float3x4* body, math::float3x4* bodyToNode,
								math::float3x4* nodeToBody ) const;
};

} // hgr

#endif

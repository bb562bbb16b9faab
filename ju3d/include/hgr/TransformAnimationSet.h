#ifndef HGR_TRANSFORMANIMATIONSET_H
#define HGR_TRANSFORMANIMATIONSET_H

#include <hgr/TransformAnimation.h>
#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3x3.h>

namespace hgr
{

class Node;

/**
 * Node name to transform animation, a lang::Hashtable with load factor 0.75
 * and null as the value of a missing name. Entries whose value is null are
 * skipped by every operation here. Walks over the set follow the table's
 * iteration order (buckets ascending, each chain from its head).
 */
class TransformAnimationSet :
	public lang::Hashtable< lang::String, lang::Ptr<TransformAnimation>, lang::Hash<lang::String> >
{
public:
	typedef lang::Hashtable< lang::String, lang::Ptr<TransformAnimation>, lang::Hash<lang::String> > Table;

	/** An empty set with room for capacity entries before it grows. */
	explicit TransformAnimationSet( int capacity );

	/** Sets the end behaviour of every animation. */
	void			setEndBehaviour( TransformAnimation::BehaviourType behaviour );

	/** optimize(0.05) on every animation. */
	void			optimize();

	/**
	 * The end time of the first animation, in the table's iteration order,
	 * with more than one position key or at least two rotation keys; 0 when
	 * there is none.
	 */
	float			endTime() const;

	/** Rotates the animation of each direct child of node (by the child's name), when there is one. */
	void			rotate( Node* node, const math::float3x3& r );

	/** Scales the animation of each direct child of node (by the child's name), when there is one. */
	void			scale( Node* node, float s );

	/**
	 * Sets node's transform to the weighted blend of count sets sampled at
	 * their times: positions and scales are weighted sums (not divided by
	 * the total weight, so the weights are expected to sum to 1), rotations
	 * are slerped in turn by weight / weight so far along the shorter arc.
	 * A null set, or one without an animation under the node's name,
	 * contributes the node's current pose with unit scale. With count 0 the
	 * transform becomes the all-zero matrix.
	 */
	static void		blend( TransformAnimationSet** sets, const float* times, const float* weights, int count, Node* node );
};

} // hgr

#endif

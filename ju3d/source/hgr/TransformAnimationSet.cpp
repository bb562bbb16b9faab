/*
 * Keeps animations in a table keyed by node name and applies changes to the whole set or to the
 * animations of a node's children. blend() mixes several sets into the transform of one node.
 */
#include <hgr/TransformAnimationSet.h>

#include <hgr/Node.h>
#include <math/float3x4.h>
#include <math/quaternion.h>

namespace hgr
{

TransformAnimationSet::TransformAnimationSet( int capacity ) :
	Table( capacity, .75f, lang::Ptr<TransformAnimation>() )
{
}

void TransformAnimationSet::setEndBehaviour( TransformAnimation::BehaviourType behaviour )
{
	for (Iterator it = begin(); it; ++it)
	{
		if (it.value())
			it.value()->setEndBehaviour( behaviour );
	}
}

void TransformAnimationSet::optimize()
{
	for (Iterator it = begin(); it; ++it)
	{
		if (it.value())
			it.value()->optimize( .05f );
	}
}

float TransformAnimationSet::endTime() const
{
	for (Iterator it = begin(); it; ++it)
	{
		const TransformAnimation* anim = it.value();
		// The first animation with at least two position or rotation keys speaks for the whole
		// set; static ones are skipped.
		if (anim && (anim->positionKeys() > 1 || anim->rotationKeys() >= 2))
			return anim->endTime();
	}
	return 0.f;
}

void TransformAnimationSet::rotate( Node* node, const math::float3x3& r )
{
	// Only direct children are visited, and a null node has none.
	for (Node* child = node ? node->firstChild() : 0; child; child = child->nextSibling())
	{
		TransformAnimation* anim = get( child->name() );
		if (anim)
			anim->rotate( r );
	}
}

void TransformAnimationSet::scale( Node* node, float s )
{
	for (Node* child = node ? node->firstChild() : 0; child; child = child->nextSibling())
	{
		TransformAnimation* anim = get( child->name() );
		if (anim)
			anim->scale( s );
	}
}

void TransformAnimationSet::blend( TransformAnimationSet** sets, const float* times, const float* weights, int count, Node* node )
{
	math::quaternion q( 0.f, 0.f, 0.f, 1.f );
	math::float3 sumPosition( 0.f, 0.f, 0.f );
	math::float3 sumScale( 0.f, 0.f, 0.f );
	float sumWeight = 0.f;

	for (int i = 0; i < count; ++i)
	{
		const TransformAnimation* anim = sets[i] ? sets[i]->get( node->name() ).ptr() : 0;
		math::float3 p;
		math::quaternion qi;
		math::float3 s;
		if (anim)
		{
			anim->eval( times[i], &p, &qi, &s );
		}
		else
		{
			// Without an animation the node's current pose takes part, at scale 1.
			p = node->m_transform.translation();
			s = math::float3( 1.f, 1.f, 1.f );
			qi = math::quaternion( node->m_transform.rotation().orthonormalize() );
		}

		const float w = weights[i];
		// The sums are not divided by the total, so the weights must add up to 1.
		sumPosition += p * w;
		sumScale += s * w;
		sumWeight += w;
		if (sumWeight - w < 1e-6f)
		{
			q = qi;
		}
		else
		{
			if (q.x*qi.x + q.y*qi.y + q.z*qi.z + q.w*qi.w < 0.f)
				qi = -qi;
			// Running average: weights .5, .25, .25 give factors .25/.75 and .25/1, so each
			// rotation keeps its share.
			q = q.slerp( w / sumWeight, qi );
		}
	}

	node->setTransform( math::float3x4(q, sumPosition, sumScale) );
}

} // hgr

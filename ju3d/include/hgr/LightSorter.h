#ifndef HGR_LIGHTSORTER_H
#define HGR_LIGHTSORTER_H

#include <hgr/Light.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3.h>

namespace hgr
{

class Node;

/**
 * Collected lights with the world positions they had when they were added,
 * answering which lights are nearest to a point. The sorter holds a
 * reference to every collected light; a light that moves after it was added
 * keeps its old position here until the lights are collected again.
 */
class LightSorter
{
public:
	/** One collected light. */
	class LightData
	{
	public:
		/** Squared distance to the last query point. */
		float					distanceSquared = 0.f;
		lang::Ptr<Light>		light;
		/** Translation of the light's world transform when it was added. */
		math::float3			position;
	};

	/** Sort buffer entry: ordered by the squared distance, smaller first. */
	class LightSortValue
	{
	public:
		LightData*				data = nullptr;

		bool					operator<( const LightSortValue& other ) const
		{
			return data->distanceSquared < other.data->distanceSquared;
		}
	};

	LightSorter();
	~LightSorter();

	/** Appends the light with distance 0 and its current world position. */
	void						addLight( Light* light );

	/** Empties every list (dropping the references to the lights). */
	void						removeLights();

	/**
	 * Replaces the collected lights with every enabled light (flags & 0x1F1
	 * == 0x41) of root's subtree, root included, in pre-order. A light below
	 * a disabled node is collected when it is itself enabled.
	 */
	void						collectLights( Node* root );

	/**
	 * The min(max, count) lights nearest to position, nearest first (lights
	 * at equal distance in no defined order). The list stays valid until the
	 * next query or change of the sorter.
	 */
	const lang::Array<Light*>&	getLightsByDistance( const math::float3& position, int max );

	/** Number of collected lights. */
	int							size() const				{return m_data.size();}

	/** The collected lights in the order they were added. */
	const lang::Array<LightData>&	lights() const			{return m_data;}

private:
	lang::Array<Light*>			m_result;
	lang::Array<LightData>		m_data;
	lang::Array<LightSortValue>	m_sortValues;

	LightSorter( const LightSorter& );
	LightSorter& operator=( const LightSorter& );
};

} // hgr

#endif

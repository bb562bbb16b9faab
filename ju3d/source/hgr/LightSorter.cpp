/*
 * Gathers the enabled lights of a node tree and returns them ordered by distance from a position.
 * Positions are captured when a light is added, so lights that move must be collected again.
 */
#include <hgr/LightSorter.h>

#include <hgr/Node.h>

#include <algorithm>

namespace hgr
{

LightSorter::LightSorter()
{
}

LightSorter::~LightSorter()
{
}

void LightSorter::addLight( Light* light )
{
	LightData d;
	d.distanceSquared = 0.f;
	d.light = light;
	d.position = light->worldTransform().translation();
	m_data.add( d );
}

void LightSorter::removeLights()
{
	m_result.clear();
	m_data.clear();
	m_sortValues.clear();
}

void LightSorter::collectLights( Node* root )
{
	// The result and sort buffer point into the collected list: they go with it.
	removeLights();
	for (Node* n = root; n; n = n->next(root))
		if (n->isEnabledLight())
			addLight( static_cast<Light*>(n) );
}

// Returns a reference to m_result, which the next call overwrites. A max below 0 yields an empty
// list, and one above the light count yields all lights.
const lang::Array<Light*>& LightSorter::getLightsByDistance( const math::float3& position, int max )
{
	const int n = m_data.size();
	m_sortValues.resize( n );
	for (int i = 0; i < n; ++i)
	{
		LightData& d = m_data[i];
		const math::float3 delta = d.position - position;
		d.distanceSquared = math::dot( delta, delta );
		// Points into m_data, so m_data must not grow until the result is read out.
		m_sortValues[i].data = &d;
	}
	std::sort( m_sortValues.begin(), m_sortValues.end() );

	const int count = max < n ? (max > 0 ? max : 0) : n;
	m_result.resize( count );
	for (int i = 0; i < count; ++i)
		m_result[i] = m_sortValues[i].data->light;
	return m_result;
}

} // hgr

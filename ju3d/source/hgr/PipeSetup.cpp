/*
 * Gathers what a pipe needs to draw one camera's view: nodes, lights, visuals, shaders and
 * priorities. setup() runs the steps in a fixed order because each list is made from an earlier
 * one, then stores a stamp by which valid() tells whether the lists are still current.
 */
#include <hgr/PipeSetup.h>

#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/Node.h>
#include <hgr/Visual.h>
#include <gr/Context.h>
#include <gr/Shader.h>

#include "ScaledFov.h"

#include <algorithm>
#include <functional>

namespace hgr
{

PipeSetup::PipeSetup( gr::Context* context ) :
	m_stamp(-1),
	m_context(context)
{
}

PipeSetup::~PipeSetup()
{
}

void PipeSetup::setup( Camera* camera )
{
	{
		ScaledFov fov( camera->frustum(), m_context->getFovScaleBias() );
		// Collects from the root, so the camera may sit anywhere in the scene.
		getNodes( camera, m_nodes );
		getLights( m_nodes, m_lights );
		camera->cacheTransforms( m_context, m_nodes );
		// Visuals come from culling, so shaders used only by culled visuals get no entry.
		camera->cullVisuals( m_nodes, m_visuals );
		getShaders( m_visuals, m_shaders );
		getPriorities( m_shaders, m_priorities );
	}
	// Taken last, so an exception on the way leaves the old stamp.
	m_stamp = m_context->m_statistics.reserved0;
}

void PipeSetup::setTechnique( const char* name )
{
	// Reaches the shaders of the latest setup() and no others.
	for (int i = 0, count = m_shaders.size(); i < count; ++i)
		m_shaders[i]->setTechnique( name );
}

bool PipeSetup::valid() const
{
	return m_stamp == m_context->m_statistics.reserved0;
}

void PipeSetup::getNodes( Node* node, lang::Array<Node*>& nodes )
{
	nodes.clear();
	Node* root = node->root();
	for (Node* n = root; n; n = n->next(root))
		nodes.add( n );
}

void PipeSetup::getLights( const lang::Array<Node*>& nodes, LightSorter& lights )
{
	lights.removeLights();
	for (int i = 0, count = nodes.size(); i < count; ++i)
		if (nodes[i]->isEnabledLight())
			lights.addLight( static_cast<Light*>(nodes[i]) );
}

void PipeSetup::getShaders( const lang::Array<Visual*>& visuals, lang::Array<gr::Shader*>& shaders )
{
	shaders.clear();
	for (int i = 0, count = visuals.size(); i < count; ++i)
		visuals[i]->getShaders( shaders );
	// Sorting by address brings equal pointers together, which std::unique needs.
	std::sort( shaders.begin(), shaders.end(), std::less<gr::Shader*>() );
	gr::Shader** end = std::unique( shaders.begin(), shaders.end() );
	// A primitive without a shader has nothing to draw with: it gets no entry.
	if (shaders.begin() != end && !*shaders.begin())
		end = std::remove( shaders.begin(), end, static_cast<gr::Shader*>(nullptr) );
	shaders.resize( int(end - shaders.begin()) );
}

void PipeSetup::getPriorities( const lang::Array<gr::Shader*>& shaders, lang::Array<int>& priorities )
{
	priorities.clear();
	for (int i = 0, count = shaders.size(); i < count; ++i)
	{
		if (!shaders[i])
			continue;
		const int priority = shaders[i]->priority();
		// Skips repeats in a row, to keep the list short: 2, 2, 5, 2 is stored as 2, 5, 2.
		if (priorities.empty() || priorities.last() != priority)
			priorities.add( priority );
	}
	// Highest priority first; the example becomes 5, 2, 2 and then 5, 2.
	std::sort( priorities.begin(), priorities.end(), std::greater<int>() );
	priorities.resize( int(std::unique(priorities.begin(), priorities.end()) - priorities.begin()) );
}

} // hgr

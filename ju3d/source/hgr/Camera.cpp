/*
 * Turns a set of nodes into ordered draw calls as seen from a camera. The short render gathers
 * nodes, lights, shaders and priorities through PipeSetup, caches transforms, culls and sorts the
 * visuals, and passes the result to the long render, which pipes call directly with the lists of
 * their setup. Transforms must be cached before culling, because culling reads the cached
 * matrices, the view transform and the frustum's aspect.
 */
#include <hgr/Camera.h>

#include <hgr/Light.h>
#include <hgr/PipeSetup.h>
#include <hgr/Visual.h>
#include <gr/Context.h>

#include "ScaledFov.h"

#include <algorithm>

namespace hgr
{

namespace
{

/** Mirrors the camera's X axis for the scope when asked to (the "n3d" frame), and back at its end. */
class MirroredXAxis
{
public:
	MirroredXAxis( Camera* camera, bool mirror ) : m_camera(mirror ? camera : nullptr)
	{
		if (m_camera)
			m_camera->mirrorXAxis();
	}

	~MirroredXAxis()
	{
		if (m_camera)
			m_camera->mirrorXAxis();
	}

private:
	Camera*		m_camera;

	MirroredXAxis( const MirroredXAxis& );
	MirroredXAxis& operator=( const MirroredXAxis& );
};

/** Points the camera's light query at a sorter for the scope; null again at its end. */
class LightsInUse
{
public:
	LightsInUse( LightSorter*& slot, LightSorter* lights ) : m_slot(slot)	{m_slot = lights;}
	~LightsInUse()															{m_slot = nullptr;}

private:
	LightSorter*&	m_slot;

	LightsInUse( const LightsInUse& );
	LightsInUse& operator=( const LightsInUse& );
};

// The class id range is inclusive at both ends. cullVisuals casts a node to Visual on the strength
// of this test alone, so ids of classes that are not visuals must stay outside the range.
inline bool isDrawable( const Node* node )
{
	const int classId = node->m_flags & Node::NODE_CLASSID_MASK;
	return (node->m_flags & Node::NODE_ENABLED) != 0 && classId >= Node::NODE_LINES &&
		classId <= Node::NODE_PARTICLESYSTEM;
}

} // namespace

Camera::Camera() :
	m_worldTransform(1.f),
	m_viewTransform(1.f),
	m_projection(1.f),
	m_viewProjection(1.f),
	m_lights(nullptr),
	m_projectionType(PROJECTION_PERSPECTIVE)
{
	setClassId( NODE_CAMERA );
}

// The light sorter is not copied: m_lights points at one only while a render call runs, and the
// copy is not part of that call.
Camera::Camera( const Camera& other ) :
	Node(other),
	m_frustum(other.m_frustum),
	m_worldTransform(other.m_worldTransform),
	m_viewTransform(other.m_viewTransform),
	m_projection(other.m_projection),
	m_viewProjection(other.m_viewProjection),
	m_lights(nullptr),
	m_projectionType(other.m_projectionType)
{
	setClassId( NODE_CAMERA );
}

Camera::~Camera()
{
}

Node* Camera::clone() const
{
	return new Camera( *this );
}

void Camera::setCustomProjection( const math::float4x4& projection )
{
	m_projectionType = PROJECTION_CUSTOM;
	m_projection = projection;
}

math::float3x4 Camera::viewTransform() const
{
	return worldTransform().inverse();
}

// Negates the first column of the local transform. A second call restores it exactly, which is
// what MirroredXAxis relies on.
void Camera::mirrorXAxis()
{
	m_transform.m[0][0] = -m_transform.m[0][0];
	m_transform.m[1][0] = -m_transform.m[1][0];
	m_transform.m[2][0] = -m_transform.m[2][0];
}

void Camera::render( gr::Context* context )
{
	ScaledFov fov( m_frustum, context->getFovScaleBias() );
	// Set up before cacheTransforms reads the local transform, and undone after the last draw,
	// also when a step below throws.
	MirroredXAxis mirror( this, context->platform() == gr::Context::PLATFORM_N3D );

	// Each step fills a member array that a later step reads, so the order is fixed: nodes, then
	// lights and visuals, then shaders, then priorities.
	PipeSetup::getNodes( this, m_nodes );
	PipeSetup::getLights( m_nodes, m_lightSorter );
	cacheTransforms( context, m_nodes );
	cullVisuals( m_nodes, m_visuals );
	PipeSetup::getShaders( m_visuals, m_shaders );
	PipeSetup::getPriorities( m_shaders, m_priorities );
	render( context, MIN_PRIORITY, MAX_PRIORITY, m_visuals, m_priorities, &m_lightSorter );
}

void Camera::cacheTransforms( gr::Context* context, const lang::Array<Node*>& nodes )
{
	const int count = nodes.size();
	m_worldTransforms.resize( count );
	for (int i = 0; i < count; ++i)
	{
		Node* node = nodes[i];
		node->m_cacheIndex = i;
		const Node* parent = node->parent();
		if (!parent)
		{
			m_worldTransforms[i] = node->m_transform;
			continue;
		}
		// Parents come first; a parent that was not gathered has an index of
		// some other node or of none, and then its transform is computed.
		const int p = parent->m_cacheIndex;
		if (p >= 0 && p < i)
			m_worldTransforms[i] = m_worldTransforms[p] * node->m_transform;
		else
			m_worldTransforms[i] = parent->worldTransform() * node->m_transform;
	}

	// Applied once the whole hierarchy is resolved. Inside the loop above it would be multiplied
	// in again at every child whose parent came from the cache.
	if (context->customModelTransformEnabled())
	{
		const math::float3x4 custom = context->customModelTransform();
		for (int i = 0; i < count; ++i)
			m_worldTransforms[i] = custom * m_worldTransforms[i];
	}

	m_frustum.setAspect( context->aspect() );
	m_worldTransform = worldTransform();
	m_viewTransform = m_worldTransform.inverse();

	switch (m_projectionType)
	{
	case PROJECTION_CUSTOM:
		context->setProjection( m_projection );
		break;
	case PROJECTION_ORTHOGRAPHIC:
		context->setOrthographicProjection();
		break;
	case PROJECTION_PERSPECTIVE:
		context->setPerspectiveProjection( m_frustum.horizontalFov(), m_frustum.aspect(), m_frustum.front(),
			m_frustum.back() );
		break;
	default:
		break;
	}

	if (context->platform() != gr::Context::PLATFORM_N3D)
		m_viewProjection = context->projectionTransform() * m_viewTransform;
}

void Camera::cullVisuals( const lang::Array<Node*>& nodes, lang::Array<Visual*>& visuals )
{
	math::float4 planes[ViewFrustum::PLANE_COUNT];
	m_frustum.getPlanes( m_worldTransform, planes );
	m_sortBuffer.clear();
	visuals.clear();
	m_statistics.reset();

	// An orthographic camera skips the frustum test and keeps each drawable node.
	const bool testFrustum = m_projectionType != PROJECTION_ORTHOGRAPHIC;
	// The third row of the view transform is enough to get view-space z without a full matrix
	// product. For an untransformed camera it is (0, 0, 1, 0), so a visual at z = 7 gets depth 7.
	const float* depthRow = m_viewTransform.m[2];
	for (int i = 0, count = nodes.size(); i < count; ++i)
	{
		Node* node = nodes[i];
		if (!isDrawable(node))
			continue;
		Visual* visual = static_cast<Visual*>( node );
		++m_statistics.visualsTested;

		const math::float3x4 world = worldTransformOf( visual );
		// A radius of MAX_BOUND marks a visual without a usable bound, which is kept untested.
		if (testFrustum && visual->m_boundRadius != Visual::MAX_BOUND)
		{
			const bool visible = visual->boundWorld() ?
				ViewFrustum::testAABox( visual->m_boundMin, visual->m_boundMax, planes, visual->m_planeIndex ) :
				ViewFrustum::testOBox( world, visual->m_boundMin, visual->m_boundMax, planes, visual->m_planeIndex );
			if (!visible)
				continue;
		}

		VisualSorter entry;
		entry.visual = visual;
		entry.depth = depthRow[0] * world.m[0][3] + depthRow[1] * world.m[1][3] + depthRow[2] * world.m[2][3] +
			depthRow[3];
		m_sortBuffer.add( entry );
		++m_statistics.visualsKept;
	}

	// The long render walks this order forwards for even priorities and backwards for odd ones, so
	// both directions depend on this one sort.
	std::sort( m_sortBuffer.begin(), m_sortBuffer.end() );
	for (int i = 0, count = m_sortBuffer.size(); i < count; ++i)
		visuals.add( m_sortBuffer[i].visual );
}

// Runs through all visuals once for each priority within min to max, both included, and leaves it
// to the visual to draw or ignore the call. The range lets a pipe draw part of the priorities, as
// GlowPipe does with -1 to 100.
void Camera::render( gr::Context* context, int min, int max, const lang::Array<Visual*>& visuals,
	const lang::Array<int>& priorities, LightSorter* lights )
{
	LightsInUse inUse( m_lights, lights );
	const int count = visuals.size();
	for (int k = 0, priorityCount = priorities.size(); k < priorityCount; ++k)
	{
		const int priority = priorities[k];
		if (priority < min || priority > max)
			continue;
		// Odd priorities (negative ones too) are blended: far to near.
		if (priority & 1)
		{
			for (int i = count - 1; i >= 0; --i)
				visuals[i]->render( context, this, priority );
		}
		else
		{
			for (int i = 0; i < count; ++i)
				visuals[i]->render( context, this, priority );
		}
	}
}

// Outside the long render there is no sorter, and the answer is an empty list rather than a
// failure.
const lang::Array<Light*>& Camera::getLightsSortedByDistance( const math::float3& position ) const
{
	if (!m_lights)
		return m_noLights;
	return m_lights->getLightsByDistance( position, MAX_LIGHTS );
}

math::float3x4 Camera::worldTransformOf( const Node* node ) const
{
	const int i = node->m_cacheIndex;
	if (i >= 0 && i < m_worldTransforms.size())
		return m_worldTransforms[i];
	return node->worldTransform();
}

} // hgr

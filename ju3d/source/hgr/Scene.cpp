#include <hgr/Scene.h>

#include <hgr/Camera.h>
#include <hgr/ParticleSystem.h>
#include <hgr/TransformAnimation.h>
#include <hgr/Visual.h>
#include <lang/Debug.h>
#include <lang/Float.h>

namespace hgr
{

Scene::Scene() :
	m_fogColor(1.f, 1.f, 1.f),
	m_fogStart(0.f),
	m_fogEnd(1000.f),
	m_fogType(FOG_NONE)
{
	setClassId( NODE_SCENE );
}

Scene::Scene( const Scene& other ) :
	Node(other),
	m_animations(other.m_animations),
	m_userProperties(other.m_userProperties),
	m_fogColor(other.m_fogColor),
	m_fogStart(other.m_fogStart),
	m_fogEnd(other.m_fogEnd),
	m_fogType(other.m_fogType)
{
	setClassId( NODE_SCENE );
}

Scene::~Scene()
{
}

Node* Scene::clone() const
{
	return new Scene( *this );
}

void Scene::printHierarchy() const
{
	Node::printHierarchy();
	if (!m_userProperties)
		return;
	for (const Node* n = this; n; n = n->next(this))
	{
		// The texts come from the file: they go to the log as arguments, never as the format.
		const lang::String& text = m_userProperties->get( n->name() );
		lang::Debug::printf( "%s:\n%s\n", n->name().c_str(), text.c_str() );
	}
}

void Scene::setFog( FogType type, float start, float end, const math::float3& color )
{
	m_fogType = type;
	m_fogStart = start;
	m_fogEnd = end;
	m_fogColor = color;
}

Camera* Scene::camera()
{
	for (Node* n = this; n; n = n->next(this))
		if (n->classId() == NODE_CAMERA)
			return static_cast<Camera*>( n );
	Camera* camera = new Camera;
	camera->linkTo( this );
	return camera;
}

void Scene::applyAnimations( float time, float dt )
{
	if (m_animations)
	{
		math::float3x4 tm;
		for (Node* n = this; n; n = n->next(this))
		{
			// get() does not insert: names without an animation leave the set unchanged.
			TransformAnimation* animation = m_animations->get( n->name() );
			if (animation)
			{
				animation->eval( time, &tm );
				n->setTransform( tm );
			}
		}
	}
	for (Node* n = this; n; n = n->next(this))
		if (n->classId() == NODE_PARTICLESYSTEM)
			static_cast<ParticleSystem*>( n )->update( dt );
}

void Scene::merge( Scene* other )
{
	if (!other || other == this)
		return;
	Node* child = other->firstChild();
	while (child)
	{
		Node* next = child->nextSibling();
		// Linking a child that holds this scene would make the scene its own ancestor.
		if (child != this && !hasParent(child))
			child->linkTo( this );
		child = next;
	}

	if (m_animations && other->m_animations)
		m_animations->merge( *other->m_animations );
	else if (!m_animations)
		m_animations = other->m_animations;
}

void Scene::removeLightsAndCameras()
{
	Node* n = this;
	while (n)
	{
		// A node without children continues with its next sibling (or an
		// ancestor's), which unlinking it does not touch.
		Node* next = n->next( this );
		const NodeClassId id = n->classId();
		if ((id == NODE_CAMERA || id == NODE_LIGHT) && !n->firstChild() && n != this)
			n->unlink();
		n = next;
	}
}

void Scene::getBoundBox( math::float3* boxMin, math::float3* boxMax ) const
{
	const math::float3x4 sceneInverse = worldTransform().inverse();
	const float big = lang::Float::MAX_VALUE;
	math::float3 mn( big, big, big );
	math::float3 mx( -big, -big, -big );

	for (const Node* n = this; n; n = n->next(this))
	{
		const NodeClassId id = n->classId();
		if (id != NODE_LINES && id != NODE_MESH && id != NODE_VISUAL && id != NODE_PARTICLESYSTEM)
			continue;
		const Visual* visual = static_cast<const Visual*>( n );
		if (visual->boundWorld() || visual->m_boundRadius == Visual::MAX_BOUND)
			continue;

		const math::float3x4 tm = sceneInverse * visual->worldTransform();
		const math::float3& a = visual->m_boundMin;
		const math::float3& b = visual->m_boundMax;
		for (int corner = 0; corner < 8; ++corner)
		{
			const math::float3 p = tm.transform( math::float3(
				(corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y, (corner & 4) ? b.z : a.z) );
			for (int k = 0; k < 3; ++k)
			{
				if (p[k] < mn[k])
					mn[k] = p[k];
				if (p[k] > mx[k])
					mx[k] = p[k];
			}
		}
	}

	if (mx.x < mn.x)
	{
		mn = math::float3( 0.f, 0.f, 0.f );
		mx = math::float3( 0.f, 0.f, 0.f );
	}
	*boxMin = mn;
	*boxMax = mx;
}

} // hgr

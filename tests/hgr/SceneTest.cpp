// Scenes built in code: defaults, fog, copies, the camera look-up, animation
// and particle updates, merging, removing lights and cameras, bound boxes and
// the user-property check.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/Mesh.h>
#include <hgr/Scene.h>
#include <hgr/TransformAnimation.h>
#include <hgr/UserPropertySet.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>

#include "hgr/ParticleTestSupport.h"

#include <string>
#include <vector>

namespace
{

using math::float3;
using math::float3x4;

/** Names of the children of node, first to last. */
std::vector<std::string> childNames( const hgr::Node* node )
{
	std::vector<std::string> names;
	for (const hgr::Node* c = node->firstChild(); c; c = c->nextSibling())
		names.push_back( c->name().c_str() );
	return names;
}

// Links node below parent when one is given and returns it in a counting pointer, so callers may
// drop the result and leave the node to the tree. The default argument is evaluated per call, so
// each plain call gets a fresh Node. A newly linked child goes in front of its siblings, so
// children are listed in the reverse order of these calls.
lang::Ptr<hgr::Node> named( const char* name, hgr::Node* parent, hgr::Node* node = new hgr::Node )
{
	node->setName( name );
	if (parent)
		node->linkTo( parent );
	return node;
}

TEST(Scene, DefaultsAndFog)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	EXPECT_EQ( hgr::Node::NODE_SCENE, scene->classId() );
	EXPECT_TRUE( scene->enabled() );
	EXPECT_EQ( hgr::Scene::FOG_NONE, scene->fogType() );
	EXPECT_EQ( 0.f, scene->fogStart() );
	EXPECT_EQ( 1000.f, scene->fogEnd() );
	EXPECT_EQ( float3(1.f, 1.f, 1.f), scene->fogColor() );
	EXPECT_EQ( nullptr, scene->transformAnimations() );
	EXPECT_EQ( nullptr, scene->userProperties() );

	// The fields are read directly below, so the setter is checked apart from the accessors that
	// served for the defaults.
	scene->setFog( hgr::Scene::FOG_LINEAR, 10.f, 50.f, float3(1.f, 0.f, 0.f) );
	EXPECT_EQ( hgr::Scene::FOG_LINEAR, scene->m_fogType );
	EXPECT_EQ( 10.f, scene->m_fogStart );
	EXPECT_EQ( 50.f, scene->m_fogEnd );
	EXPECT_EQ( float3(1.f, 0.f, 0.f), scene->m_fogColor );
}

TEST(Scene, CopyCopiesFogAndSubtree)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	scene->setName( "level.hgr" );
	scene->setFog( hgr::Scene::FOG_LINEAR, 1.f, 2.f, float3(0.f, 1.f, 0.f) );
	named( "a", scene );
	named( "b", scene );

	// clone() returns a plain Node pointer, so the cast shows that the copy is a real Scene. The
	// assertion has to stop the test on null because every later line dereferences c.
	lang::Ptr<hgr::Node> copy = scene->clone();
	hgr::Scene* c = dynamic_cast<hgr::Scene*>( copy.ptr() );
	ASSERT_NE( nullptr, c );
	EXPECT_EQ( hgr::Node::NODE_SCENE, c->classId() );
	EXPECT_EQ( std::string("level.hgr"), c->name().c_str() );
	EXPECT_EQ( hgr::Scene::FOG_LINEAR, c->fogType() );
	EXPECT_EQ( 1.f, c->fogStart() );
	EXPECT_EQ( 2.f, c->fogEnd() );
	EXPECT_EQ( float3(0.f, 1.f, 0.f), c->fogColor() );
	EXPECT_EQ( nullptr, c->transformAnimations() );
	EXPECT_EQ( nullptr, c->userProperties() );
	// Equal names with different first children show that the subtree was duplicated, not shared
	// or moved.
	EXPECT_EQ( childNames(scene), childNames(c) );
	EXPECT_NE( scene->firstChild(), c->firstChild() );
}

TEST(Scene, CameraIsFoundInPreOrderOrAddedOnce)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	lang::Ptr<hgr::Node> group = named( "group", scene );
	named( "other", scene );
	// With no camera in the tree, camera() makes one and links it as first child. The second call
	// finds that one again, so there are three children (camera, other, group) and not four.
	hgr::Camera* added = scene->camera();
	ASSERT_NE( nullptr, added );
	EXPECT_EQ( added, scene->firstChild() );
	EXPECT_EQ( added, scene->camera() );
	EXPECT_EQ( 3u, childNames(scene).size() );

	// The first camera in pre-order wins: one deep in the first subtree comes before a later sibling's.
	lang::Ptr<hgr::Scene> scene2 = new hgr::Scene;
	// Linked before "holder", this camera ends up behind it in the child list. Pre-order is then
	// holder, deep, second, so a search that looked at direct children first would wrongly return
	// this one.
	lang::Ptr<hgr::Node> second = named( "second", scene2, new hgr::Camera );
	lang::Ptr<hgr::Node> first = named( "holder", scene2 );
	lang::Ptr<hgr::Node> deep = named( "deep", first, new hgr::Camera );
	EXPECT_EQ( deep.ptr(), scene2->camera() );
	EXPECT_EQ( 2u, childNames(scene2).size() );
}

TEST(Scene, ApplyAnimationsWithoutSetStillUpdatesParticleSystems)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	lang::Ptr<hgr::Node> node = named( "node", scene );
	node->setPosition( float3(5.f, 5.f, 5.f) );
	lang::Ptr<hgr::ParticleSystem> top = new hgr::ParticleSystem( particletest::simpleDescription() );
	lang::Ptr<hgr::ParticleSystem> below = new hgr::ParticleSystem( particletest::simpleDescription() );
	top->linkTo( scene );
	below->linkTo( node );
	// Never linked to the scene, so its time has to stay at 0 while the two linked systems
	// advance.
	lang::Ptr<hgr::ParticleSystem> outside = new hgr::ParticleSystem( particletest::simpleDescription() );

	// The second argument is the step that particle systems advance by: 0.25 and then 0.5 add up
	// to 0.75 for top. The first argument does not enter their time.
	scene->applyAnimations( 1.f, 0.25f );
	EXPECT_EQ( float3(5.f, 5.f, 5.f), node->position() );
	EXPECT_FLOAT_EQ( 0.25f, top->time() );
	EXPECT_FLOAT_EQ( 0.25f, below->time() );
	EXPECT_EQ( 0.f, outside->time() );
	scene->applyAnimations( 2.f, 0.5f );
	EXPECT_FLOAT_EQ( 0.75f, top->time() );
}

TEST(Scene, MergeMovesChildrenInReverseOrder)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	named( "mine", scene );
	lang::Ptr<hgr::Scene> other = new hgr::Scene;
	named( "c", other );
	named( "b", other );
	named( "a", other );
	ASSERT_EQ( (std::vector<std::string>{"a", "b", "c"}), childNames(other) );

	// Children are taken from first to last and each is linked in front: a, then b before it, then
	// c, which gives c, b, a, mine. The source scene is left empty.
	scene->merge( other );
	EXPECT_EQ( (std::vector<std::string>{"c", "b", "a", "mine"}), childNames(scene) );
	EXPECT_EQ( nullptr, other->firstChild() );
	EXPECT_EQ( nullptr, scene->transformAnimations() );

	// Into itself, from null, or from a scene that holds this one: no cycle is made.
	scene->merge( scene );
	scene->merge( nullptr );
	EXPECT_EQ( 4u, childNames(scene).size() );
	lang::Ptr<hgr::Scene> outer = new hgr::Scene;
	named( "sibling", outer );
	// Being linked last, scene is the first child of outer, ahead of "sibling".
	scene->linkTo( outer );
	// Only "sibling" may move here. Moving scene as well would link it below itself, so it has to
	// be passed over and stay the first and now sole child of outer.
	scene->merge( outer );
	EXPECT_EQ( scene.ptr(), outer->firstChild() );
	EXPECT_EQ( nullptr, scene->nextSibling() );
	EXPECT_EQ( (std::vector<std::string>{"sibling", "c", "b", "a", "mine"}), childNames(scene) );
	// Takes scene out of outer before the locals go. outer was declared later and is therefore
	// destroyed first.
	scene->unlink();
}

TEST(Scene, RemoveLightsAndCamerasKeepsThoseWithChildren)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	// A light with a child has to survive, since removing it would take "child" out of the scene
	// too. The lights and cameras without children go, including those nested below "group".
	lang::Ptr<hgr::Node> keepLight = named( "lamp", scene, new hgr::Light );
	named( "child", keepLight );
	named( "camera", scene, new hgr::Camera );
	lang::Ptr<hgr::Node> group = named( "group", scene );
	named( "lone light", group, new hgr::Light );
	named( "dummy", group, new hgr::Dummy );
	named( "camera 2", group, new hgr::Camera );

	scene->removeLightsAndCameras();
	// "group" comes before "lamp" because it was linked later; the removal itself keeps the order.
	EXPECT_EQ( (std::vector<std::string>{"group", "lamp"}), childNames(scene) );
	EXPECT_EQ( (std::vector<std::string>{"dummy"}), childNames(group) );
	EXPECT_EQ( (std::vector<std::string>{"child"}), childNames(keepLight) );
}

TEST(Scene, BoundBoxOfVisualsInSceneSpace)
{
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	// The scene's own offset must not show up in any result: the box is relative to the scene, so
	// x stays near 0 and not near 100.
	scene->setPosition( float3(100.f, 0.f, 0.f) );
	lang::Ptr<hgr::Mesh> unbounded = new hgr::Mesh;
	unbounded->linkTo( scene );
	// A radius of MAX_BOUND marks the mesh as unbounded, so its box of -5 to 5 is ignored. As
	// nothing else is visible to the query yet, both corners come out as zero.
	unbounded->m_boundRadius = hgr::Visual::MAX_BOUND;
	unbounded->setBoundBox( float3(-5.f, -5.f, -5.f), float3(5.f, 5.f, 5.f) );

	float3 mn, mx;
	scene->getBoundBox( &mn, &mx );
	EXPECT_EQ( float3(0.f, 0.f, 0.f), mn );
	EXPECT_EQ( float3(0.f, 0.f, 0.f), mx );

	// A bounded mesh below a moved group, turned 90 degrees about z: the box in the scene's coordinates.
	lang::Ptr<hgr::Node> group = named( "group", scene );
	group->setPosition( float3(0.f, 10.f, 0.f) );
	lang::Ptr<hgr::Mesh> mesh = new hgr::Mesh;
	mesh->linkTo( group );
	// A quarter turn about z maps (x, y) to (-y, x). The box of 0..2 by 0..1 becomes x -1..0 and y
	// 0..2, and the group's offset then lifts y to 10..12; z stays 0..1.
	mesh->setRotation( math::float3x3(float3(0.f, 0.f, 1.f), 1.5707964f) );
	mesh->setBoundBox( float3(0.f, 0.f, 0.f), float3(2.f, 1.f, 1.f) );
	mesh->setBoundRadius( 2.f );
	// A world-space box is left out.
	lang::Ptr<hgr::Mesh> world = new hgr::Mesh;
	world->linkTo( scene );
	// The radius below is finite, so it is the world-space box alone that excludes this mesh. If
	// it counted, the result would reach out to 50 units or more.
	world->setBoundBoxWorld( float3(-50.f, -50.f, -50.f), float3(50.f, 50.f, 50.f) );
	world->setBoundRadius( 1.f );

	scene->getBoundBox( &mn, &mx );
	EXPECT_NEAR( -1.f, mn.x, 1e-5f );
	EXPECT_NEAR( 10.f, mn.y, 1e-5f );
	EXPECT_NEAR( 0.f, mn.z, 1e-5f );
	EXPECT_NEAR( 0.f, mx.x, 1e-5f );
	EXPECT_NEAR( 12.f, mx.y, 1e-5f );
	EXPECT_NEAR( 1.f, mx.z, 1e-5f );
}

TEST(Scene, PrintHierarchyPassesPropertyTextsAsArguments)
{
	std::vector<std::string> lines;
	// The lambda captures nothing and gets the vector through the user pointer, so lines has to
	// outlive the time the sink is set.
	lang::Debug::setSink( [](const char* text, void* user) {static_cast<std::vector<std::string>*>( user )->push_back( text );},
		&lines );
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	scene->setName( "s" );
	// The name holds printf conversions. If it were used as the format itself, they would be
	// interpreted and not printed as they stand.
	named( "%s%n", scene );
	scene->printHierarchy();
	// Reset before the first assertion: a failing ASSERT_EQ returns at once and would leave the
	// sink pointing at a destroyed vector.
	lang::Debug::setSink( nullptr, nullptr );
	ASSERT_EQ( 3u, lines.size() );
	EXPECT_EQ( "s\n", lines[1] );
	EXPECT_EQ( "    %s%n\n", lines[2] );
}

TEST(UserPropertySet, CheckAcceptsAllowedKeysAndNamesTheFirstOther)
{
	const char* allowed[] = {"particle", "time"};
	hgr::UserPropertySet set( 8 );
	set.put( "fire", "particle = smoke\n" );
	// The capital P is deliberate input: keys are matched against the allowed list without regard
	// to case.
	set.put( "lamp", "Particle = smoke\ntime = 1.5\n" );
	EXPECT_NO_THROW( set.check(allowed, 2) );
	EXPECT_EQ( lang::String(), set.get("missing") );
	EXPECT_FALSE( set.containsKey("missing") );

	// Putting "lamp" again replaces its text. "speed" is the first key not in the list, and the
	// message quotes it as key=value without the spaces of the source text.
	set.put( "lamp", "particle = smoke\nspeed = 3\ntime = 1\n" );
	try
	{
		set.check( allowed, 2 );
		FAIL() << "no exception";
	}
	catch (const lang::Exception& e)
	{
		EXPECT_EQ( std::string("\"lamp\" has unsupported type of property: speed=3"), e.getMessage().format().c_str() );
	}
	// Nothing allowed: any key fails; an empty text has none.
	hgr::UserPropertySet empty;
	empty.put( "x", "" );
	EXPECT_NO_THROW( empty.check(nullptr, 0) );
}

} // namespace

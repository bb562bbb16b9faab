// The pipe setup: gathering a frame once for the pipes, its static steps, the
// stamp and the technique selection.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/PipeSetup.h>
#include <lang/Ptr.h>

#include "LoggingVisual.h"
#include "gr/FakeContext.h"

#include <string>
#include <vector>

namespace
{

using hgrtest::LoggingVisual;
using hgrtest::addVisual;
using math::float3;

// Copies the names into standard strings, so that a wrong node order shows up as a readable list
// when the comparison fails.
std::vector<std::string> names( const lang::Array<hgr::Node*>& nodes )
{
	std::vector<std::string> out;
	for (hgr::Node* n : nodes)
		out.push_back( n->name().c_str() );
	return out;
}

// Names a fresh node and links it below parent; a null parent leaves it a root. Callers may drop
// the returned pointer of a linked node, since the tree then keeps the node alive.
lang::Ptr<hgr::Node> named( hgr::Node* node, const char* name, hgr::Node* parent )
{
	node->setName( name );
	if (parent)
		node->linkTo( parent );
	return node;
}

} // namespace

// Shaders are gathered as a set: three visuals sharing one shader and a fourth with its own give
// two entries, not four.
TEST(PipeSetup, ThreeVisualsOnOneShaderGiveOneEntry)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	testgr::FakeContext& ctx = *context;
	lang::Ptr<hgr::Node> root = new hgr::Node;
	lang::Ptr<gr::Shader> shared = ctx.createShader( "shared", 0 );
	lang::Array<hgr::Visual*> visuals;
	for (int i = 0; i < 3; ++i)
	{
		LoggingVisual* v = addVisual( root, "v", float3() );
		v->m_shaders.add( shared );
		visuals.add( v );
	}
	LoggingVisual* other = addVisual( root, "other", float3() )->withPriority( ctx, 0 );
	visuals.add( other );

	lang::Array<gr::Shader*> shaders;
	shaders.add( nullptr );	// emptied first
	hgr::PipeSetup::getShaders( visuals, shaders );
	ASSERT_EQ( shaders.size(), 2 );
	// The list is ordered by address, so which shader comes first depends on allocation. The test
	// therefore accepts both arrangements below.
	EXPECT_LT( shaders[0], shaders[1] );
	EXPECT_TRUE( (shaders[0] == shared.ptr() && shaders[1] == other->m_shaders[0].ptr()) ||
		(shaders[1] == shared.ptr() && shaders[0] == other->m_shaders[0].ptr()) );

	visuals.clear();
	hgr::PipeSetup::getShaders( visuals, shaders );
	EXPECT_TRUE( shaders.empty() );
}

TEST(PipeSetup, PrioritiesAreDistinctHighestFirst)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	testgr::FakeContext& ctx = *context;
	// The gathered arrays hold plain pointers, so this array keeps the shaders alive for the whole
	// test.
	lang::Array<lang::Ptr<gr::Shader>> owned;
	lang::Array<gr::Shader*> shaders;
	for (int p : {0, 5, 0, 5, -1, 5})
	{
		const std::string name = "p" + std::to_string( p );
		ctx.m_shaderSpecs[name].priority = p;
		owned.add( ctx.createShader(name.c_str(), 0) );
		shaders.add( owned.last() );
	}
	lang::Array<int> priorities;
	// A stale value that must not survive the call.
	priorities.add( 99 );
	// Only the first four shaders stay, with priorities 0, 5, 0, 5. The -1 is cut off, so the
	// result is 5, 0.
	shaders.resize( 4 );
	hgr::PipeSetup::getPriorities( shaders, priorities );
	ASSERT_EQ( priorities.size(), 2 );
	EXPECT_EQ( priorities[0], 5 );
	EXPECT_EQ( priorities[1], 0 );

	// Now all six shaders go in while priorities still holds 5, 0 from the first call; three
	// entries afterwards show that the list is replaced, not extended.
	shaders.clear();
	for (const lang::Ptr<gr::Shader>& s : owned)
		shaders.add( s );
	hgr::PipeSetup::getPriorities( shaders, priorities );
	ASSERT_EQ( priorities.size(), 3 );
	EXPECT_EQ( priorities[0], 5 );
	EXPECT_EQ( priorities[1], 0 );
	EXPECT_EQ( priorities[2], -1 );
}

// The start node is a camera deep in the tree, yet the list begins at the root: getNodes climbs to
// the top first and then walks down.
TEST(PipeSetup, NodesOfTheWholeTreeInPreOrder)
{
	lang::Ptr<hgr::Node> scene = named( new hgr::Node, "scene", nullptr );
	named( new hgr::Node, "b", scene );
	lang::Ptr<hgr::Node> a = named( new hgr::Node, "a", scene );
	named( new hgr::Node, "a2", a );
	lang::Ptr<hgr::Node> camera = named( new hgr::Camera, "camera", a );
	named( new hgr::Node, "c1", camera );

	lang::Array<hgr::Node*> nodes;
	nodes.add( nullptr );
	hgr::PipeSetup::getNodes( camera, nodes );
	// The most recently linked child comes first: a was linked after b and precedes it, and camera
	// precedes a2 for the same reason. Each node is followed by its whole subtree before its next
	// sibling.
	EXPECT_EQ( names(nodes), (std::vector<std::string>{"scene", "a", "camera", "c1", "a2", "b"}) );

	// Only enabled lights, in node order; a light below a disabled node counts.
	lang::Ptr<hgr::Light> l1 = static_cast<hgr::Light*>( named(new hgr::Light, "l1", a).ptr() );
	lang::Ptr<hgr::Light> off = static_cast<hgr::Light*>( named(new hgr::Light, "off", a).ptr() );
	off->setEnabled( false );
	a->setEnabled( false );
	// Linked last to the scene, l2 becomes its first child and so comes before l1, which sits
	// below a.
	lang::Ptr<hgr::Light> l2 = static_cast<hgr::Light*>( named(new hgr::Light, "l2", scene).ptr() );
	hgr::PipeSetup::getNodes( camera, nodes );
	hgr::LightSorter lights;
	// The sorter starts with the disabled light in it; a final size of 2 shows that getLights
	// empties it before adding.
	lights.addLight( off );
	hgr::PipeSetup::getLights( nodes, lights );
	ASSERT_EQ( lights.size(), 2 );
	EXPECT_EQ( lights.lights()[0].light.ptr(), l2.ptr() );
	EXPECT_EQ( lights.lights()[1].light.ptr(), l1.ptr() );
}

TEST(PipeSetup, SetupGathersTheFrameOfACameraBelowTheSceneRoot)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	testgr::FakeContext& ctx = *context;
	// Scale 2 and bias 0: the vertical angle used for the projection becomes twice the camera's
	// own.
	ctx.m_fovScaleBias = math::float2( 2.f, 0.f );
	lang::Ptr<hgr::Node> scene = named( new hgr::Node, "scene", nullptr );
	lang::Ptr<hgr::Node> group = named( new hgr::Node, "group", scene );
	lang::Ptr<hgr::Camera> camera = new hgr::Camera;
	camera->linkTo( group );
	addVisual( scene, "in view", float3(0.f, 0.f, 10.f) )->withPriority( ctx, 2 )->withPriority( ctx, 1 );
	addVisual( scene, "behind", float3(0.f, 0.f, -10.f) )->withPriority( ctx, 7 );
	addVisual( group, "near", float3(0.f, 0.f, 5.f) )->withPriority( ctx, 2 );
	lang::Ptr<hgr::Light> light = new hgr::Light;
	light->linkTo( scene );

	lang::Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup( &ctx );
	EXPECT_EQ( setup->context(), &ctx );
	EXPECT_EQ( setup->stamp(), -1 );
	EXPECT_FALSE( setup->valid() );
	// Cleared here so that the render and projection counts below come from setup() alone.
	ctx.clearLog();
	setup->setup( camera );
	EXPECT_TRUE( setup->valid() );
	EXPECT_EQ( setup->stamp(), 0 );

	// Scene, group, camera, light and three visuals. The visual behind the camera still counts as
	// a node and is dropped only from the visuals.
	EXPECT_EQ( setup->nodes().size(), 7 );
	EXPECT_EQ( setup->nodes()[0], scene.ptr() );
	ASSERT_EQ( setup->visuals().size(), 2 );
	// Nearest first, at distance 5 before 10. Plain node order would put "in view" ahead, because
	// group was linked to the scene before it.
	EXPECT_EQ( std::string(setup->visuals()[0]->name().c_str()), "near" );
	EXPECT_EQ( std::string(setup->visuals()[1]->name().c_str()), "in view" );
	// Two shaders from "in view" and one from "near". The culled visual adds neither its shader
	// nor its priority 7 to the lists.
	EXPECT_EQ( setup->shaders().size(), 3 );
	ASSERT_EQ( setup->priorities().size(), 2 );
	EXPECT_EQ( setup->priorities()[0], 2 );
	EXPECT_EQ( setup->priorities()[1], 1 );
	EXPECT_EQ( setup->lights().size(), 1 );
	// Nothing drawn; the projection took the scaled angle, the camera keeps its own.
	EXPECT_EQ( ctx.count("Visual::render"), 0 );
	ASSERT_EQ( ctx.count("setPerspectiveProjection"), 1 );
	// The expected value doubles the default vertical angle and then converts it to a horizontal
	// one for the 1024 by 768 aspect ratio.
	EXPECT_NEAR( ctx.calls("setPerspectiveProjection")[0]->args[0],
		hgr::ViewFrustum::getHorizontalFov(2.f * 1.2886412f, 1.f, 1024.f / 768.f), 1e-5 );
	EXPECT_FLOAT_EQ( camera->verticalFov(), 1.2886412f );

	// A pipe's draw: the camera's priority render over the setup's lists.
	camera->render( &ctx, 2, 2, setup->visuals(), setup->priorities(), &setup->lights() );
	// The range 2 to 2 leaves out the priority 1 shader of "in view", so that visual appears just
	// once.
	EXPECT_EQ( hgrtest::renders(ctx), (std::vector<std::string>{"near@2", "in view@2"}) );
	EXPECT_EQ( ctx.calls("Visual::render")[0]->args[1], 1.0 );
}

TEST(PipeSetup, TechniqueReachesEveryShader)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	testgr::FakeContext& ctx = *context;
	lang::Ptr<hgr::Node> scene = new hgr::Node;
	lang::Ptr<hgr::Camera> camera = new hgr::Camera;
	camera->linkTo( scene );
	// Each withPriority call brings a shader of its own, so priorities 0, 1, 2 and 10, 11, 12 make
	// six shaders.
	for (int i = 0; i < 3; ++i)
		addVisual( scene, "v", float3(0.f, 0.f, 10.f + i) )->withPriority( ctx, i )->withPriority( ctx, 10 + i );
	lang::Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup( &ctx );
	setup->setup( camera );
	ASSERT_EQ( setup->shaders().size(), 6 );
	ctx.clearLog();
	setup->setTechnique( "GLOW" );
	ASSERT_EQ( ctx.count("Shader::setTechnique"), 6 );
	for (gr::Shader* s : setup->shaders())
		EXPECT_EQ( static_cast<testgr::FakeShader*>(s)->technique(), "GLOW" );
}

// The setup copies the counter into its stamp and counts as valid while both are equal. Before the
// first setup the stamp is -1, which does not match 41.
TEST(PipeSetup, ValidFollowsTheFirstStatisticsCounter)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	testgr::FakeContext& ctx = *context;
	lang::Ptr<hgr::Camera> camera = new hgr::Camera;
	lang::Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup( &ctx );
	ctx.m_statistics.reserved0 = 41;
	EXPECT_FALSE( setup->valid() );
	setup->setup( camera );
	EXPECT_TRUE( setup->valid() );
	EXPECT_EQ( setup->stamp(), 41 );
	ctx.m_statistics.reserved0 = 42;
	EXPECT_FALSE( setup->valid() );
	// The back ends never count it: a reset frame keeps the setup valid.
	ctx.m_statistics.reset();
	// The stamp is taken from the counter as reset leaves it, so the second reset brings back the
	// same value and the two still agree.
	setup->setup( camera );
	ctx.m_statistics.reset();
	EXPECT_TRUE( setup->valid() );
}

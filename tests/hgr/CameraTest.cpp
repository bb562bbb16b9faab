// The camera: transform caching, projection hand-over, culling, the priority
// render by depth and parity, the field-of-view scale and bias, "n3d"
// mirroring, light queries, copies, and trees with more nodes than a 16-bit
// index holds.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/PipeSetup.h>
#include <hgr/Visual.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>

#include "LoggingVisual.h"
#include "gr/FakeContext.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using hgrtest::LoggingVisual;
using hgrtest::addVisual;
using hgrtest::renders;
using math::float3;
using math::float3x3;
using math::float3x4;

/** A root node with a camera at the origin looking along +z, on a 1024 x 768 fake. */
class CameraTest : public ::testing::Test
{
protected:
	lang::Ptr<testgr::FakeContext>	context = new testgr::FakeContext;
	// Must stay below context: members are initialised in declaration order, and this reference is
	// bound through that pointer.
	testgr::FakeContext&			ctx = *context;
	lang::Ptr<hgr::Node>		root = new hgr::Node;
	lang::Ptr<hgr::Camera>		camera = new hgr::Camera;

	void SetUp() override
	{
		root->setName( "root" );
		camera->setName( "camera" );
		camera->linkTo( root );
	}

	// Adds a visual under the root with one priority. Further withPriority calls on the result add
	// more, and the visual is then drawn once for each.
	LoggingVisual* visual( const char* name, const float3& position, int priority = 0 )
	{
		return addVisual( root, name, position )->withPriority( ctx, priority );
	}

	// Renders one frame and returns its draws in order as "name@priority". The log is cleared
	// first, so call lists taken from an earlier frame must be fetched again.
	std::vector<std::string> frame()
	{
		ctx.clearLog();
		camera->render( &ctx );
		return renders( ctx );
	}
};

// Compares all twelve elements, rotation and translation alike, with an absolute tolerance, for
// matrices reached by different multiplication orders.
bool near( const float3x4& a, const float3x4& b, float eps = 1e-5f )
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			if (std::fabs(a.m[r][c] - b.m[r][c]) > eps)
				return false;
	return true;
}

} // namespace

TEST_F(CameraTest, NewCamera)
{
	EXPECT_EQ( camera->classId(), hgr::Node::NODE_CAMERA );
	EXPECT_EQ( camera->projectionType(), hgr::Camera::PROJECTION_PERSPECTIVE );
	// These hold before any frame has run: the cached matrices start as identity, and no lights
	// are known.
	EXPECT_EQ( camera->cachedWorldTransform(), float3x4(1.f) );
	EXPECT_EQ( camera->cachedViewTransform(), float3x4(1.f) );
	EXPECT_EQ( camera->viewProjectionTransform(), math::float4x4(1.f) );
	EXPECT_EQ( camera->customProjection(), math::float4x4(1.f) );
	EXPECT_FLOAT_EQ( camera->verticalFov(), 1.2886412f );
	EXPECT_FLOAT_EQ( camera->front(), 1.f );
	EXPECT_FLOAT_EQ( camera->back(), 10000.f );
	EXPECT_TRUE( camera->getLightsSortedByDistance(float3()).empty() );
}

TEST_F(CameraTest, CullsAgainstTheFrustumAndSortsNearFirst)
{
	// Added out of depth order, so the expected order must come from sorting. Two of the five fall
	// outside the frustum, but they still count as tested.
	visual( "far", float3(0.f, 0.f, 30.f) );
	visual( "near", float3(0.f, 0.f, 10.f) );
	visual( "behind", float3(0.f, 0.f, -50.f) );
	visual( "aside", float3(1e5f, 0.f, 10.f) );
	visual( "mid", float3(1.f, 0.f, 20.f) );
	EXPECT_EQ( frame(), (std::vector<std::string>{"near@0", "mid@0", "far@0"}) );
	EXPECT_EQ( camera->statistics().visualsTested, 5 );
	EXPECT_EQ( camera->statistics().visualsKept, 3 );
	EXPECT_EQ( camera->visuals().size(), 3 );
}

TEST_F(CameraTest, DepthIsTakenInViewSpace)
{
	// Turned half round and moved: the camera looks along -z from z = 100.
	camera->setTransform( float3x4(float3x3(float3(0.f, 1.f, 0.f), 3.1415927f), float3(0.f, 0.f, 100.f)) );
	// Seen from z = 100 looking down, b is 10 away and a is 90, so the order is the reverse of
	// their z values. c at 150 lies behind the camera.
	visual( "a", float3(0.f, 0.f, 10.f) );
	visual( "b", float3(0.f, 0.f, 90.f) );
	visual( "c", float3(0.f, 0.f, 150.f) );
	EXPECT_EQ( frame(), (std::vector<std::string>{"b@0", "a@0"}) );
}

TEST_F(CameraTest, OrthographicDrawsEveryEnabledVisual)
{
	visual( "near", float3(0.f, 0.f, 10.f) );
	visual( "behind", float3(0.f, 0.f, -50.f) );
	visual( "aside", float3(1e5f, 0.f, 15.f) );
	visual( "off", float3(0.f, 0.f, 20.f) )->setEnabled( false );
	// No frustum test is made in this projection, but disabled visuals are still skipped. Sorting
	// still runs on view depth, and a negative depth sorts first: -50, 10, 15.
	camera->setOrthographicProjection();
	EXPECT_EQ( frame(), (std::vector<std::string>{"behind@0", "near@0", "aside@0"}) );
	EXPECT_EQ( ctx.count("setOrthographicProjection"), 1 );
	EXPECT_EQ( ctx.count("setPerspectiveProjection"), 0 );
}

TEST_F(CameraTest, UnboundedRadiusIsNeverCulled)
{
	LoggingVisual* v = visual( "behind", float3(0.f, 0.f, -50.f) );
	EXPECT_TRUE( frame().empty() );
	// A radius of MAX_BOUND switches the frustum test off for this visual; the position behind the
	// camera is unchanged.
	v->setBoundRadius( hgr::Visual::MAX_BOUND );
	EXPECT_EQ( frame(), (std::vector<std::string>{"behind@0"}) );
}

TEST_F(CameraTest, WorldSpaceBoxesAreTestedAsTheyAre)
{
	// A box given in world space around z = 10 belongs to a node placed far
	// behind: the box decides, not the node's transform.
	LoggingVisual* v = visual( "world box", float3(0.f, 0.f, -500.f) );
	v->setBoundBoxWorld( float3(-1.f, -1.f, 9.f), float3(1.f, 1.f, 11.f) );
	EXPECT_EQ( frame(), (std::vector<std::string>{"world box@0"}) );
	// Moving just the box behind the camera hides the visual, which shows that the first result
	// came from the box.
	v->setBoundBoxWorld( float3(-1.f, -1.f, -11.f), float3(1.f, 1.f, -9.f) );
	EXPECT_TRUE( frame().empty() );
}

TEST_F(CameraTest, DisabledVisualIsSkippedButItsChildDrawn)
{
	LoggingVisual* parent = visual( "parent", float3(0.f, 0.f, 10.f) );
	// Disabling affects the node itself and not its subtree. The disabled parent is not counted as
	// tested either.
	parent->setEnabled( false );
	addVisual( parent, "child", float3(0.f, 0.f, 5.f) )->withPriority( ctx, 0 );
	EXPECT_EQ( frame(), (std::vector<std::string>{"child@0"}) );
	EXPECT_EQ( camera->statistics().visualsTested, 1 );
}

TEST_F(CameraTest, OnlyDrawableClassesAreDrawn)
{
	// A single object takes on each class id in turn; its real type stays LoggingVisual, so a draw
	// can be recorded whatever the id says.
	LoggingVisual* v = visual( "v", float3(0.f, 0.f, 10.f) );
	struct Case { hgr::Node::NodeClassId id; bool drawn; };
	lang::Array<hgr::Node*> nodes;
	lang::Array<hgr::Visual*> visuals;
	for (const Case& c : {Case{hgr::Node::NODE_LINES, true}, Case{hgr::Node::NODE_MESH, true},
		Case{hgr::Node::NODE_VISUAL, true}, Case{hgr::Node::NODE_PARTICLESYSTEM, true},
		Case{hgr::Node::NODE_CAMERA, false}, Case{hgr::Node::NODE_LIGHT, false},
		Case{hgr::Node::NODE_SCENE, false}, Case{hgr::Node::NODE_DUMMY, false}, Case{hgr::Node::NODE_CONSOLE, false},
		Case{hgr::Node::NODE_DEFAULT, false}, Case{hgr::Node::NodeClassId(160), false}})
	{
		v->setClassId( c.id );
		// The cull step chooses by class id alone.
		hgr::PipeSetup::getNodes( root, nodes );
		camera->cacheTransforms( &ctx, nodes );
		// Culling needs the transforms cached for the same node list just before. The arrays are
		// reused between rounds, so each call must replace their contents, or the counts would
		// grow.
		camera->cullVisuals( nodes, visuals );
		EXPECT_EQ( visuals.size(), c.drawn ? 1 : 0 ) << c.id;
		// A whole frame would also collect a visual marked as a light among
		// the lights, which it is not.
		if (c.id != hgr::Node::NODE_LIGHT)
		{
			EXPECT_EQ( frame().size(), c.drawn ? 1u : 0u ) << c.id;
		}
	}
}

TEST_F(CameraTest, PrioritiesByParityAndDepth)
{
	for (const char* name : {"a", "b", "c"})
	{
		// Depths are 10, 20 and 30, and every visual carries the priorities 3, 2 and -1, which
		// makes nine draws.
		const float z = name[0] == 'a' ? 10.f : name[0] == 'b' ? 20.f : 30.f;
		visual( name, float3(0.f, 0.f, z), 3 )->withPriority( ctx, 2 )->withPriority( ctx, -1 );
	}
	EXPECT_EQ( frame(), (std::vector<std::string>{
		"c@3", "b@3", "a@3",		// odd: far to near
		"a@2", "b@2", "c@2",		// even: near to far
		"c@-1", "b@-1", "a@-1"}) );	// -1 is odd
	// The list holds each priority once, highest first. Negative odd values need care in a parity
	// test: -1 % 2 is -1 in C++, not 1.
	EXPECT_EQ( camera->priorities().size(), 3 );
	EXPECT_EQ( camera->priorities()[0], 3 );
	EXPECT_EQ( camera->priorities()[2], -1 );
}

TEST_F(CameraTest, PrioritiesOutsideTheFrameRangeAreNotDrawn)
{
	// A frame covers priorities from 100 down to -100, both ends included; 101 and -101 fall just
	// outside.
	visual( "v", float3(0.f, 0.f, 10.f), 101 )->withPriority( ctx, 100 )->withPriority( ctx, -100 )
		->withPriority( ctx, -101 );
	EXPECT_EQ( frame(), (std::vector<std::string>{"v@100", "v@-100"}) );

	// The priority render itself takes any range.
	ctx.clearLog();
	hgr::LightSorter lights;
	// Reuses the visuals and priorities the last frame left in the camera, so it must follow
	// frame(). First and last priority are both 101, which limits it to one pass.
	camera->render( &ctx, 101, 101, camera->visuals(), camera->priorities(), &lights );
	EXPECT_EQ( renders(ctx), (std::vector<std::string>{"v@101"}) );
}

TEST_F(CameraTest, FieldOfViewScaleAndBiasLastOneFrame)
{
	visual( "v", float3(0.f, 0.f, 10.f) );
	ctx.m_fovScaleBias = math::float2( 2.f, .1f );
	camera->setFront( 2.f );
	camera->setBack( 500.f );

	// A vertical angle is scaled as a vertical angle.
	frame();
	const float aspect = 1024.f / 768.f;
	std::vector<const testgr::Call*> calls = ctx.calls( "setPerspectiveProjection" );
	ASSERT_EQ( calls.size(), 1u );
	// Scale and bias apply to the vertical angle first, 2 * 1.2886412 + 0.1 = 2.6772824, and the
	// result is then turned into a horizontal angle. Swapping the two steps would give another
	// value.
	const float scaled = 2.f * 1.2886412f + .1f;
	EXPECT_NEAR( calls[0]->args[0], hgr::ViewFrustum::getHorizontalFov(scaled, 2.f, aspect), 1e-5 );
	EXPECT_NEAR( calls[0]->args[1], aspect, 1e-6 );
	EXPECT_EQ( calls[0]->args[2], 2.0 );
	EXPECT_EQ( calls[0]->args[3], 500.0 );
	// The camera's own angle must be back to its unscaled value, or each frame would scale it
	// again.
	EXPECT_FLOAT_EQ( camera->frustum().fov(), 1.2886412f );
	EXPECT_TRUE( camera->frustum().fovIsVertical() );
	// The context's aspect stays in the frustum after the frame.
	EXPECT_FLOAT_EQ( camera->frustum().aspect(), aspect );

	// A horizontal angle is scaled as a horizontal angle.
	camera->setHorizontalFov( 1.f );
	frame();
	calls = ctx.calls( "setPerspectiveProjection" );
	ASSERT_EQ( calls.size(), 1u );
	// The angle is already horizontal, so it is passed on without conversion: 2 * 1 + 0.1.
	EXPECT_NEAR( calls[0]->args[0], 2.1, 1e-6 );
	EXPECT_FLOAT_EQ( camera->horizontalFov(), 1.f );
	EXPECT_FALSE( camera->frustum().fovIsVertical() );
}

TEST_F(CameraTest, ProjectionHandedToTheContext)
{
	visual( "v", float3(0.f, 0.f, 10.f) );
	camera->setPosition( float3(1.f, 2.f, 3.f) );
	camera->setHorizontalFov( 1.2f );
	frame();
	std::vector<const testgr::Call*> calls = ctx.calls( "setPerspectiveProjection" );
	ASSERT_EQ( calls.size(), 1u );
	// The context receives horizontal angle, aspect, front and back, in that order.
	EXPECT_EQ( calls[0]->args, (std::vector<double>{1.2f, 1024.f / 768.f, 1.f, 10000.f}) );
	EXPECT_EQ( camera->cachedWorldTransform(), camera->worldTransform() );
	EXPECT_TRUE( near(camera->cachedViewTransform(), camera->viewTransform()) );
	// The projection is read back from the context, so this product depends on the projection
	// having been set there first.
	EXPECT_EQ( camera->viewProjectionTransform(), ctx.projectionTransform() * camera->cachedViewTransform() );

	// A custom projection goes as it is (the context turns it for its orientation).
	math::float4x4 custom( 1.f );
	custom.m[0][3] = .25f;
	// Setting the matrix also switches the projection type.
	camera->setCustomProjection( custom );
	EXPECT_EQ( camera->projectionType(), hgr::Camera::PROJECTION_CUSTOM );
	frame();
	EXPECT_EQ( ctx.count("setPerspectiveProjection"), 0 );
	ASSERT_EQ( ctx.count("setProjection"), 1 );
	EXPECT_EQ( ctx.calls("setProjection")[0]->matrix, custom );
	// Uses the camera's own matrix here, not the one read back from the context.
	EXPECT_EQ( camera->viewProjectionTransform(), custom * camera->cachedViewTransform() );
}

TEST_F(CameraTest, N3dMirrorsTheFrameOnlyAndKeepsTheViewProjection)
{
	ctx.m_platform = gr::Context::PLATFORM_N3D;
	ctx.m_fovScaleBias = math::float2( 2.f, .1f );
	// A rotated and moved camera makes a sign change in the first column visible, and shows that
	// the other columns and the position are left alone.
	const float3x4 local( float3x3(float3(0.f, 1.f, 0.f), .3f), float3(1.f, 2.f, 3.f) );
	camera->setTransform( local );
	visual( "v", float3(0.f, 0.f, 10.f) );
	frame();
	// Mirroring is undone after the frame, so the camera's own transform and angle are unchanged
	// while the cached matrices keep what the frame used.
	EXPECT_EQ( camera->transform(), local );
	EXPECT_FLOAT_EQ( camera->verticalFov(), 1.2886412f );
	// The frame saw the mirrored camera.
	EXPECT_EQ( camera->cachedWorldTransform().getColumn(0), -local.getColumn(0) );
	EXPECT_EQ( camera->cachedWorldTransform().getColumn(1), local.getColumn(1) );
	// Still the identity from construction: on this platform the frame does not store a view
	// projection.
	EXPECT_EQ( camera->viewProjectionTransform(), math::float4x4(1.f) );

	// The pipe setup neither mirrors nor sets the view projection there.
	lang::Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup( &ctx );
	// Overwrites the mirrored matrix cached by the frame with the plain one.
	setup->setup( camera );
	EXPECT_EQ( camera->cachedWorldTransform(), local );
	EXPECT_EQ( camera->viewProjectionTransform(), math::float4x4(1.f) );
}

TEST_F(CameraTest, StateIsRestoredWhenAVisualThrows)
{
	// Throws from inside the priority render, after the camera has been mirrored, its angle scaled
	// and the lights gathered.
	class Throwing : public LoggingVisual
	{
	public:
		Throwing() : LoggingVisual("throwing", float3(0.f, 0.f, 10.f)) {}
		void render( gr::Context*, hgr::Camera*, int ) override	{throw lang::Exception( lang::Format("drawing failed") );}
	};
	ctx.m_platform = gr::Context::PLATFORM_N3D;
	ctx.m_fovScaleBias = math::float2( 3.f, 0.f );
	lang::Ptr<Throwing> v = new Throwing;
	v->withPriority( ctx, 0 );
	v->linkTo( root );
	// Gives the frame a light to collect, so the empty list at the end shows that it was dropped
	// on the way out.
	lang::Ptr<hgr::Light> light = new hgr::Light;
	light->linkTo( root );
	const float3x4 local( float3x3(float3(0.f, 1.f, 0.f), .3f), float3(1.f, 2.f, 3.f) );
	camera->setTransform( local );
	EXPECT_THROW( camera->render(&ctx), lang::Exception );
	// Each state changed for the frame must be restored on the exception path too, otherwise the
	// next frame would start mirrored and scaled by 3.
	EXPECT_EQ( camera->transform(), local );
	EXPECT_FLOAT_EQ( camera->verticalFov(), 1.2886412f );
	EXPECT_TRUE( camera->getLightsSortedByDistance(float3()).empty() );
}

TEST_F(CameraTest, CustomModelTransformIsAppliedToEveryCachedEntry)
{
	LoggingVisual* front = visual( "front", float3(0.f, 0.f, 10.f) );
	LoggingVisual* behind = visual( "behind", float3(0.f, 0.f, -50.f) );
	// The context's transform is applied before culling and sorting: -50 moves to 50 and comes
	// into view, and 10 moves to 110 and is now drawn second.
	ctx.m_customModelTransformEnabled = true;
	ctx.m_customModelTransform = float3x4( float3x3(1.f), float3(0.f, 0.f, 100.f) );
	EXPECT_EQ( frame(), (std::vector<std::string>{"behind@0", "front@0"}) );
	EXPECT_EQ( camera->worldTransformOf(front).translation(), float3(0.f, 0.f, 110.f) );
	EXPECT_EQ( camera->worldTransformOf(behind).translation(), float3(0.f, 0.f, 50.f) );
	// The camera's own matrices are not moved.
	EXPECT_EQ( camera->cachedWorldTransform(), float3x4(1.f) );
}

TEST_F(CameraTest, CachedTransformsFollowTheHierarchy)
{
	lang::Ptr<hgr::Dummy> group = new hgr::Dummy;
	group->setTransform( float3x4(float3x3(float3(0.f, 0.f, 1.f), .5f), float3(3.f, 0.f, 0.f)) );
	group->linkTo( root );
	// Moving the root after linking shifts every node below it, so the cached matrix must combine
	// three levels.
	root->setPosition( float3(0.f, 1.f, 0.f) );
	LoggingVisual* v = addVisual( group, "v", float3(0.f, 2.f, 10.f) );
	frame();
	EXPECT_TRUE( near(camera->worldTransformOf(v), v->worldTransform()) );
	EXPECT_EQ( camera->worldTransforms().size(), camera->nodes().size() );
	// Each node stores its own position in the gathered list, and worldTransformOf relies on that
	// to find the matrix.
	for (int i = 0; i < camera->nodes().size(); ++i)
		EXPECT_EQ( camera->nodes()[i]->m_cacheIndex, i );

	// A parent that was not gathered supplies its world transform directly.
	lang::Array<hgr::Node*> nodes;
	nodes.add( v );
	// A stale index on the parent, outside a cache that holds one node. It must not be used to
	// look up the parent's matrix.
	group->m_cacheIndex = 7;
	camera->cacheTransforms( &ctx, nodes );
	EXPECT_EQ( v->m_cacheIndex, 0 );
	EXPECT_TRUE( near(camera->worldTransforms()[0], v->worldTransform()) );

	// A node outside the cache gets its transform computed.
	lang::Ptr<hgr::Node> loose = new hgr::Node;
	loose->setPosition( float3(4.f, 5.f, 6.f) );
	// Index 100 points past the cached entries, so the lookup has to notice that this node is not
	// in them.
	loose->m_cacheIndex = 100;
	EXPECT_EQ( camera->worldTransformOf(loose).translation(), float3(4.f, 5.f, 6.f) );
}

TEST_F(CameraTest, LightsAnswerInsideThePriorityRenderOnly)
{
	visual( "v", float3(0.f, 0.f, 10.f) );
	for (int i = 0; i < 10; ++i)
	{
		lang::Ptr<hgr::Light> light = new hgr::Light;
		light->setPosition( float3(float(i), 0.f, 10.f) );
		light->linkTo( root );
	}
	// A disabled light besides ten enabled ones; the visual is to see 8, the most it is given.
	lang::Ptr<hgr::Light> off = new hgr::Light;
	off->setEnabled( false );
	off->linkTo( root );
	frame();
	std::vector<const testgr::Call*> calls = ctx.calls( "Visual::render" );
	ASSERT_EQ( calls.size(), 1u );
	EXPECT_EQ( calls[0]->args[1], 8.0 );
	// After the frame the light list is empty again, so a query from outside rendering finds
	// nothing even though the lights are still in the tree.
	EXPECT_TRUE( camera->getLightsSortedByDistance(float3(0.f, 0.f, 10.f)).empty() );
}

TEST_F(CameraTest, CopyKeepsTheProjectionAndStartsEmpty)
{
	visual( "v", float3(0.f, 0.f, 10.f) );
	lang::Ptr<hgr::Light> light = new hgr::Light;
	// A child of the camera, so the copy has a subtree to bring along.
	light->linkTo( camera );
	camera->setHorizontalFov( .9f );
	camera->setFront( 3.f );
	camera->setBack( 300.f );
	math::float4x4 custom( 2.f );
	camera->setCustomProjection( custom );
	// Called last, so this type wins, while the custom matrix stays stored and must be copied as
	// well.
	camera->setOrthographicProjection();
	// Fills the camera's caches; without a frame the empty lists of the copy would prove nothing.
	frame();

	lang::Ptr<hgr::Node> copy = camera->clone();
	ASSERT_TRUE( copy );
	EXPECT_EQ( copy->classId(), hgr::Node::NODE_CAMERA );
	hgr::Camera* c = static_cast<hgr::Camera*>( copy.ptr() );
	EXPECT_FLOAT_EQ( c->horizontalFov(), .9f );
	EXPECT_FLOAT_EQ( c->front(), 3.f );
	EXPECT_FLOAT_EQ( c->back(), 300.f );
	EXPECT_EQ( c->projectionType(), hgr::Camera::PROJECTION_ORTHOGRAPHIC );
	EXPECT_EQ( c->customProjection(), custom );
	// The view projection is carried over although the node and transform lists behind it are not.
	EXPECT_EQ( c->viewProjectionTransform(), camera->viewProjectionTransform() );
	EXPECT_TRUE( c->nodes().empty() );
	EXPECT_TRUE( c->worldTransforms().empty() );
	ASSERT_TRUE( c->firstChild() );
	EXPECT_EQ( c->firstChild()->classId(), hgr::Node::NODE_LIGHT );
}

TEST_F(CameraTest, MirrorAndViewTransform)
{
	const float3x4 local( float3x3(float3(1.f, 1.f, 0.f), .7f), float3(1.f, -2.f, 3.f) );
	camera->setTransform( local );
	// Moves the parent so that the view transform must invert the world transform; inverting the
	// local one would leave an offset of 5.
	root->setPosition( float3(0.f, 0.f, 5.f) );
	EXPECT_TRUE( near(camera->viewTransform() * camera->worldTransform(), float3x4(1.f)) );
	camera->mirrorXAxis();
	EXPECT_EQ( camera->transform().getColumn(0), -local.getColumn(0) );
	EXPECT_EQ( camera->transform().getColumn(3), local.getColumn(3) );
	// Mirroring negates the first column and is its own inverse, so twice gives back exactly the
	// same matrix.
	camera->mirrorXAxis();
	EXPECT_EQ( camera->transform(), local );
}

TEST_F(CameraTest, FortyThousandNodesKeepTheirOwnCacheEntries)
{
	// Groups of a dummy with a visual below: 40,000 nodes besides root and
	// camera. Every other visual lies behind the camera.
	const int groups = 20000;
	for (int i = 0; i < groups; ++i)
	{
		lang::Ptr<hgr::Dummy> group = new hgr::Dummy;
		// Odd groups go to z = -20 and even ones to 20. The visual's own offset is at most 0.96,
		// so it does not change sides.
		group->setPosition( float3(0.f, 0.f, i % 2 ? -20.f : 20.f) );
		group->linkTo( root );
		addVisual( group, "v", float3(0.f, 0.f, float(i % 97) * .01f) );
	}
	ctx.m_shaderSpecs["p0"].priority = 0;
	// One shader is shared by all visuals, instead of one withPriority call for each.
	lang::Ptr<gr::Shader> shader = ctx.createShader( "p0", 0 );
	// Walks the whole tree below the root. The cast holds because the nodes with this class id
	// here are those made by addVisual.
	for (hgr::Node* n = root; n; n = n->next(root))
		if (n->classId() == hgr::Node::NODE_VISUAL)
			static_cast<LoggingVisual*>( n )->m_shaders.add( shader );

	EXPECT_EQ( frame().size(), size_t(groups / 2) );
	EXPECT_EQ( camera->statistics().visualsTested, groups );
	// Two nodes for each group, plus root and camera: 40,002.
	EXPECT_EQ( camera->nodes().size(), 2 * groups + 2 );
	// The last nodes lie far past index 32767 and read their own entries.
	for (int i = camera->nodes().size() - 4; i < camera->nodes().size(); ++i)
	{
		hgr::Node* n = camera->nodes()[i];
		// The indices run from 39998 to 40001. In a signed 16-bit field 40001 would turn into
		// -25535 and read the wrong entry.
		EXPECT_EQ( n->m_cacheIndex, i );
		EXPECT_TRUE( near(camera->worldTransforms()[n->m_cacheIndex], n->worldTransform()) );
	}
	// Every drawn visual is one in front.
	for (const testgr::Call* c : ctx.calls("Visual::render"))
		EXPECT_GT( static_cast<const LoggingVisual*>(c->object)->worldTransform().translation().z, 0.f );
}

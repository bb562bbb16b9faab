// Meshes: the shader parameters in order per platform, priorities and unusable
// shaders, own and scene lights, bones, billboards, bounds and copies.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/Mesh.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>

#include "gr/FakeContext.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::float4x4;

/** A scene root with a camera at (0, 1, -5) and a mesh at (1, 2, 10). */
class MeshTest : public ::testing::Test
{
protected:
	// Checks how a mesh draws its primitives through their shaders and what it sends them:
	// matrices, camera, lights and bones. frame() renders the tree and reduces the fake context's
	// log to short strings; call() and lightParams() look into that same log, so they must follow
	// a frame() and see only the last one. A light linked below root is a scene light, while one
	// given to addLight is the mesh's own and displaces the scene lights. Bounds, copies and index
	// checks need no frame.
	lang::Ptr<testgr::FakeContext>	context = new testgr::FakeContext;
	// Must come after context: members are initialised in the order they are declared, and this
	// reference binds to the object context owns.
	testgr::FakeContext&			ctx = *context;
	lang::Ptr<hgr::Node>		root = new hgr::Node;
	lang::Ptr<hgr::Camera>		camera = new hgr::Camera;
	lang::Ptr<hgr::Mesh>		mesh = new hgr::Mesh;

	void SetUp() override
	{
		camera->setPosition( float3(0.f, 1.f, -5.f) );
		camera->linkTo( root );
		mesh->setPosition( float3(1.f, 2.f, 10.f) );
		mesh->linkTo( root );
		ctx.m_time = 2.5f;
	}

	/** A triangle list primitive drawn by a shader of that name, priority and pass count. */
	lang::Ptr<gr::Primitive> primitive( const char* shader, int priority = 0, int passes = 1,
		const gr::VertexFormat& format = gr::VertexFormat().addPosition() )
	{
		// Filled in before createShader, so that the shader made under this name gets these
		// values. A second call with the same name overwrites the entry.
		testgr::ShaderSpec& spec = ctx.m_shaderSpecs[shader];
		spec.priority = priority;
		spec.passes = passes;
		lang::Ptr<gr::Shader> s = ctx.createShader( shader, 0 );
		lang::Ptr<gr::Primitive> p = ctx.createPrimitive( gr::Primitive::PRIM_TRI, format, 3, 0,
			gr::Context::USAGE_STATIC );
		p->setShader( s );
		return p;
	}

	lang::Ptr<hgr::Light> light( const float3& position, const float3& color, bool enabled = true,
		hgr::Node* parent = nullptr )
	{
		lang::Ptr<hgr::Light> l = new hgr::Light;
		l->setPosition( position );
		l->setColor( color );
		l->setEnabled( enabled );
		// Linked below root, the light is part of the scene the camera collects; a parent outside
		// the tree keeps it from being a scene light.
		l->linkTo( parent ? parent : root.ptr() );
		return l;
	}

	/** The shader and primitive calls of a frame as "op PARAM". */
	std::vector<std::string> frame()
	{
		// Old entries must go, or the list and the lookups by call() would mix frames. Pointers
		// from call() into the log end here as well.
		ctx.clearLog();
		camera->render( &ctx );
		std::vector<std::string> out;
		for (const testgr::Call& c : ctx.m_log)
		{
			if (c.name == "Primitive::render")
				out.push_back( "render" );
			else if (c.name.compare(0, 8, "Shader::") == 0)
			{
				// Cuts off the eight characters of "Shader::". Setters get the parameter name
				// added, as in "setMatrix WORLDTM"; begin, end and the pass calls stand alone.
				const std::string op = c.name.substr( 8 );
				out.push_back( op.compare(0, 3, "set") == 0 ? op + " " + c.text : op );
			}
		}
		return out;
	}

	// Returns the first logged call of that name and parameter, or null if there is none. With
	// several primitives it therefore shows the earliest one that set the parameter.
	const testgr::Call* call( const std::string& name, const std::string& text ) const
	{
		for (const testgr::Call& c : ctx.m_log)
			if (c.name == name && c.text == text)
				return &c;
		return nullptr;
	}

	std::vector<std::string> lightParams() const
	{
		std::vector<std::string> out;
		for (const testgr::Call& c : ctx.m_log)
			if (c.name == "Shader::setVector" && c.text.compare(0, 5, "LIGHT") == 0)
				out.push_back( c.text );
		return out;
	}
};

bool near( const float4x4& a, const float4x4& b, float eps = 1e-5f )
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			if (std::fabs(a.m[r][c] - b.m[r][c]) > eps)
				return false;
	return true;
}

} // namespace

TEST_F(MeshTest, NewMesh)
{
	EXPECT_EQ( mesh->classId(), hgr::Node::NODE_MESH );
	EXPECT_EQ( mesh->primitives(), 0 );
	EXPECT_EQ( mesh->bones(), 0 );
	EXPECT_EQ( mesh->lights(), 0 );
	EXPECT_FALSE( mesh->billBoard() );
	EXPECT_EQ( mesh->boundRadius(), hgr::Visual::MAX_BOUND );
}

TEST_F(MeshTest, ParametersInOrderOnGl2)
{
	lang::Ptr<gr::Primitive> p = primitive( "mesh", 0, 2 );
	p->setVertexPositionScaleBias( float4(2.f, 3.f, 4.f, 5.f) );
	mesh->addPrimitive( p );
	// Parameters are set once between begin and the first beginPass, and both passes draw with
	// them. The mesh has no lights or bones, so none of their parameters appear.
	EXPECT_EQ( frame(), (std::vector<std::string>{"begin", "setVector CAMERAP", "setMatrix TOTALTM",
		"setMatrix VIEWTMINV", "setMatrix VIEWPROJTM", "setVector SCALEBIAS", "setMatrix WORLDTM",
		"setMatrix VIEWTM", "setFloat TIME", "beginPass", "render", "endPass", "beginPass", "render", "endPass",
		"end"}) );

	const float4x4 world( mesh->worldTransform() );
	EXPECT_EQ( call("Shader::setVector", "CAMERAP")->args, (std::vector<double>{0.0, 1.0, -5.0, 1.0}) );
	EXPECT_TRUE( near(call("Shader::setMatrix", "TOTALTM")->matrix, camera->viewProjectionTransform() * world) );
	EXPECT_EQ( call("Shader::setMatrix", "VIEWTMINV")->matrix, float4x4(camera->cachedWorldTransform()) );
	EXPECT_EQ( call("Shader::setMatrix", "VIEWPROJTM")->matrix, camera->viewProjectionTransform() );
	EXPECT_EQ( call("Shader::setVector", "SCALEBIAS")->args, (std::vector<double>{2.0, 3.0, 4.0, 5.0}) );
	EXPECT_EQ( call("Shader::setMatrix", "WORLDTM")->matrix, world );
	EXPECT_EQ( call("Shader::setMatrix", "VIEWTM")->matrix, float4x4(camera->cachedViewTransform()) );
	EXPECT_EQ( call("Shader::setFloat", "TIME")->args, (std::vector<double>{2.5}) );
}

TEST_F(MeshTest, ParametersInOrderOnN3dWithLightsAndBones)
{
	ctx.m_platform = gr::Context::PLATFORM_N3D;
	light( float3(1.f, 2.f, 12.f), float3(.5f, .25f, 1.f) );
	lang::Ptr<hgr::Node> bone = new hgr::Node;
	bone->linkTo( root );
	mesh->addBone( bone, float3x4(1.f) );
	lang::Ptr<gr::Primitive> p = primitive( "mesh" );
	const unsigned char used[1] = {0};
	p->setUsedBones( used, 1 );
	mesh->addPrimitive( p );
	// Compared with GL2, CAMERAP, TOTALTM, VIEWTMINV and VIEWPROJTM are missing. The light
	// parameters go in front of SCALEBIAS, and the bone matrices come last before the pass.
	EXPECT_EQ( frame(), (std::vector<std::string>{"begin", "setVector LIGHTP0", "setVector LIGHTC0",
		"setVector SCALEBIAS", "setMatrix WORLDTM", "setMatrix VIEWTM", "setFloat TIME", "setMatrixArray BONEWORLDTM",
		"beginPass", "render", "endPass", "end"}) );
	EXPECT_EQ( call("Shader::setVector", "LIGHTP0")->args, (std::vector<double>{1.0, 2.0, 12.0, 1.0}) );
	EXPECT_EQ( call("Shader::setVector", "LIGHTC0")->args, (std::vector<double>{.5, .25, 1.0, 1.0}) );
	EXPECT_EQ( call("Shader::setMatrixArray", "BONEWORLDTM")->args, (std::vector<double>{1.0}) );
}

TEST_F(MeshTest, OnlyPrimitivesOfThePriorityDraw)
{
	mesh->addPrimitive( primitive("other", 3) );
	lang::Ptr<gr::Primitive> p = primitive( "mesh", 0 );
	mesh->addPrimitive( p );
	frame();
	// The priority-3 shader was visited at its own priority; at 0 only "mesh" began.
	std::vector<std::string> began;
	for (const testgr::Call* c : ctx.calls("Shader::begin"))
		began.push_back( static_cast<const testgr::FakeShader*>(c->object)->name().c_str() );
	EXPECT_EQ( began, (std::vector<std::string>{"other", "mesh"}) );

	ctx.clearLog();
	mesh->render( &ctx, camera, 5 );
	EXPECT_TRUE( ctx.m_log.empty() );
}

TEST_F(MeshTest, UnusableShaderGetsEndOnlyAndIsNotTheFirstToDraw)
{
	lang::Ptr<hgr::Node> bone = new hgr::Node;
	bone->setPosition( float3(7.f, 8.f, 9.f) );
	bone->linkTo( root );
	mesh->addBone( bone, float3x4(1.f) );
	const unsigned char used[1] = {0};
	lang::Ptr<gr::Primitive> dead = primitive( "dead", 0, 0 );
	dead->setUsedBones( used, 1 );
	lang::Ptr<gr::Primitive> live = primitive( "live", 0, 1 );
	live->setUsedBones( used, 1 );
	// The unusable primitive goes first in the list. If the set-up were tied to list index 0 and
	// not to the first primitive that really draws, the live one would go without its matrices and
	// bones.
	mesh->addPrimitive( dead );
	mesh->addPrimitive( live );
	const std::vector<std::string> log = frame();
	ASSERT_GE( log.size(), 3u );
	EXPECT_EQ( log[0], "begin" );
	EXPECT_EQ( log[1], "end" );
	EXPECT_EQ( log[2], "begin" );
	EXPECT_EQ( ctx.count("Primitive::render"), 1 );
	EXPECT_EQ( ctx.calls("Primitive::render")[0]->object, live.ptr() );
	// The set-up ran for the live primitive: the bone matrix carries the bone's translation in row 3.
	const testgr::Call* bones = call( "Shader::setMatrixArray", "BONEWORLDTM" );
	ASSERT_TRUE( bones );
	EXPECT_EQ( bones->matrix.getRow(3), float4(7.f, 8.f, 9.f, 0.f) );
	EXPECT_TRUE( near(call("Shader::setMatrix", "TOTALTM")->matrix,
		camera->viewProjectionTransform() * float4x4(mesh->worldTransform())) );
}

TEST_F(MeshTest, SceneLightsNearestFirstUnlessTheMeshHasItsOwn)
{
	// Mesh at (1, 2, 10): the light at z 11 is nearest.
	light( float3(1.f, 2.f, 14.f), float3(0.f, 0.f, 1.f) );
	// Distance 1 from the mesh against 4 for the light at z 14, so red goes to slot 0 and blue to
	// slot 1.
	light( float3(1.f, 2.f, 11.f), float3(1.f, 0.f, 0.f) );
	// A disabled scene light uses up no slot, unlike a disabled light of the mesh's own.
	light( float3(1.f, 2.f, 30.f), float3(0.f, 1.f, 0.f), false );
	mesh->addPrimitive( primitive("mesh") );
	frame();
	EXPECT_EQ( lightParams(), (std::vector<std::string>{"LIGHTP0", "LIGHTC0", "LIGHTP1", "LIGHTC1"}) );
	EXPECT_EQ( call("Shader::setVector", "LIGHTC0")->args, (std::vector<double>{1.0, 0.0, 0.0, 1.0}) );
	EXPECT_EQ( call("Shader::setVector", "LIGHTP1")->args, (std::vector<double>{1.0, 2.0, 14.0, 1.0}) );

	// One disabled light of its own: no scene lights and no light parameters.
	lang::Ptr<hgr::Light> own = new hgr::Light;
	own->setEnabled( false );
	// What counts is that the mesh has a light list of its own, not whether a light in it is
	// enabled.
	mesh->addLight( own );
	frame();
	EXPECT_TRUE( lightParams().empty() );
}

TEST_F(MeshTest, OwnLightsKeepTheirSlots)
{
	lang::Ptr<hgr::Node> holder = new hgr::Node;
	holder->linkTo( root );
	// The condition i != 1 disables the middle light. Its slot stays unset and light 2 still goes
	// out as LIGHTP2, so a slot number always means the same entry of the mesh's list.
	for (int i = 0; i < 3; ++i)
		mesh->addLight( light(float3(float(i), 0.f, 0.f), float3(1.f, 1.f, 1.f), i != 1, holder) );
	mesh->addPrimitive( primitive("mesh") );
	frame();
	EXPECT_EQ( lightParams(), (std::vector<std::string>{"LIGHTP0", "LIGHTC0", "LIGHTP2", "LIGHTC2"}) );
	EXPECT_EQ( call("Shader::setVector", "LIGHTP2")->args, (std::vector<double>{2.0, 0.0, 0.0, 1.0}) );
}

TEST_F(MeshTest, OnlyEightOwnLightsReachTheShader)
{
	for (int i = 0; i < 9; ++i)
		mesh->addLight( light(float3(float(i), 0.f, 0.f), float3(1.f, 1.f, 1.f)) );
	mesh->addPrimitive( primitive("mesh") );
	frame();
	std::vector<std::string> expected;
	for (int i = 0; i < 8; ++i)
	{
		expected.push_back( "LIGHTP" + std::to_string(i) );
		expected.push_back( "LIGHTC" + std::to_string(i) );
	}
	// The total below is 18: a position and a colour for each of the eight lights that fit, plus
	// CAMERAP and SCALEBIAS. The ninth light is dropped without an error.
	EXPECT_EQ( lightParams(), expected );
	// Nothing else was written in their place.
	EXPECT_EQ( ctx.count("Shader::setVector"), 2 + 16 );
	EXPECT_EQ( call("Shader::setVector", "LIGHTP7")->args, (std::vector<double>{7.0, 0.0, 0.0, 1.0}) );
}

TEST_F(MeshTest, OwnLightOutsideTheTreeUsesItsWorldPosition)
{
	lang::Ptr<hgr::Node> elsewhere = new hgr::Node;
	// This parent is not below root, so the camera does not visit the light. Its world position is
	// (0, 100, 0) + (1, 0, 0).
	elsewhere->setPosition( float3(0.f, 100.f, 0.f) );
	lang::Ptr<hgr::Light> own = light( float3(1.f, 0.f, 0.f), float3(1.f, 1.f, 1.f), true, elsewhere );
	// An index that means nothing for this camera: looking up a cached transform by it alone would
	// go wrong, so the position has to come from the light's own world transform.
	own->m_cacheIndex = 1000;
	mesh->addLight( own );
	mesh->addPrimitive( primitive("mesh") );
	frame();
	EXPECT_EQ( call("Shader::setVector", "LIGHTP0")->args, (std::vector<double>{1.0, 100.0, 0.0, 1.0}) );
}

TEST_F(MeshTest, BoneMatrices)
{
	lang::Ptr<hgr::Node> a = new hgr::Node;
	a->setTransform( float3x4(float3x3(float3(0.f, 0.f, 1.f), .5f), float3(1.f, 2.f, 3.f)) );
	a->linkTo( root );
	lang::Ptr<hgr::Node> b = new hgr::Node;
	b->setPosition( float3(0.f, 0.f, 4.f) );
	b->linkTo( a );
	const float3x4 restA( float3x3(float3(1.f, 0.f, 0.f), .25f), float3(-1.f, 0.f, 0.f) );
	const float3x4 restB( float3x3(1.f), float3(0.f, -2.f, 0.f) );
	mesh->addBone( a, restA );
	mesh->addBone( b, restB );
	EXPECT_EQ( mesh->bones(), 2 );
	EXPECT_EQ( mesh->getBone(1), b.ptr() );
	EXPECT_EQ( mesh->getBoneInverseRestTransform(0), restA );
	// Renders first, so that the camera has been through the tree before it is asked for the
	// bones' transforms.
	frame();

	float4x4 out[3];
	out[2] = float4x4( 9.f );
	mesh->getBoneMatrix4x3Array( camera, out, 3 );
	// The inverse rest transform applies first and takes a vertex into the bone's own space; the
	// bone's current world transform then places it.
	const float3x4 m[2] = {a->worldTransform() * restA, b->worldTransform() * restB};
	for (int i = 0; i < 2; ++i)
	{
		for (int r = 0; r < 3; ++r)
		{
			// The 3x3 part keeps its place, but the translation moves from column 3 to row 3, and
			// column 3 is zero, [3][3] included. The twelve values that matter thus sit in four
			// rows of three.
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR( out[i].m[r][c], m[i].m[r][c], 1e-5f ) << i << r << c;
			EXPECT_EQ( out[i].m[r][3], 0.f );
			EXPECT_NEAR( out[i].m[3][r], m[i].m[r][3], 1e-5f );
		}
		EXPECT_EQ( out[i].m[3][3], 0.f );
	}
	// The count is limited to the bones.
	EXPECT_EQ( out[2], float4x4(9.f) );
}

TEST_F(MeshTest, UsedBonesPointIntoTheBoneMatricesAndABadOneDrawsNothing)
{
	lang::Ptr<hgr::Node> a = new hgr::Node;
	a->setPosition( float3(1.f, 0.f, 0.f) );
	a->linkTo( root );
	lang::Ptr<hgr::Node> b = new hgr::Node;
	b->setPosition( float3(2.f, 0.f, 0.f) );
	b->linkTo( root );
	mesh->addBone( a, float3x4(1.f) );
	mesh->addBone( b, float3x4(1.f) );

	lang::Ptr<gr::Primitive> bad = primitive( "bad" );
	// The mesh has bones 0 and 1 only, so index 2 is out of range; the whole primitive is left
	// out, before begin, and the next one is drawn as usual.
	const unsigned char badBones[2] = {0, 2};
	bad->setUsedBones( badBones, 2 );
	lang::Ptr<gr::Primitive> good = primitive( "good" );
	// The reversed order has to show in the result: the first matrix the shader gets is bone 1's,
	// with translation 2.
	const unsigned char goodBones[2] = {1, 0};
	good->setUsedBones( goodBones, 2 );
	mesh->addPrimitive( bad );
	mesh->addPrimitive( good );
	frame();
	ASSERT_EQ( ctx.count("Shader::begin"), 1 );
	EXPECT_EQ( ctx.calls("Shader::begin")[0]->object, good->shader() );
	ASSERT_EQ( ctx.count("Primitive::render"), 1 );
	EXPECT_EQ( ctx.calls("Primitive::render")[0]->object, good.ptr() );
	const testgr::Call* bones = call( "Shader::setMatrixArray", "BONEWORLDTM" );
	EXPECT_EQ( bones->args, (std::vector<double>{2.0}) );
	EXPECT_EQ( bones->matrix.getRow(3), float4(2.f, 0.f, 0.f, 0.f) );
	ASSERT_EQ( camera->boneMatrixPointers().size(), 2 );
	// The pointers lead into the camera's matrix array and not to copies, so that array must not
	// be reallocated while they are in use.
	EXPECT_EQ( camera->boneMatrixPointers()[0], &camera->boneMatrices()[1] );
	EXPECT_EQ( camera->boneMatrixPointers()[1], &camera->boneMatrices()[0] );
}

TEST_F(MeshTest, BillboardFacesTheCameraAndMirrorsOnN3d)
{
	camera->setRotation( float3x3(float3(0.f, 1.f, 0.f), .5f) );
	// The turn of 0.3 about x must vanish from the result, while the scale (2, 3, 4) and the
	// position stay.
	mesh->setTransform( float3x4(float3x3(float3(1.f, 0.f, 0.f), .3f), float3(1.f, 2.f, 10.f), float3(2.f, 3.f, 4.f)) );
	mesh->setBillBoard( true );
	mesh->addPrimitive( primitive("mesh") );
	for (gr::Context::PlatformType platform : {gr::Context::PLATFORM_GL2, gr::Context::PLATFORM_N3D})
	{
		ctx.m_platform = platform;
		frame();
		const float4x4& w = call( "Shader::setMatrix", "WORLDTM" )->matrix;
		const float3x4& cam = camera->cachedWorldTransform();
		// Column c of the result is the camera's axis c times the mesh's scale c; on N3D the x
		// axis is also negated, so 2 becomes -2.
		const float scale[3] = {platform == gr::Context::PLATFORM_N3D ? -2.f : 2.f, 3.f, 4.f};
		for (int c = 0; c < 3; ++c)
			for (int r = 0; r < 3; ++r)
				EXPECT_NEAR( w.m[r][c], cam.m[r][c] * scale[c], 1e-5f ) << platform << " " << r << c;
		EXPECT_EQ( float3(w.m[0][3], w.m[1][3], w.m[2][3]), float3(1.f, 2.f, 10.f) );
	}
	// Relative to the unmirrored camera the two platforms agree but for the X axis.
	EXPECT_EQ( camera->transform().getColumn(0), float3x3(float3(0.f, 1.f, 0.f), .5f).getColumn(0) );
}

TEST_F(MeshTest, ComputeBound)
{
	// No primitives: the zero box and radius 0.
	mesh->computeBound();
	EXPECT_EQ( mesh->boundMin(), float3() );
	EXPECT_EQ( mesh->boundMax(), float3() );
	EXPECT_EQ( mesh->boundRadius(), 0.f );

	struct Box { float3 min, max; float radius; };
	struct Case { const char* name; std::vector<Box> boxes; float3 min, max; float radius; };
	// For one primitive the box and radius are taken over. For two, the radius is the larger reach
	// from the centre of the joint box. In "two" that centre is (2, 0, 0): the old sphere reaches
	// 2 + 1.5 = 3.5, the new one 2 + 2.5 = 4.5. In "two, old wider" it is 5 against 2.5.
	const Case cases[] = {
		{"one", {{float3(0.f, 0.f, 0.f), float3(2.f, 2.f, 2.f), 1.8f}}, float3(0.f, 0.f, 0.f), float3(2.f, 2.f, 2.f), 1.8f},
		// Far from the origin: the empty start box does not count.
		{"one far", {{float3(10.f, 10.f, 10.f), float3(12.f, 12.f, 12.f), 1.f}}, float3(10.f, 10.f, 10.f),
			float3(12.f, 12.f, 12.f), 1.f},
		// The new primitive's reach from the joint centre decides: 2 + 2.5.
		{"two", {{float3(-1.f, -1.f, -1.f), float3(1.f, 1.f, 1.f), 1.5f}, {float3(3.f, -1.f, -1.f), float3(5.f, 1.f, 1.f), 2.5f}},
			float3(-1.f, -1.f, -1.f), float3(5.f, 1.f, 1.f), 4.5f},
		// The old sphere's reach from the joint centre decides: 2 + 3.
		{"two, old wider", {{float3(-1.f, -1.f, -1.f), float3(1.f, 1.f, 1.f), 3.f}, {float3(3.f, -1.f, -1.f), float3(5.f, 1.f, 1.f), .5f}},
			float3(-1.f, -1.f, -1.f), float3(5.f, 1.f, 1.f), 5.f},
	};
	for (const Case& c : cases)
	{
		lang::Ptr<hgr::Mesh> m = new hgr::Mesh;
		for (const Box& b : c.boxes)
		{
			lang::Ptr<gr::Primitive> p = primitive( "mesh" );
			p->setBound( b.min, b.max, b.radius );
			m->addPrimitive( p );
		}
		m->computeBound();
		EXPECT_EQ( m->boundMin(), c.min ) << c.name;
		EXPECT_EQ( m->boundMax(), c.max ) << c.name;
		EXPECT_NEAR( m->boundRadius(), c.radius, 1e-5f ) << c.name;
		EXPECT_FALSE( m->boundWorld() ) << c.name;
	}

	// A skinned primitive anywhere: an infinite box, the radius as it was.
	lang::Ptr<gr::Primitive> plain = primitive( "mesh" );
	plain->setBound( float3(-1.f, -1.f, -1.f), float3(1.f, 1.f, 1.f), 1.f );
	gr::VertexFormat skinnedFormat;
	// The weights in the vertex format are enough to make a primitive count as skinned; this one
	// has no used bones set.
	skinnedFormat.addPosition().addWeights( gr::VertexFormat::V4_32, gr::VertexFormat::V4_8 );
	lang::Ptr<gr::Primitive> skinned = primitive( "mesh", 0, 1, skinnedFormat );
	mesh->addPrimitive( plain );
	mesh->addPrimitive( skinned );
	// 7 differs from the plain primitive's 1, so a computed radius would show. A skinned mesh
	// needs its radius set by the caller, as computeBound leaves it alone.
	mesh->setBoundRadius( 7.f );
	mesh->computeBound();
	EXPECT_EQ( mesh->boundMin(), float3(-1e10f, -1e10f, -1e10f) );
	EXPECT_EQ( mesh->boundMax(), float3(1e10f, 1e10f, 1e10f) );
	EXPECT_EQ( mesh->boundRadius(), 7.f );
}

TEST_F(MeshTest, CopySharesPrimitivesAndLights)
{
	lang::Ptr<gr::Primitive> p = primitive( "mesh" );
	mesh->addPrimitive( p );
	lang::Ptr<hgr::Light> l = light( float3(), float3(1.f, 1.f, 1.f) );
	mesh->addLight( l );
	// Bones are nodes the mesh refers to, so the copy follows the same node as the original.
	mesh->addBone( root, float3x4(2.f) );
	mesh->setBillBoard( true );
	mesh->setBoundRadius( 3.f );
	lang::Ptr<hgr::Node> copy = mesh->clone();
	ASSERT_TRUE( copy );
	EXPECT_EQ( copy->classId(), hgr::Node::NODE_MESH );
	hgr::Mesh* m = static_cast<hgr::Mesh*>( copy.ptr() );
	EXPECT_EQ( m->getPrimitive(0), p.ptr() );
	EXPECT_EQ( m->getLight(0), l.ptr() );
	EXPECT_EQ( m->getBone(0), root.ptr() );
	EXPECT_EQ( m->getBoneInverseRestTransform(0), float3x4(2.f) );
	EXPECT_TRUE( m->billBoard() );
	EXPECT_EQ( m->boundRadius(), 3.f );

	lang::Array<gr::Shader*> shaders;
	// The same primitive twice: getShaders adds one entry for each primitive and does not drop
	// repeats, so a caller must allow for them.
	mesh->addPrimitive( p );
	mesh->getShaders( shaders );
	ASSERT_EQ( shaders.size(), 2 );
	EXPECT_EQ( shaders[0], shaders[1] );

	mesh->removePrimitive( 0 );
	EXPECT_EQ( mesh->primitives(), 1 );
	mesh->removePrimitives();
	mesh->removeLight( 0 );
	mesh->removeBone( 0 );
	EXPECT_EQ( mesh->primitives(), 0 );
	EXPECT_EQ( mesh->lights(), 0 );
	EXPECT_EQ( mesh->bones(), 0 );
	// Emptying the original leaves the copy's list alone; only the elements are shared.
	EXPECT_EQ( m->primitives(), 1 );
}

TEST_F(MeshTest, IndexesOutsideTheListsThrow)
{
	mesh->addPrimitive( primitive("mesh") );
	// With one primitive only index 0 is valid. The bone and light lists are empty, so there even
	// 0 throws.
	EXPECT_THROW( mesh->removePrimitive(1), lang::Exception );
	EXPECT_THROW( mesh->getPrimitive(-1), lang::Exception );
	EXPECT_THROW( mesh->removeBone(0), lang::Exception );
	EXPECT_THROW( mesh->getBone(0), lang::Exception );
	EXPECT_THROW( mesh->getBoneInverseRestTransform(0), lang::Exception );
	EXPECT_THROW( mesh->removeLight(0), lang::Exception );
	EXPECT_THROW( mesh->getLight(0), lang::Exception );
	EXPECT_EQ( mesh->primitives(), 1 );
}

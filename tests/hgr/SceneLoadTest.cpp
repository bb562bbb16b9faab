// Loading whole scene files, written by the test builder, on the recording
// fake context: every record, every version, the loader's checks and the
// repairs of damaged files, lights, bones, user properties and the run-time
// operations on loaded scenes.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/ParticleSystem.h>
#include <hgr/Scene.h>
#include <hgr/TransformAnimation.h>
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"
#include "hgr/ParticleTestSupport.h"
#include "hgr/RecordingResourceManager.h"
#include "hgr/SceneFileBuilder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using math::float3;
using math::float4;
using math::float3x4;
using hgrtest::SceneFileBuilder;

// An identity matrix with its translation part replaced, so the records placed with it are moved
// but neither turned nor scaled.
float3x4 translation( float x, float y, float z )
{
	float3x4 tm( 1.f );
	tm.setTranslation( float3(x, y, z) );
	return tm;
}

// Walks the sibling chain from firstChild(), so the names come in link order, newest link first
// when children were added at the front. Grandchildren are left out, which lets a test see that a
// node hangs below another one.
std::vector<std::string> childNames( const hgr::Node* node )
{
	std::vector<std::string> names;
	for (const hgr::Node* c = node->firstChild(); c; c = c->nextSibling())
		names.push_back( c->name().c_str() );
	return names;
}

// Each test gets its own instance, hence its own folder, fake context and recording manager.
// Within one test those are shared by all loads: the manager's records add up, and a setting
// changed on the context stays for the loads that follow.
class SceneLoad : public ::testing::Test
{
public:
	std::string dir;
	std::string path;
	testgr::FakeContext context;
	// Kept by the fixture and handed to each scene, so that a test can read which files the loader
	// asked for, and can name files that are to fail.
	lang::Ptr<hgrtest::RecordingResourceManager> resources;

	void SetUp() override
	{
		// mkdtemp() replaces the six X characters in place, so the pattern goes into a writable
		// buffer with a terminating zero of its own.
		std::string pattern = ::testing::TempDir() + "hgr-scene-XXXXXX";
		std::vector<char> buf( pattern.begin(), pattern.end() );
		buf.push_back( 0 );
		// A fatal failure in SetUp() makes gtest skip the test body, so no test runs without its
		// folder.
		ASSERT_NE( nullptr, mkdtemp(buf.data()) );
		dir = buf.data();
		path = dir + "/test.hgr";
		resources = new hgrtest::RecordingResourceManager( &context, particletest::simpleDescription() );
	}

	void TearDown() override
	{
		// rmdir() removes only an empty folder, so the file has to go first. In a test that wrote
		// no file unlink() merely fails, and its result is ignored.
		unlink( path.c_str() );
		rmdir( dir.c_str() );
	}

	// Loads whatever is at path now; the caller has to write the file first. The default folders
	// are what the expected names such as "tex/wall.png" and "fx/diffuse" start with.
	lang::Ptr<hgr::Scene> load( const std::string& textures = "tex", const std::string& shaders = "fx",
		const std::string& particles = "prt" )
	{
		return new hgr::Scene( &context, path.c_str(), resources, textures.c_str(), shaders.c_str(), particles.c_str() );
	}

	/** b loaded; a failure is reported with its message. */
	lang::Ptr<hgr::Scene> load( SceneFileBuilder& b )
	{
		b.write( path );
		try
		{
			return load();
		}
		catch (const lang::Exception& e)
		{
			// The message is recorded before the exception is passed on. Passing it on ends the
			// test there, so the caller does not go on with a scene that was never made.
			ADD_FAILURE() << e.getMessage().format().c_str();
			throw;
		}
	}

	// ASSERT_NE needs a function returning void, so the writing is kept apart from failure(),
	// which returns a string. Mode "wb" empties the file first, so nothing of a longer earlier
	// scene remains behind shorter bytes.
	void writeBytes( const std::vector<uint8_t>& bytes )
	{
		FILE* f = fopen( path.c_str(), "wb" );
		ASSERT_NE( nullptr, f );
		fwrite( bytes.data(), 1, bytes.size(), f );
		fclose( f );
	}

	/** The message of the exception that loading the bytes raises ("no exception" when it loads). */
	std::string failure( const std::vector<uint8_t>& bytes )
	{
		writeBytes( bytes );
		try
		{
			// The scene is dropped at once, as only the outcome of the load counts here. An
			// exception of a type other than the two below passes through to the test.
			load();
		}
		catch (const io::DataCorruptedException& e)
		{
			return e.getMessage().format().c_str();
		}
		catch (const io::IOException& e)
		{
			// The prefix lets an expected text tell a read error from a failed check of the data,
			// which comes back as the bare message.
			return std::string("IOException: ") + e.getMessage().format().c_str();
		}
		return "no exception";
	}

	std::string failure( SceneFileBuilder& b )
	{
		// Builds afresh, so changes made to b since its last build are in the bytes that get
		// loaded.
		return failure( b.build() );
	}

	/** pattern formatted as the loader formats its messages, {0} being the file. */
	std::string msg( const char* pattern, const lang::Formattable& a = lang::Formattable(),
		const lang::Formattable& b = lang::Formattable(), const lang::Formattable& c = lang::Formattable() )
	{
		// The arguments a, b and c fill {1}, {2} and {3}. A pattern with fewer places leaves the
		// rest at their empty defaults.
		return lang::Format( pattern, lang::String(path.c_str()), a, b, c ).format().c_str();
	}
};

/** A scene with one of every record. */
SceneFileBuilder fullScene()
{
	// Nodes are numbered through the record kinds in turn: meshes, cameras, lights, dummies, line
	// sets, plain nodes. Here that gives box 0, cam 1, lamp 2, marker 3, wire 4 and group 5.
	// Parents, bones and the order of the animations all use these numbers, so adding a record
	// shifts every later one, and the damage table counts on them too.
	SceneFileBuilder b;
	b.fogType = 1;
	b.fogStart = 5.f;
	b.fogEnd = 50.f;
	b.fogColor = float3( 0.5f, 0.25f, 0.125f );
	// The number is the texture type: 0 is asked from the manager as a plain texture, 1 as a cube
	// texture. The damage table uses 2 as an invalid type.
	b.textures.push_back( {"wall.png", 0} );
	b.textures.push_back( {"sky.dds", 1} );
	hgrtest::MaterialRecord m;
	m.name = "stone";
	m.shader = "diffuse";
	m.flags = 3;
	// The numbers are positions in b.textures, so BASEMAP gets wall.png and ENVMAP gets the cube
	// texture sky.dds. With two textures, 2 is the first index out of range.
	m.textures = {{"BASEMAP", 0}, {"ENVMAP", 1}};
	m.vectors = {{"AMBIENT", float4(0.1f, 0.2f, 0.3f, 0.4f)}};
	m.floats = {{"SHININESS", 12.f}};
	b.materials.push_back( m );
	// Two triangles over four vertices, sharing the edge between 1 and 2. The last vertex, (2, 2,
	// 0), is also the upper corner of the bound that the tests expect.
	b.primitives.push_back( hgrtest::PrimitiveRecord::triangles(
		{float3(0, 0, 0), float3(2, 0, 0), float3(0, 2, 0), float3(2, 2, 0)},
		{float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(1, 1, 0, 0)}, {0, 1, 2, 2, 1, 3}) );
	hgrtest::MeshRecord mesh;
	mesh.node.name = "box";
	mesh.node.id = 11;
	mesh.primitives = {0};
	// Node 5 is group, a plain node that comes after the mesh in the numbering; a bone may point
	// forward. The translation is the bone's inverse rest transform.
	mesh.bones = {{5, translation(1, 0, 0)}};
	b.meshes.push_back( mesh );
	hgrtest::CameraRecord camera;
	camera.node.name = "cam";
	// Puts cam under group although group has the higher number, so parents can be linked only
	// once all nodes exist.
	camera.node.parent = 5;
	camera.front = 0.5f;
	camera.back = 200.f;
	camera.fov = 1.2f;
	b.cameras.push_back( camera );
	hgrtest::LightRecord light;
	light.node.name = "lamp";
	// Bit 0 enables the light; with flags of 0 a light is given to no mesh.
	light.node.flags = 1 | (3 << 2);
	light.color = float3( 1.f, 0.5f, 0.f );
	light.attenStart = 2.f;
	light.attenEnd = 20.f;
	light.inner = 0.25f;
	light.outer = 0.5f;
	// Loads as a spot light, and is the highest valid type: the damage table has 4 refused.
	light.type = 3;
	b.lights.push_back( light );
	hgrtest::DummyRecord dummy;
	dummy.node.name = "marker";
	dummy.boxMin = float3( -1, -2, -3 );
	dummy.boxMax = float3( 1, 2, 3 );
	b.dummies.push_back( dummy );
	hgrtest::LinesRecord lines;
	lines.node.name = "wire";
	lines.lines = {{float3(0, 0, 0), float3(1, 0, 0)}, {float3(0, 1, 0), float3(0, 1, 5)}};
	// One path over the two lines. The line and path messages in the damage table show these
	// counts, 2 and 1, wherever the count itself is left undamaged.
	lines.paths = {{0, 1}};
	b.lineSets.push_back( lines );
	hgrtest::NodeRecord group;
	group.name = "group";
	group.transform = translation( 0, 10, 0 );
	group.id = 77;
	b.nodes.push_back( group );
	// One animation for each node, under the node's name and in node order. The loader compares
	// both the count and the names, so a node added above needs its entry at the matching place
	// here.
	for (const char* name : {"box", "cam", "lamp", "marker", "wire", "group"})
		b.animations.push_back( {name, hgrtest::keyframeAnimation({float3(1, 2, 3), float3(2, 3, 4)},
			{float4(0, 0, 0, 1)}, {}), {}} );
	// The property names are in lower case here and in mixed case in PerspectiveCorrectionLevels;
	// both spellings are recognised. The entry's first string is the name of the node it applies
	// to.
	b.properties = {{"box", "perspectivecorrection = 7\nbillboard = yes\n"}, {"group", "particle = smoke\ntime = 1.5\n"}};
	return b;
}

TEST_F(SceneLoad, EveryRecordOfTheCurrentVersion)
{
	// The builder's default version is the current one, so this test covers the newest layout; the
	// older ones are loaded by the next test.
	SceneFileBuilder b = fullScene();
	lang::Ptr<hgr::Scene> scene = load( b );

	EXPECT_EQ( hgr::Node::NODE_SCENE, scene->classId() );
	EXPECT_EQ( lang::String(path.c_str()), scene->name() );
	EXPECT_EQ( hgr::Scene::FOG_LINEAR, scene->fogType() );
	EXPECT_EQ( 5.f, scene->fogStart() );
	EXPECT_EQ( 50.f, scene->fogEnd() );
	EXPECT_EQ( float3(0.5f, 0.25f, 0.125f), scene->fogColor() );

	// One texture in each list shows that the type in the record chose the manager's call, and
	// that the folder was put in front with a slash.
	EXPECT_EQ( std::vector<std::string>{"tex/wall.png"}, resources->textures );
	EXPECT_EQ( std::vector<std::string>{"tex/sky.dds"}, resources->cubeTextures );
	EXPECT_EQ( std::vector<std::string>{"fx/diffuse"}, resources->shaders );
	EXPECT_EQ( std::vector<int>{3}, resources->shaderFlags );

	hgr::Mesh* box = static_cast<hgr::Mesh*>( scene->findNodeByName("box") );
	ASSERT_TRUE( box );
	EXPECT_EQ( hgr::Node::NODE_MESH, box->classId() );
	EXPECT_EQ( 11, box->id() );
	ASSERT_EQ( 1, box->primitives() );
	gr::Primitive* p = box->getPrimitive( 0 );
	EXPECT_EQ( 4, p->vertices() );
	EXPECT_EQ( 6, p->indices() );
	EXPECT_EQ( gr::Primitive::PRIM_TRI, p->type() );
	float4 tex[4];
	p->getVertexTextureCoordinates( 0, 0, tex, 4 );
	// The file holds two components for each texture coordinate, as the format DT_TEX0=V2_32
	// shows. Read back as four, the last two are 0.
	EXPECT_EQ( float4(1, 1, 0, 0), tex[3] );
	int indices[6];
	p->getIndices( 0, indices, 6 );
	EXPECT_EQ( 3, indices[5] );
	EXPECT_EQ( float3(2, 2, 0), p->boundMax() );
	gr::Shader* shader = p->shader();
	ASSERT_TRUE( shader );
	EXPECT_EQ( lang::String("stone"), shader->name() );
	EXPECT_EQ( float4(0.1f, 0.2f, 0.3f, 0.4f), shader->getVector("AMBIENT") );
	EXPECT_EQ( 12.f, shader->getFloat("SHININESS") );
	ASSERT_TRUE( shader->getTexture("BASEMAP") );
	EXPECT_EQ( gr::ContextObject::CLASSID_CUBETEXTURE, shader->getTexture("ENVMAP")->classId() );
	// The cast holds because the primitives are made by the fake context. The 7 comes from box's
	// user properties, which the loader passes on to the mesh's primitive.
	EXPECT_EQ( 7, static_cast<testgr::FakePrimitive*>(p)->perspectiveCorrection() );
	EXPECT_TRUE( box->billBoard() );
	// Bound of the primitive, computed before the bone was attached.
	EXPECT_EQ( float3(2, 2, 0), box->m_boundMax );
	// The bone was given as node 5, so finding group here shows that the index was resolved over
	// all nodes and not just among the meshes.
	ASSERT_EQ( 1, box->bones() );
	EXPECT_EQ( lang::String("group"), box->getBone(0)->name() );
	EXPECT_EQ( translation(1, 0, 0), box->getBoneInverseRestTransform(0) );
	// The one enabled light.
	ASSERT_EQ( 1, box->lights() );
	EXPECT_EQ( lang::String("lamp"), box->getLight(0)->name() );

	hgr::Camera* cam = static_cast<hgr::Camera*>( scene->findNodeByName("cam") );
	ASSERT_TRUE( cam );
	EXPECT_EQ( hgr::Node::NODE_CAMERA, cam->classId() );
	EXPECT_EQ( 0.5f, cam->front() );
	EXPECT_EQ( 200.f, cam->back() );
	EXPECT_FLOAT_EQ( 1.2f, cam->horizontalFov() );
	// Parent 5 in the record, a node that comes later in the file.
	EXPECT_EQ( lang::String("group"), cam->parent()->name() );

	hgr::Light* lamp = static_cast<hgr::Light*>( scene->findNodeByName("lamp") );
	ASSERT_TRUE( lamp );
	EXPECT_EQ( hgr::Light::TYPE_SPOT, lamp->type() );
	EXPECT_EQ( float3(1.f, 0.5f, 0.f), lamp->color() );
	EXPECT_EQ( 2.f, lamp->farAttenStart() );
	EXPECT_EQ( 20.f, lamp->farAttenEnd() );
	EXPECT_EQ( 0.25f, lamp->innerCone() );
	EXPECT_EQ( 0.5f, lamp->outerCone() );

	hgr::Dummy* marker = static_cast<hgr::Dummy*>( scene->findNodeByName("marker") );
	ASSERT_TRUE( marker );
	EXPECT_EQ( float3(-1, -2, -3), marker->boxMin() );
	EXPECT_EQ( float3(1, 2, 3), marker->boxMax() );

	hgr::Lines* wire = static_cast<hgr::Lines*>( scene->findNodeByName("wire") );
	ASSERT_TRUE( wire );
	ASSERT_EQ( 2, wire->lines() );
	EXPECT_EQ( float3(0, 1, 5), wire->getLine(1).m_end );
	// The line records give no colours, and both ends come out opaque white.
	EXPECT_EQ( float4(1, 1, 1, 1), wire->getLine(1).m_startColor );
	EXPECT_EQ( float4(1, 1, 1, 1), wire->getLine(1).m_endColor );
	ASSERT_EQ( 1, wire->paths() );
	EXPECT_EQ( 1, wire->getPath(0).m_value1 );
	// This shader is asked from the context directly, once for the single line set; the manager's
	// list above holds only the material's shader.
	EXPECT_EQ( 1, context.m_shaderCalls["lines-alpha"] );

	hgr::Node* group = scene->findNodeByName( "group" );
	ASSERT_TRUE( group );
	EXPECT_EQ( 77, group->id() );
	EXPECT_EQ( float3(0, 10, 0), group->position() );
	// Linked in list order, each first: the scene's children are reversed.
	EXPECT_EQ( (std::vector<std::string>{"group", "wire", "marker", "lamp", "box"}), childNames(scene) );
	// The particle system comes first under its node, then the camera.
	ASSERT_TRUE( group->firstChild() );
	// The property "particle = smoke" made this node. It was linked in front of cam, so code that
	// takes a loaded node's first child may meet a particle system there.
	EXPECT_EQ( hgr::Node::NODE_PARTICLESYSTEM, group->firstChild()->classId() );
	EXPECT_EQ( 1.5f, static_cast<hgr::ParticleSystem*>(group->firstChild())->delay() );
	EXPECT_EQ( lang::String("cam"), group->firstChild()->nextSibling()->name() );
	ASSERT_EQ( 1u, resources->particleSystems.size() );
	// The property value gets the particle folder in front and ".prs" behind. The texture and
	// shader folders are handed on as they were given to the scene.
	EXPECT_EQ( "prt/smoke.prs", resources->particleSystems[0].path );
	EXPECT_EQ( "tex", resources->particleSystems[0].texturePath );
	EXPECT_EQ( "fx", resources->particleSystems[0].shaderPath );

	ASSERT_TRUE( scene->transformAnimations() );
	EXPECT_EQ( 6, scene->transformAnimations()->size() );
	ASSERT_TRUE( scene->userProperties() );
	EXPECT_EQ( 2, scene->userProperties()->size() );
}

TEST_F(SceneLoad, EveryVersionLoadsTheSameScene)
{
	// The list goes from the oldest version that loads, as 169 is refused, to the current one,
	// with pairs on both sides of 180 and 190 where the expected platform or the layout may
	// change.
	const int versions[] = {170, 179, 180, 189, 190, 191, 192, 193};
	for (int version : versions)
	{
		SCOPED_TRACE( version );
		SceneFileBuilder b = fullScene();
		b.version = version;
		// Files before 180 count as "dx" files, and the loader refuses a file whose platform
		// differs from the context's. The context therefore has to be switched before each load.
		context.m_platform = version < 180 ? gr::Context::PLATFORM_DX : gr::Context::PLATFORM_GL2;
		lang::Ptr<hgr::Scene> scene = load( b );
		hgr::Mesh* box = static_cast<hgr::Mesh*>( scene->findNodeByName("box") );
		ASSERT_TRUE( box );
		float4 tex[4];
		box->getPrimitive( 0 )->getVertexTextureCoordinates( 0, 0, tex, 4 );
		EXPECT_EQ( float4(1, 1, 0, 0), tex[3] );
		// Node ids from 191 on.
		EXPECT_EQ( version >= 191 ? 77 : 0, scene->findNodeByName("group")->id() );
		hgr::TransformAnimation* a = scene->transformAnimations()->get( "group" );
		ASSERT_TRUE( a );
		EXPECT_EQ( 2, a->positionKeys() );
		// Key 1 is the second of the two position keys. At ten keys a second two keys last 0.2
		// seconds, the end time expected below.
		EXPECT_EQ( float3(2, 3, 4), a->getPositionKey(1) );
		EXPECT_FLOAT_EQ( 0.2f, a->endTime() );
	}
}

TEST_F(SceneLoad, OldFilesArePlatformZero)
{
	// The context starts as "gl2", so a file of version 179, taken as "dx", has to be refused
	// until the context is switched below.
	SceneFileBuilder b = fullScene();
	b.version = 179;
	b.write( path );
	EXPECT_EQ( msg("Cannot load scene file {0}, invalid platform (file:{1}, current:{2})", "dx", "gl2"),
		failure(b) );
	// The same file now loads, so the platform was the only reason for the refusal above.
	context.m_platform = gr::Context::PLATFORM_DX;
	EXPECT_NO_THROW( load(b) );
}

TEST_F(SceneLoad, TimedAnimationEndTimeByVersion)
{
	// The two versions give the same three position keys but different end times: 193 brings the
	// 2.5 given to the builder, while for 192 the time follows from the key count and rate.
	for (int version : {192, 193})
	{
		SceneFileBuilder b;
		b.version = version;
		// The last value is the parent's node number; -1 puts the node directly under the scene.
		b.nodes.push_back( {"n", float3x4(1.f), 1, 0, -1} );
		b.animations.push_back( {"n", hgrtest::timedAnimation({float4(0, 0, 0, 0), float4(1, 0, 0, 1),
			float4(4, 0, 0, 2)}, 2.5f), {}} );
		lang::Ptr<hgr::Scene> scene = load( b );
		hgr::TransformAnimation* a = scene->transformAnimations()->get( "n" );
		ASSERT_TRUE( a );
		ASSERT_TRUE( a->positionAnim() );
		EXPECT_EQ( 3, a->positionAnim()->keys() );
		// 192: one rotation key at rate 10.
		EXPECT_FLOAT_EQ( version == 192 ? 0.1f : 2.5f, a->endTime() ) << version;
	}
}

/** One damaged field of the full scene and the message it raises. */
struct Damage
{
	// Printed with a mismatch, as the messages alone often do not tell two entries apart: several
	// damages of one field raise the same text.
	const char* name;
	// Gets the builder for its offsets and the bytes to change. The offsets are those of the
	// undamaged build, so a patch that inserts bytes must look up its places before it does so.
	std::function<void(SceneFileBuilder&, std::vector<uint8_t>&)> patch;
	// A function and not a plain string, because the expected text contains the path of the test's
	// temporary folder, known only at run time.
	std::function<std::string(SceneLoad&)> message;
};

// Each entry damages one thing in an otherwise good file, so the check it is meant for is the
// first to object. The bytes differ from the good ones by that patch alone, and the whole message
// is compared, including the value that was found wrong.
TEST_F(SceneLoad, EachDamageRaisesItsMessage)
{
	using B = SceneFileBuilder;
	using V = std::vector<uint8_t>;
	// Counts are tried in two ways. Some break a fixed limit, such as 65536 vertices or 100001
	// lines. Others stay within it but ask for more than the file holds, such as 60000 vertices or
	// 90000 lines, and must be refused with the same message instead of a read error. For the
	// two-node cycle group gets parent 1, cam, whose parent is already group. The used-bone entry
	// turns an empty list into a list of one, bone 1, in a mesh whose single bone is number 0.
	const Damage damages[] = {
		// The stream's checks.
		{"tag", [](B&, V& v) {v[0] = 'H';},
			[](SceneLoad& t) {return t.msg("Scene file \"{0}\" does not start with 'hgrf' tag");}},
		{"version", [](B& b, V& v) {hgrtest::putInt16(v, b.at("version"), 169);},
			[](SceneLoad& t) {return t.msg("Scene file \"{0}\" is version 1.69, should be 1.93");}},
		{"check id", [](B& b, V& v) {hgrtest::putInt32(v, b.at("check3"), 0x1234);},
			[](SceneLoad& t) {return t.msg("Failed to load scene file \"{0}\", check id was 1234 but should be 12345603");}},
		{"element type", [](B& b, V& v) {v[b.at("primitive0.format") + 3] = 'X';},
			[](SceneLoad& t) {return t.msg("Invalid vertex data type in \"{0}\": XT_POSITION");}},
		{"element format", [](B& b, V& v) {v[b.at("primitive0.format") + 3 + 11 + 2] = 'X';},
			[](SceneLoad& t) {return t.msg("Invalid vertex data format in \"{0}\": X3_32");}},
		{"vertex count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("primitive0.vertices"), 65536);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid vertex count ({1}).", 65536);}},
		{"negative vertex count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("primitive0.vertices"), -3);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid vertex count ({1}).", -3);}},
		{"vertices past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("primitive0.vertices"), 60000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid vertex count ({1}).", 60000);}},
		{"face index count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("primitive0.indices"), -1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid face index count ({1}).", -1);}},
		{"70,000 indices", [](B& b, V& v) {hgrtest::putInt32(v, b.at("primitive0.indices"), 70000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid face index count ({1}).", 70000);}},
		{"indices past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("primitive0.indices"), 60000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid face index count ({1}).", 60000);}},
		{"primitive type", [](B& b, V& v) {hgrtest::putInt16(v, b.at("primitive0.type"), 7);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Primitive type ({1}) invalid", 7);}},
		{"face vertex index", [](B& b, V& v) {v[b.at("primitive0.indexdata") + 8] = 4;},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid face vertex index (face {1}).", 4);}},
		{"keyframe dimension", [](B& b, V& v) {hgrtest::putInt32(v, b.at("animation0") + 9, 2);},
			[](SceneLoad& t) {return t.msg("Keyframe sequence in {0} dimension invalid ({1})", 2);}},
		{"end behaviour", [](B& b, V& v) {v[b.at("animation2") + 3] = 9;},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid transform animation end behaviour ({1}).", 9);}},
		{"property count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("properties"), 1000001);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid user property set size ({1,d}).", 1000001);}},
		{"negative property count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("properties"), -2);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid user property set size ({1,d}).", -2);}},
		{"properties past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("properties"), 1000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid user property set size ({1,d}).", 1000);}},
		// The loader's checks.
		{"platform", [](B& b, V& v) {hgrtest::putInt16(v, b.at("platform"), 6);},
			[](SceneLoad& t) {return t.msg("Cannot load scene file {0}, invalid platform (file:{1}, current:{2})", "gl1", "gl2");}},
		{"unknown platform", [](B& b, V& v) {hgrtest::putInt16(v, b.at("platform"), 300);},
			[](SceneLoad& t) {return t.msg("Cannot load scene file {0}, invalid platform (file:{1}, current:{2})", "", "gl2");}},
		{"texture type", [](B& b, V& v) {hgrtest::putInt32(v, b.at("texture1.type"), 2);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid texture type (\"{1}\" type was {2})", "tex/sky.dds", 2);}},
		{"texture index", [](B& b, V& v) {hgrtest::putInt16(v, b.at("material0.texture1"), 2);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid texture index ({1}) in material \"{2}\"", 2, "stone");}},
		{"material index", [](B& b, V& v) {hgrtest::putInt16(v, b.at("primitive0.material"), 1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid material index ({1}), maximum is {2}.", 1, 1);}},
		{"primitive index", [](B& b, V& v) {hgrtest::putInt32(v, b.at("mesh0.primitive0"), -1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid primitive index ({1}) in primitive {2}.", -1, 0);}},
		{"front plane", [](B& b, V& v) {hgrtest::putFloat(v, b.at("camera0.front"), 0.00005f);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid front/back plane ({1}/{2}) in \"{3}\".", 0.00005f, 200.f, lang::String("cam"));}},
		{"back plane", [](B& b, V& v) {hgrtest::putFloat(v, b.at("camera0.back"), 0.25f);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid front/back plane ({1}/{2}) in \"{3}\".", 0.5f, 0.25f, lang::String("cam"));}},
		{"field of view", [](B& b, V& v) {hgrtest::putFloat(v, b.at("camera0.fov"), 3.125f);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid horizontal field-of-view ({1}) in \"{2}\".", 3.125f, "cam");}},
		{"inner cone", [](B& b, V& v) {hgrtest::putFloat(v, b.at("light0.inner"), 3.5f);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Light inner cone ({1}) invalid in object \"{2}\".", 3.5f, "lamp");}},
		{"outer cone", [](B& b, V& v) {hgrtest::putFloat(v, b.at("light0.outer"), -0.5f);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Light outer cone ({1}) invalid in object \"{2}\".", -0.5f, "lamp");}},
		{"light type", [](B& b, V& v) {v[b.at("light0.type")] = 4;},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Light type ({1}) invalid in object \"{2}\".", 4, "lamp");}},
		{"line count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("lines0.lines"), 100001);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid line/path count ({1}/{2})", 100001, 1);}},
		{"path count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("lines0.paths"), 3);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid line/path count ({1}/{2})", 2, 3);}},
		{"negative line count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("lines0.lines"), -1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid line/path count ({1}/{2})", -1, 1);}},
		{"lines past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("lines0.lines"), 90000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid line/path count ({1}/{2})", 90000, 1);}},
		{"animation count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("animations"), 5);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Transform animation count ({1}) does not match node count ({2}).", 5, 6);}},
		{"animation name", [](B& b, V& v) {v[b.at("animation1.name") + 2] = 'k';},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Transform animation ({1}) does not match node name ({2}).", "kam", "cam");}},
		{"parent index", [](B& b, V& v) {hgrtest::putInt32(v, b.at("node1.parent"), 6);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid node parent index ({1}) in \"{2}\".", 6, "cam");}},
		{"self parent", [](B& b, V& v) {hgrtest::putInt32(v, b.at("node5.parent"), 5);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid node parent index ({1}) in \"{2}\".", 5, "group");}},
		{"two-node cycle", [](B& b, V& v) {hgrtest::putInt32(v, b.at("node5.parent"), 1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid node parent index ({1}) in \"{2}\".", 1, "group");}},
		{"bone index", [](B& b, V& v) {hgrtest::putInt32(v, b.at("mesh0.bone0"), 6);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid bone index ({1}) in \"{2}\".", 6, "box");}},
		{"used bone", [](B& b, V& v) {v[b.at("primitive0.usedbones")] = 1; v.insert(v.begin() + b.at("primitive0.usedbones") + 1, 1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid bone index ({1}) in \"{2}\".", 1, "box");}},
		{"texture count past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("textures"), 1000000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid record count ({1,d}).", 1000000);}},
		{"negative mesh count", [](B& b, V& v) {hgrtest::putInt32(v, b.at("meshes"), -1);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid record count ({1,d}).", -1);}},
		{"node count past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("nodes"), 0x7FFFFFFF);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid record count ({1,d}).", 0x7FFFFFFF);}},
		{"bone count past the end", [](B& b, V& v) {hgrtest::putInt32(v, b.at("mesh0.bones"), 100000);},
			[](SceneLoad& t) {return t.msg("Failed to load scene \"{0}\". Invalid record count ({1,d}).", 100000);}},
		{"cut short", [](B& b, V& v) {v.resize(size_t(b.at("check8")));},
			[](SceneLoad& t) {return std::string("IOException: ") + lang::Format("Unexpected end of file in {0}.", lang::String(t.path.c_str())).format().c_str();}},
	};

	SceneFileBuilder b = fullScene();
	// The build comes first because the patches ask b.at() for offsets in it.
	const std::vector<uint8_t> good = b.build();
	// The undamaged bytes must load, otherwise a message below could come from the scene itself
	// and not from its damage.
	ASSERT_EQ( "no exception", failure(good) );
	for (const Damage& d : damages)
	{
		// A fresh copy for each entry keeps the damages from adding up.
		std::vector<uint8_t> bytes = good;
		d.patch( b, bytes );
		EXPECT_EQ( d.message(*this), failure(bytes) ) << d.name;
	}

	// A context that makes its primitives in another format.
	context.m_replacePrimitiveFormat = true;
	// The replacement format has positions only, while the file's primitive has texture
	// coordinates as well, so the loader must refuse the primitive it got from the context. This
	// stands last, as the switch on the context would spoil the loads above.
	context.m_primitiveFormat.addPosition( gr::VertexFormat::V3_32 );
	EXPECT_EQ( msg("Failed to load scene \"{0}\". Primitive vertex format ({1}) should be ({2})",
		"(DT_POSITION=V3_32, DT_TEX0=V2_32)", "(DT_POSITION=V3_32)"), failure(good) );
}

TEST_F(SceneLoad, MeshGetsTheNearestEnabledLightAfterLinking)
{
	SceneFileBuilder b;
	// The triangle's box spans 0 to 1 in x and y, so its centre lies at (0.5, 0.5, 0) in the
	// mesh's own space: (-9.5, 0.5, 0) for left and (10.5, 0.5, 0) for right.
	b.addTriangleMesh( "left" );
	b.meshes[0].node.transform = translation( -10, 0, 0 );
	b.addTriangleMesh( "right" );
	b.meshes[1].node.transform = translation( 10, 0, 0 );
	hgrtest::LightRecord a;
	a.node.name = "a";
	a.node.transform = translation( -8, 0, 0 );
	// b sits at +8 in its parent's space, near right; at -10.5 in the world, nearer to left's
	// box centre (-9.5, 0.5, 0) than a.
	hgrtest::LightRecord l2;
	l2.node.name = "b";
	l2.node.transform = translation( 8, 0, 0 );
	// Node 4 is flip: left 0, right 1, a 2, b 3, flip 4. Its move of -18.5 takes b from 8 to -10.5
	// in the world.
	l2.node.parent = 4;
	b.lights = {a, l2};
	b.nodes.push_back( {"flip", translation(-18.5f, 0, 0), 1, 0, -1} );
	lang::Ptr<hgr::Scene> scene = load( b );
	hgr::Mesh* left = static_cast<hgr::Mesh*>( scene->findNodeByName("left") );
	hgr::Mesh* right = static_cast<hgr::Mesh*>( scene->findNodeByName("right") );
	ASSERT_EQ( 1, left->lights() );
	ASSERT_EQ( 1, right->lights() );
	// From left's centre b is about 1.1 away and a about 1.6. From right's centre a, at -8, is
	// 18.5 away and b 21. Measured in its parent's space b would be only about 2.5 from right, and
	// the two lights would be swapped, so distances must be taken after linking.
	EXPECT_EQ( lang::String("b"), left->getLight(0)->name() );
	EXPECT_EQ( lang::String("a"), right->getLight(0)->name() );

	// The only light disabled: no mesh gets one.
	b.lights = {a};
	// Flags of 0 clear the enabling bit, and with no other light in the file left must end up with
	// none.
	b.lights[0].node.flags = 0;
	b.nodes.clear();
	scene = load( b );
	EXPECT_EQ( 0, static_cast<hgr::Mesh*>(scene->findNodeByName("left"))->lights() );
}

TEST_F(SceneLoad, FaceIndicesNeedTwoBytesInTheContext)
{
	SceneFileBuilder b;
	b.addTriangleMesh( "m" );
	// The file loads with the context's usual index size, so the failure below comes from the size
	// alone.
	ASSERT_EQ( "no exception", failure(b) );
	context.m_indexSize = 4;
	EXPECT_EQ( msg("Failed to load scene \"{0}\". Invalid face index size ({1}).", 4), failure(b) );
}

TEST_F(SceneLoad, PerspectiveCorrectionLevels)
{
	// A level of -1 marks a value that the loader must refuse; it is not a level the primitive
	// ever gets.
	struct Case { const char* value; int level; };
	const Case cases[] = {{"100", 100}, {"2.9", 2}, {"0", 0}, {"-0.5", 0}, {"101", -1}, {"-1", -1},
		{"1e10", -1}, {"-3e9", -1}, {"1e40", -1}};
	// A fraction is dropped toward zero: 2.9 gives 2, and -0.5 gives 0 and is accepted, while -1
	// and 101 are out of range. 1e10 and -3e9 do not fit a 32-bit integer and 1e40 not even a
	// float, so these must be refused and not wrapped into some level.
	for (const Case& c : cases)
	{
		SceneFileBuilder b;
		b.addTriangleMesh( "m" );
		b.properties = {{"m", std::string("PerspectiveCorrection = ") + c.value + "\n"}};
		if (c.level < 0)
		{
			// This message names the object first and the file second, so msg(), which puts the
			// file at {0}, cannot build it.
			EXPECT_EQ( lang::Format("Failed parse PerspectiveCorrection=<level 0-100> User Property field from object \"{0}\" in scene \"{1}\"",
				"m", lang::String(path.c_str())).format().c_str(), failure(b) ) << c.value;
			continue;
		}
		lang::Ptr<hgr::Scene> scene = load( b );
		hgr::Mesh* m = static_cast<hgr::Mesh*>( scene->findNodeByName("m") );
		EXPECT_EQ( c.level, static_cast<testgr::FakePrimitive*>(m->getPrimitive(0))->perspectiveCorrection() ) << c.value;
		// The properties of this mesh do not mention billboard, and without the entry it stays
		// off.
		EXPECT_FALSE( m->billBoard() );
	}
}

TEST_F(SceneLoad, ParticleSystemsFromProperties)
{
	SceneFileBuilder b;
	b.nodes.push_back( {"smoker", float3x4(1.f), 1, 0, -1} );
	// Parent 0 is smoker, which gives it a child of its own beside the system that the loader
	// attaches.
	b.nodes.push_back( {"child", float3x4(1.f), 1, 0, 0} );
	b.nodes.push_back( {"quiet", float3x4(1.f), 1, 0, -1} );
	b.properties = {{"smoker", "particle = smoke\ntime = 1.5\n"}, {"quiet", "particle = sub/steam\n"}};
	b.write( path );
	// Empty paths: the file's folder for the description, passed on empty.
	lang::Ptr<hgr::Scene> scene = load( "", "", "" );
	hgr::Node* smoker = scene->findNodeByName( "smoker" );
	ASSERT_EQ( hgr::Node::NODE_PARTICLESYSTEM, smoker->firstChild()->classId() );
	EXPECT_EQ( 1.5f, static_cast<hgr::ParticleSystem*>(smoker->firstChild())->delay() );
	// The system was put in front of the child that came from the file.
	EXPECT_EQ( lang::String("child"), smoker->firstChild()->nextSibling()->name() );
	hgr::Node* quiet = scene->findNodeByName( "quiet" );
	ASSERT_EQ( hgr::Node::NODE_PARTICLESYSTEM, quiet->firstChild()->classId() );
	// Without a time entry the delay is 0.
	EXPECT_EQ( 0.f, static_cast<hgr::ParticleSystem*>(quiet->firstChild())->delay() );
	// In pre-order: the scene's children are reversed.
	ASSERT_EQ( 2u, resources->particleSystems.size() );
	// The scene's children are quiet, then smoker, so quiet's description is loaded first although
	// its node comes last in the file. The folder within the property value, "sub/", is kept.
	EXPECT_EQ( dir + "/sub/steam.prs", resources->particleSystems[0].path );
	EXPECT_EQ( dir + "/smoke.prs", resources->particleSystems[1].path );
	EXPECT_EQ( "", resources->particleSystems[0].texturePath );
	EXPECT_EQ( "", resources->particleSystems[0].shaderPath );

	// A description that cannot be loaded fails the scene with the manager's exception.
	resources->failing.insert( dir + "/smoke.prs" );
	// The scene file from above is still in place; just the description now fails, and that is
	// enough to fail the whole scene.
	EXPECT_THROW( load("", "", ""), io::IOException );
}

TEST_F(SceneLoad, AttachedSystemsAreNotWalked)
{
	SceneFileBuilder b;
	b.nodes.push_back( {"emitter", float3x4(1.f), 1, 0, -1} );
	// The attached system is named after its description file; an entry of that name would attach another.
	b.properties = {{"emitter", "particle = smoke\n"}, {"prt/smoke.prs", "particle = smoke\n"}};
	lang::Ptr<hgr::Scene> scene = load( b );
	// One system, from emitter's entry. A second would mean that the loader had gone on into the
	// node it had just attached and found the entry under that node's name.
	EXPECT_EQ( 1u, resources->particleSystems.size() );
	hgr::Node* system = scene->findNodeByName( "emitter" )->firstChild();
	ASSERT_TRUE( system );
	EXPECT_EQ( nullptr, system->firstChild() );
}

TEST_F(SceneLoad, AnimationsAgainstNodes)
{
	// Without nodes any animations load, by any names.
	SceneFileBuilder b;
	// The builder has no nodes at this point, so there is nothing to hold the animations' count or
	// names against.
	b.animations.push_back( {"x", hgrtest::keyframeAnimation({float3(1, 0, 0)}, {float4(0, 0, 0, 1)}, {}), {}} );
	b.animations.push_back( {"y", hgrtest::keyframeAnimation({float3(2, 0, 0)}, {float4(0, 0, 0, 1)}, {}), {}} );
	lang::Ptr<hgr::Scene> scene = load( b );
	EXPECT_EQ( 2, scene->transformAnimations()->size() );

	// Three nodes and two animations fail.
	b.nodes = {{"x", float3x4(1.f), 1, 0, -1}, {"y", float3x4(1.f), 1, 0, -1}, {"z", float3x4(1.f), 1, 0, -1}};
	// The names x and y would match their nodes; the missing third animation is what fails.
	EXPECT_EQ( msg("Failed to load scene \"{0}\". Transform animation count ({1}) does not match node count ({2}).", 2, 3),
		failure(b) );

	// No animations at all: still a set.
	b = SceneFileBuilder();
	// The two sets differ for an empty file: the animations are an empty set, the user properties
	// a null pointer. Code that reads the properties must check for null first.
	scene = load( b );
	ASSERT_TRUE( scene->transformAnimations() );
	EXPECT_EQ( 0, scene->transformAnimations()->size() );
	EXPECT_EQ( nullptr, scene->userProperties() );
}

TEST_F(SceneLoad, UnknownOldKeyframeFormatFails)
{
	SceneFileBuilder b;
	// A version before 190 is used because the old layout gives the key format as text, which is
	// what is damaged here.
	b.version = 185;
	b.nodes.push_back( {"n", float3x4(1.f), 1, 0, -1} );
	// Rates, behaviour, then a position sequence of 1000 keys in an unknown format.
	std::vector<uint8_t> raw = {10, 10, 10, 0, 0, 0, 0x03, 0xE8, 0, 5, 'V', '9', '_', '3', '2'};
	// The bytes above are three rates and the behaviour, the key count 00 00 03 E8, which is 1000,
	// then the length 5 and the name "V9_32". Twenty more bytes are far too few for 1000 keys, yet
	// the unknown format must be the error reported, so it has to be looked at before the keys.
	raw.resize( raw.size() + 20, 0 );
	b.animations.push_back( {"n", nullptr, raw} );
	b.platform = gr::Context::PLATFORM_GL2;
	EXPECT_EQ( msg("Invalid vertex data format in \"{0}\": V9_32"), failure(b) );
}

TEST_F(SceneLoad, AMeshBelowItsOwnLightGoesWithTheScene)
{
	// The mesh's nearest light is its parent, which the loader gives it as its own.
	SceneFileBuilder b;
	// Parent 1 is the light, as the single mesh is node 0.
	b.addTriangleMesh( "mesh", 1 );
	hgrtest::LightRecord light;
	light.node.name = "lamp";
	b.lights.push_back( light );
	lang::Ptr<hgr::Scene> scene = load( b );
	// The test's own references to mesh and lamp keep both alive after the scene is gone, so that
	// their counts can be read.
	lang::Ptr<hgr::Mesh> mesh = static_cast<hgr::Mesh*>( scene->findNodeByName("mesh") );
	ASSERT_EQ( 1, mesh->lights() );
	lang::Ptr<hgr::Node> lamp = mesh->getLight( 0 );
	// The lamp holds the mesh as a child and the mesh holds the lamp as a light: a ring of
	// references that would keep both alive for good unless the scene breaks it when it goes.
	ASSERT_EQ( lamp.ptr(), mesh->parent() );

	scene = nullptr;
	// The mesh has let go of its light, so the single reference left on the lamp is the test's
	// own.
	EXPECT_EQ( 0, mesh->lights() );
	EXPECT_EQ( 1, lamp->references() );
	lamp = nullptr;
	// With the lamp gone too, no one but the test holds the mesh, so the ring left nothing behind.
	EXPECT_EQ( 1, mesh->references() );
}

TEST_F(SceneLoad, RunTimeOperationsOnALoadedScene)
{
	SceneFileBuilder b;
	b.addTriangleMesh( "mesh" );
	hgrtest::LightRecord light;
	light.node.name = "lamp";
	hgrtest::CameraRecord camera;
	camera.node.name = "cam";
	b.lights.push_back( light );
	b.cameras.push_back( camera );
	// Parent 2 is lamp, which gives the light a child and so keeps it through
	// removeLightsAndCameras() below.
	b.nodes.push_back( {"under lamp", float3x4(1.f), 1, 0, 2} );
	b.nodes.push_back( {"mover", float3x4(1.f), 1, 0, -1} );
	for (const char* name : {"mesh", "cam", "lamp", "under lamp", "mover"})
		b.animations.push_back( {name, hgrtest::keyframeAnimation({float3(1, 2, 3), float3(3, 2, 1)},
			{float4(0, 0, 0, 1)}, {}), {}} );
	b.properties = {{"mover", "particle = smoke\n"}};
	lang::Ptr<hgr::Scene> scene = load( b );

	// applyAnimations sets the transforms and advances the particle systems.
	scene->applyAnimations( 0.1f, 0.25f );
	EXPECT_EQ( float3(3, 2, 1), scene->findNodeByName("mover")->position() );
	hgr::ParticleSystem* system = static_cast<hgr::ParticleSystem*>( scene->findNodeByName("mover")->firstChild() );
	ASSERT_TRUE( system );
	EXPECT_EQ( 0.25f, system->time() );

	// camera() finds the loaded camera.
	hgr::Camera* cam = scene->camera();
	EXPECT_EQ( lang::String("cam"), cam->name() );

	// The light with a child stays, the childless camera goes.
	scene->removeLightsAndCameras();
	EXPECT_TRUE( scene->findNodeByName("lamp") );
	EXPECT_EQ( nullptr, scene->findNodeByName("cam") );
	// With the loaded camera removed, camera() makes a new one and links it as the scene's first
	// child. The second call must return that one and not add another.
	hgr::Camera* added = scene->camera();
	EXPECT_EQ( added, scene->camera() );
	EXPECT_EQ( added, scene->firstChild() );

	// Merging: the other scene's children come over reversed; its animations join the set.
	SceneFileBuilder other;
	other.nodes = {{"p", float3x4(1.f), 1, 0, -1}, {"q", float3x4(1.f), 1, 0, -1}};
	other.animations.push_back( {"p", hgrtest::keyframeAnimation({float3(0, 0, 0)}, {float4(0, 0, 0, 1)}, {}), {}} );
	other.animations.push_back( {"q", hgrtest::keyframeAnimation({float3(0, 0, 0)}, {float4(0, 0, 0, 1)}, {}), {}} );
	lang::Ptr<hgr::Scene> second = load( other );
	EXPECT_EQ( (std::vector<std::string>{"q", "p"}), childNames(second) );
	// The nodes are moved, not copied, so second has no children afterwards. Each is put in front
	// in turn, which turns q, p into p, q.
	scene->merge( second );
	EXPECT_EQ( nullptr, second->firstChild() );
	const std::vector<std::string> names = childNames( scene );
	ASSERT_GE( names.size(), 2u );
	EXPECT_EQ( "p", names[0] );
	EXPECT_EQ( "q", names[1] );
	// Five animations of the first scene and two of the second.
	EXPECT_EQ( 7, scene->transformAnimations()->size() );
	EXPECT_TRUE( scene->transformAnimations()->get("q") );

	// A default scene shares the merged set.
	lang::Ptr<hgr::Scene> empty = new hgr::Scene;
	empty->merge( scene );
	// The same pointer, so the two scenes hold one set between them, and an animation added
	// through one is seen through the other.
	EXPECT_EQ( scene->transformAnimations(), empty->transformAnimations() );
}

TEST_F(SceneLoad, BoundBoxOfUnboundedVisualsIsZero)
{
	SceneFileBuilder b;
	hgrtest::LinesRecord lines;
	lines.node.name = "wire";
	lines.lines = {{float3(-5, 0, 0), float3(5, 0, 0)}};
	b.lineSets.push_back( lines );
	lang::Ptr<hgr::Scene> scene = load( b );
	// Starting from 1 shows that getBoundBox() writes both corners even when nothing in the scene
	// has a bound.
	float3 mn( 1, 1, 1 ), mx( 1, 1, 1 );
	scene->getBoundBox( &mn, &mx );
	EXPECT_EQ( float3(0, 0, 0), mn );
	EXPECT_EQ( float3(0, 0, 0), mx );

	b.addTriangleMesh( "tri" );
	b.meshes[0].node.transform = translation( 0, 0, 5 );
	scene = load( b );
	scene->getBoundBox( &mn, &mx );
	// The lines are still in the scene but do not count; with them the lower x would be -5. The
	// box is the triangle's alone, moved by 5 along z, so the mesh's transform is applied.
	EXPECT_EQ( float3(0, 0, 5), mn );
	EXPECT_EQ( float3(1, 1, 5), mx );
}

TEST_F(SceneLoad, PathsAreNotCut)
{
	SceneFileBuilder b;
	// The name has 204 characters. A folder of 60 and a slash make it 265, which must raise an
	// error, as a shortened path could name another file.
	b.textures.push_back( {std::string(200, 'a') + ".png", 0} );
	b.write( path );
	// Fine alone, too long with a folder in front.
	EXPECT_NO_THROW( load("", "fx", "prt") );
	try
	{
		load( std::string(60, 't'), "fx", "prt" );
		// Reached only if the load succeeds, which would mean that the long path was accepted.
		FAIL();
	}
	catch (const io::IOException& e)
	{
		// Only this part of the message is compared.
		EXPECT_NE( std::string::npos, std::string(e.getMessage().format().c_str()).find("Too long path name") );
	}
	EXPECT_TRUE( resources->textures.size() >= 1 );
}

TEST_F(SceneLoad, MissingFileFailsWithTheFileStreamsMessage)
{
	// SetUp() makes the folder but no file, and nothing is written here, so opening path has to
	// fail.
	EXPECT_THROW( load(), io::IOException );
}

} // namespace

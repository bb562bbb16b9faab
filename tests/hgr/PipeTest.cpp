// Render pipes on the recording fake context: the overlay quad and pass loop
// of the base class, the default pipe (fog, technique, priority range,
// target) and the glow pipe (targets, shaders, the passes of a frame and the
// trail exchange), over a pipe setup of a small scene of logging visuals.
#include <gtest/gtest.h>
#include <gr/GraphicsException.h>
#include <gr/Primitive.h>
#include <gr/SurfaceFormat.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/DefaultPipe.h>
#include <hgr/GlowPipe.h>
#include <hgr/PipeSetup.h>
#include <hgr/Scene.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "LoggingVisual.h"
#include "gr/FakeContext.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using hgrtest::addVisual;
using math::float3;
using math::float4;

// A camera at the origin looking along +z over visuals of the priorities
// 101, 3, 0, 0, -1 and -2 in front of it.
class PipeTest : public ::testing::Test
{
protected:
	// Members are initialised in the order of declaration: ctx refers to the object that context
	// owns, and setup is built from context, so context has to stay first.
	lang::Ptr<testgr::FakeContext>	context = new testgr::FakeContext;
	testgr::FakeContext&			ctx = *context;
	lang::Ptr<hgr::Node>			root = new hgr::Node;
	lang::Ptr<hgr::Camera>			camera = new hgr::Camera;
	lang::Ptr<hgr::PipeSetup>		setup = new hgr::PipeSetup( context );

	void SetUp() override
	{
		// The camera has to hang in the tree before the setup runs, because gathering finds the
		// visuals through the camera's root.
		camera->linkTo( root );
		addVisual( root, "high", float3(0.f, 0.f, 10.f) )->withPriority( ctx, 101 );
		addVisual( root, "three", float3(0.f, 0.f, 11.f) )->withPriority( ctx, 3 );
		addVisual( root, "zeroA", float3(0.f, 0.f, 12.f) )->withPriority( ctx, 0 );
		addVisual( root, "zeroB", float3(0.f, 0.f, 13.f) )->withPriority( ctx, 0 );
		addVisual( root, "minus1", float3(0.f, 0.f, 14.f) )->withPriority( ctx, -1 );
		addVisual( root, "minus2", float3(0.f, 0.f, 15.f) )->withPriority( ctx, -2 );
		// Gathers once for the whole test; the pipes draw from these lists. The visuals stand at
		// distances 10 to 15, all in view, and the count of six guards the expectations of the
		// tests that follow.
		setup->setup( camera );
		ASSERT_EQ( setup->visuals().size(), 6 );
		// The log starts empty for each test, without the creation of the scene's shaders or the
		// projection call of the setup. The glow tests rely on this when they name resources by
		// their creation calls.
		ctx.clearLog();
	}

	// Creates a texture without initial data. Tests that draw into it pass usage 8, the same value
	// the glow pipe gives its own targets.
	lang::Ptr<gr::Texture> texture( int width, int height, int usage = 0 )
	{
		return ctx.createTexture( width, height, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, usage );
	}
};

/** True for a visual's render call at its own shader's priority (a call that draws). */
bool draws( const testgr::Call& c )
{
	// Has to match the priorities given in SetUp. A visual added there needs an entry here too,
	// because at() throws for an unknown name.
	static const std::map<std::string, int> priorities = {{"high", 101}, {"three", 3}, {"zeroA", 0},
		{"zeroB", 0}, {"minus1", -1}, {"minus2", -2}};
	// The first argument of the call is the priority being drawn. A visual may be asked to render
	// at a priority that none of its shaders has, and such a call is logged without drawing.
	return priorities.at( c.text ) == int(c.args[0]);
}

/** The visuals' render calls that draw, as "name@priority". */
std::vector<std::string> drawn( const testgr::FakeContext& ctx )
{
	// Keeps the order of the log, so comparing the result checks the drawing order as well as the
	// selection.
	std::vector<std::string> out;
	for (const testgr::Call* c : ctx.calls("Visual::render"))
		if (draws(*c))
			out.push_back( c->text + "@" + std::to_string(int(c->args[0])) );
	return out;
}

// Compares component by component with float tolerance, so a failure tells which one is off.
void expectVector( const float4& v, float x, float y, float z, float w )
{
	EXPECT_FLOAT_EQ( v.x, x );
	EXPECT_FLOAT_EQ( v.y, y );
	EXPECT_FLOAT_EQ( v.z, z );
	EXPECT_FLOAT_EQ( v.w, w );
}

std::vector<float4> vertices( gr::Primitive* p, bool texCoords )
{
	// Sized to the vertex count up front, because the getters write straight into this storage.
	std::vector<float4> out( p->vertices() );
	if (texCoords)
		p->getVertexTextureCoordinates( 0, 0, out.data(), p->vertices() );
	else
		p->getVertexPositions( 0, out.data(), p->vertices() );
	return out;
}

} // namespace

// --- Pipe ----------------------------------------------------------------------

TEST_F(PipeTest, APipeNeedsASetup)
{
	// The constructors themselves reject a null setup, so a pipe that exists has one.
	EXPECT_THROW( hgr::DefaultPipe(nullptr, "Default", 0, 0), lang::Exception );
	EXPECT_THROW( hgr::GlowPipe(nullptr), lang::Exception );
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Default", 0, 0 );
	EXPECT_EQ( pipe->setup(), setup.ptr() );
}

TEST_F(PipeTest, OverlayQuadOnGl2HasTheTextureOriginAtTheBottom)
{
	lang::Ptr<gr::Primitive> quad = hgr::Pipe::createOverlayPrimitive( context, 256, 256 );
	ASSERT_EQ( ctx.count("createPrimitive"), 1 );
	EXPECT_EQ( ctx.calls("createPrimitive")[0]->args, (std::vector<double>{4, 4, 0, 2}) );
	EXPECT_EQ( ctx.calls("Primitive::lock")[0]->args[0], 2 );
	// One unlock for the lock: the vertex data is written in a single go and released before the
	// quad is handed out.
	EXPECT_EQ( ctx.count("Primitive::unlock"), 1 );
	EXPECT_EQ( quad->type(), gr::Primitive::PRIM_TRISTRIP );
	// Without indices the strip is drawn from its vertices in the order they are stored.
	EXPECT_EQ( quad->indices(), 0 );
	gr::VertexFormat format;
	format.addPosition( gr::VertexFormat::V3_32 ).addTextureCoordinate( gr::VertexFormat::V2_32 );
	EXPECT_TRUE( quad->vertexFormat() == format );

	const std::vector<float4> p = vertices( quad, false );
	const std::vector<float4> t = vertices( quad, true );
	ASSERT_EQ( p.size(), 4u );
	// Each row is x, y, u, v, in strip order: top left, top right, bottom left, bottom right. The
	// top edge has v = 1 and the bottom edge v = 0.
	const float expected[4][4] = {{-1, 1, 0, 1}, {1, 1, 1, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_FLOAT_EQ( p[i].x, expected[i][0] ) << i;
		EXPECT_FLOAT_EQ( p[i].y, expected[i][1] ) << i;
		EXPECT_FLOAT_EQ( p[i].z, 0.001f ) << i;
		EXPECT_FLOAT_EQ( t[i].x, expected[i][2] ) << i;
		EXPECT_FLOAT_EQ( t[i].y, expected[i][3] ) << i;
	}
}

// On this platform v runs from the top down, and half a texel is added to both coordinates. For
// 256 by 256 the shift is 0.5 / 256 = 0.001953125 each way.
TEST_F(PipeTest, OverlayQuadOnDxIsShiftedByHalfATexel)
{
	struct Case {int width; int height;};
	// The second size is not square, so swapping width and height would show: du is 0.5 / 512 and
	// dv is 0.5 / 128.
	for (Case c : {Case{256, 256}, Case{512, 128}})
	{
		lang::Ptr<testgr::FakeContext> dx = new testgr::FakeContext( 640, 480, gr::Context::PLATFORM_DX );
		lang::Ptr<gr::Primitive> quad = hgr::Pipe::createOverlayPrimitive( dx, c.width, c.height );
		const std::vector<float4> t = vertices( quad, true );
		const float du = 0.5f / float(c.width);
		const float dv = 0.5f / float(c.height);
		const float expected[4][2] = {{du, dv}, {1 + du, dv}, {du, 1 + dv}, {1 + du, 1 + dv}};
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_FLOAT_EQ( t[i].x, expected[i][0] ) << c.width << " " << i;
			EXPECT_FLOAT_EQ( t[i].y, expected[i][1] ) << c.width << " " << i;
		}
		// The shift is in the texture coordinates alone; the corner stays at -1.
		EXPECT_FLOAT_EQ( vertices(quad, false)[0].x, -1.f );
	}
}

TEST_F(PipeTest, RenderOverlayBindsTheTextureAndRunsEveryPass)
{
	ctx.m_shaderSpecs["two"].passes = 2;
	lang::Ptr<gr::Shader> shader = ctx.createShader( "two", 0 );
	lang::Ptr<gr::Primitive> quad = hgr::Pipe::createOverlayPrimitive( context, 256, 256 );
	lang::Ptr<gr::Texture> tex = texture( 8, 8 );
	// Drops the calls that made the shader, quad and texture, so the log can be compared as a
	// whole.
	ctx.clearLog();

	hgr::Pipe::renderOverlay( quad, shader, tex );
	// The texture is set before begin, and begin and end enclose both passes. Each pass draws the
	// quad once between its own beginPass and endPass.
	const std::vector<std::string> expected = {"Shader::setTexture", "Primitive::setShader", "Shader::begin",
		"Shader::beginPass", "Primitive::render", "Shader::endPass", "Shader::beginPass", "Primitive::render",
		"Shader::endPass", "Shader::end"};
	EXPECT_EQ( ctx.names(), expected );
	EXPECT_EQ( ctx.calls("Shader::setTexture")[0]->text, "BASEMAP" );
	EXPECT_EQ( ctx.calls("Shader::setTexture")[0]->resource, tex.ptr() );
	EXPECT_EQ( quad->shader(), shader.ptr() );
	EXPECT_EQ( ctx.calls("Primitive::render")[0]->args[1], 4 );

	// Without a texture nothing is bound.
	ctx.clearLog();
	hgr::Pipe::renderOverlay( quad, shader, nullptr );
	EXPECT_EQ( ctx.count("Shader::setTexture"), 0 );
	EXPECT_EQ( ctx.count("Primitive::render"), 2 );

	// An unusable shader draws nothing.
	ctx.m_shaderSpecs["none"].passes = 0;
	lang::Ptr<gr::Shader> none = ctx.createShader( "none", 0 );
	ctx.clearLog();
	hgr::Pipe::renderOverlay( quad, none, tex );
	EXPECT_EQ( ctx.count("Primitive::render"), 0 );
	// With zero passes the loop body is skipped, but begin is still matched by an end.
	EXPECT_EQ( ctx.count("Shader::end"), 1 );

	// A null texture is allowed, while a null shader or quad throws.
	EXPECT_THROW( hgr::Pipe::renderOverlay(quad, nullptr, tex), lang::Exception );
	EXPECT_THROW( hgr::Pipe::renderOverlay(nullptr, shader, tex), lang::Exception );
}

// --- DefaultPipe -----------------------------------------------------------------

TEST_F(PipeTest, FogTable)
{
	// For type 1 the range vector holds start, end and 1 / (end - start): 10 to 50 gives 1 / 40 =
	// 0.025. Equal distances give 0 in place of a division by zero, and reversed ones give -0.025.
	// The colour gets a fourth component of 1. Types 0 and 2 set both vectors to zero.
	struct Case {int type; float start; float end; float3 color; float4 range; float4 fogColor;};
	const Case cases[] = {
		{0, 10.f, 50.f, float3(1.f, 0.f, 0.f), float4(0, 0, 0, 0), float4(0, 0, 0, 0)},
		{1, 10.f, 50.f, float3(1.f, 0.f, 0.f), float4(10, 50, 0.025f, 0), float4(1, 0, 0, 1)},
		{1, 20.f, 20.f, float3(0.f, 0.5f, 1.f), float4(20, 20, 0, 0), float4(0, 0.5f, 1, 1)},
		{1, 50.f, 10.f, float3(0.f, 0.f, 0.f), float4(50, 10, -0.025f, 0), float4(0, 0, 0, 1)},
		{2, 10.f, 50.f, float3(1.f, 1.f, 1.f), float4(0, 0, 0, 0), float4(0, 0, 0, 0)},
	};
	ASSERT_EQ( setup->shaders().size(), 6 );
	// The cases run one after another on the same shaders, so the last one also shows that zeros
	// overwrite the values left by the fog before it.
	for (const Case& c : cases)
	{
		hgr::DefaultPipe::setFog( setup->shaders(), c.type, c.start, c.end, c.color );
		for (gr::Shader* s : setup->shaders())
		{
			SCOPED_TRACE( std::string(s->name().c_str()) + " type " + std::to_string(c.type) );
			expectVector( s->getVector("FOG_RANGE"), c.range.x, c.range.y, c.range.z, c.range.w );
			expectVector( s->getVector("FOG_COLOR"), c.fogColor.x, c.fogColor.y, c.fogColor.z, c.fogColor.w );
		}
	}
}

TEST_F(PipeTest, DefaultPipeWithoutSceneResetsTheFogOfEveryGatheredShader)
{
	// Sets a visible fog first; otherwise the zeros checked below could simply be the shaders'
	// initial state.
	hgr::DefaultPipe::setFog( setup->shaders(), 1, 10.f, 50.f, float3(1.f, 0.f, 0.f) );
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Default", -100, 100 );
	pipe->render( nullptr, context, nullptr, camera );
	for (gr::Shader* s : setup->shaders())
	{
		expectVector( s->getVector("FOG_RANGE"), 0, 0, 0, 0 );
		expectVector( s->getVector("FOG_COLOR"), 0, 0, 0, 0 );
	}
}

TEST_F(PipeTest, DefaultPipeOrderFogTargetTechniqueThenDrawing)
{
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Solid", -100, 100 );
	pipe->render( nullptr, context, nullptr, camera );

	// Folds equal neighbouring steps into one, so the six technique selections and the run of
	// visual calls each become a single entry. The fog calls alternate between two vectors and
	// therefore stay separate, twelve in all.
	std::vector<std::string> steps;
	for (const testgr::Call& c : ctx.m_log)
	{
		std::string step = c.name;
		if (c.name == "Shader::setVector")
			step += " " + c.text;
		else if (c.name == "Shader::setTechnique")
			step += " " + c.text;
		if (steps.empty() || steps.back() != step)
			steps.push_back( step );
	}
	// Fog on all six shaders (range, colour per shader), the screen, the technique on all, then the visuals.
	std::vector<std::string> expected;
	for (int i = 0; i < 6; ++i)
	{
		expected.push_back( "Shader::setVector FOG_RANGE" );
		expected.push_back( "Shader::setVector FOG_COLOR" );
	}
	// Selecting the technique has to come before the visuals, which draw with whatever their
	// shaders have selected.
	expected.insert( expected.end(), {"setRenderTarget", "Shader::setTechnique Solid", "Visual::render"} );
	EXPECT_EQ( steps, expected );
	EXPECT_EQ( ctx.count("Shader::setTechnique"), 6 );
	ASSERT_EQ( ctx.count("setRenderTarget"), 1 );
	// A null target stands for the screen.
	EXPECT_EQ( ctx.calls("setRenderTarget")[0]->object, nullptr );
	// The pipe leaves the gathering to its owner: no projection is set and nothing is gathered again.
	EXPECT_EQ( ctx.count("setPerspectiveProjection"), 0 );
	EXPECT_EQ( ctx.count("setProjection"), 0 );
	// "high" is missing because 101 lies above the maximum of 100. Higher priorities are drawn
	// first, and zeroA precedes zeroB at equal priority, being nearer.
	EXPECT_EQ( drawn(ctx), (std::vector<std::string>{"three@3", "zeroA@0", "zeroB@0", "minus1@-1",
		"minus2@-2"}) );
}

TEST_F(PipeTest, DefaultPipeDrawsIntoItsTarget)
{
	lang::Ptr<gr::Texture> target = texture( 64, 64, 8 );
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Default", -100, 100 );
	pipe->render( target, context, nullptr, camera );
	ASSERT_EQ( ctx.count("setRenderTarget"), 1 );
	EXPECT_EQ( ctx.calls("setRenderTarget")[0]->object, target.ptr() );
	// The target is still bound after render; the pipe does not put back the one that was set
	// before.
	EXPECT_EQ( ctx.m_renderTarget.ptr(), target.ptr() );
}

TEST_F(PipeTest, DefaultPipeDrawsOnlyItsPriorityRange)
{
	// Both limits are inclusive, so 0 to 0 selects exactly the priority 0 visuals.
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Default", 0, 0 );
	pipe->render( nullptr, context, nullptr, camera );
	EXPECT_EQ( drawn(ctx), (std::vector<std::string>{"zeroA@0", "zeroB@0"}) );

	ctx.clearLog();
	// The setters take effect at the next render without a new setup. The visuals right on the
	// limits, 101 and -1, are drawn, and -2 falls just outside.
	pipe->setMinPriority( -1 );
	pipe->setMaxPriority( 101 );
	EXPECT_EQ( pipe->minPriority(), -1 );
	EXPECT_EQ( pipe->maxPriority(), 101 );
	pipe->render( nullptr, context, nullptr, camera );
	EXPECT_EQ( drawn(ctx), (std::vector<std::string>{"high@101", "three@3", "zeroA@0", "zeroB@0",
		"minus1@-1"}) );
}

TEST_F(PipeTest, TechniqueNamesAreCutTo31Characters)
{
	const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
	ASSERT_EQ( name40.size(), 40u );
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, name40.c_str(), -100, 100 );
	// The constructor shortens the name, and what technique() returns is also what the shaders
	// receive in the loop below.
	EXPECT_EQ( std::string(pipe->technique()), name40.substr(0, 31) );
	pipe->render( nullptr, context, nullptr, camera );
	for (const testgr::Call* c : ctx.calls("Shader::setTechnique"))
		EXPECT_EQ( c->text, name40.substr(0, 31) );

	// The boundary case: a name of exactly 31 characters is kept whole.
	lang::Ptr<hgr::DefaultPipe> exact = new hgr::DefaultPipe( setup, name40.substr(0, 31).c_str(), 0, 0 );
	EXPECT_EQ( std::string(exact->technique()), name40.substr(0, 31) );
	lang::Ptr<hgr::DefaultPipe> empty = new hgr::DefaultPipe( setup, "", 0, 0 );
	EXPECT_EQ( std::string(empty->technique()), "" );
}

// The context and the camera are required, unlike the target and the scene, which other tests pass
// as null.
TEST_F(PipeTest, DefaultPipeNeedsAContextAndACamera)
{
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Default", 0, 0 );
	EXPECT_THROW( pipe->render(nullptr, context, nullptr, nullptr), lang::Exception );
	EXPECT_THROW( pipe->render(nullptr, nullptr, nullptr, camera), lang::Exception );
}

// --- GlowPipe ------------------------------------------------------------------------

namespace
{

/** Names for the resources the glow pipe made: its shaders by name, its targets as "T0".."T4" in creation order. */
std::map<const void*, std::string> resourceNames( const testgr::FakeContext& ctx )
{
	// Works from the creation calls in the log, so it has to run after the pipe is built and
	// before the log is cleared. The scene's own shaders were created before SetUp cleared the log
	// and get no name.
	std::map<const void*, std::string> names;
	int textures = 0;
	for (const testgr::Call& c : ctx.m_log)
	{
		if (c.name == "createShader")
			names[c.resource] = c.text;
		else if (c.name == "createTexture" && c.resource)
			names[c.resource] = "T" + std::to_string( textures++ );
	}
	// Calls that bind the screen carry a null object, so it gets a readable name as well.
	names[nullptr] = "screen";
	return names;
}

/**
 * The steps of the logged frame: targets, clears, visuals, texture bindings
 * and the overlay draws (technique selections left out).
 */
std::vector<std::string> glowSteps( const std::vector<testgr::Call>& log, std::map<const void*, std::string>& names )
{
	// A clear is written as its first four arguments run together, such as "clear 0111". The
	// call's name is tested before draws() is asked, because draws() throws for a text that is not
	// a visual's name. Looking up a resource without a name adds an empty one to the map, which is
	// why names is not const.
	std::vector<std::string> out;
	for (const testgr::Call& c : log)
	{
		if (c.name == "setRenderTarget")
			out.push_back( "target " + names[c.object] );
		else if (c.name == "clear")
			out.push_back( "clear " + std::to_string(int(c.args[0])) + std::to_string(int(c.args[1])) +
				std::to_string(int(c.args[2])) + std::to_string(int(c.args[3])) );
		else if (c.name == "Visual::render" && draws(c))
			out.push_back( "visual " + c.text + "@" + std::to_string(int(c.args[0])) );
		else if (c.name == "Shader::setTexture")
			out.push_back( names[c.object] + "." + c.text + "=" + names[c.resource] );
		else if (c.name == "Primitive::render")
			out.push_back( "draw " + c.text );
	}
	return out;
}

} // namespace

TEST_F(PipeTest, GlowPipeCreatesFiveTargetsFiveShadersAndTheQuad)
{
	lang::Ptr<hgr::GlowPipe> pipe = new hgr::GlowPipe( setup );
	std::vector<std::string> made;
	for (const testgr::Call& c : ctx.m_log)
	{
		if (c.name == "createTexture")
		{
			// All five targets have the same size, format and usage, which lets the trail targets
			// trade places from frame to frame.
			EXPECT_EQ( c.args, (std::vector<double>{256, 256, 0, gr::SurfaceFormat::A8R8G8B8, 8}) );
			made.push_back( "texture" );
		}
		else if (c.name == "createShader")
		{
			EXPECT_EQ( c.args[0], 0 );
			made.push_back( c.text );
		}
		else if (c.name == "createPrimitive")
		{
			EXPECT_EQ( c.args, (std::vector<double>{4, 4, 0, 2}) );
			made.push_back( "quad" );
		}
	}
	// The order matters to the frame tests: resourceNames numbers the targets T0 to T4 as they are
	// created.
	const std::vector<std::string> expected = {"texture", "texture", "texture", "texture", "texture", "pp-add",
		"pp-trail", "pp-mula", "pp-blurh", "pp-blurv", "quad"};
	EXPECT_EQ( made, expected );
}

TEST_F(PipeTest, GlowPipeFailsWithTheContextsExceptionForAMissingShader)
{
	for (const char* name : {"pp-add", "pp-trail", "pp-mula", "pp-blurh", "pp-blurv"})
	{
		// A new context for each name, so that exactly one shader fails at a time.
		lang::Ptr<testgr::FakeContext> other = new testgr::FakeContext;
		other->m_shaderSpecs[name].fail = true;
		lang::Ptr<hgr::PipeSetup> otherSetup = new hgr::PipeSetup( other );
		// The variable needs a name here: GlowPipe(otherSetup) alone as a statement would declare
		// a new variable called otherSetup instead of building a pipe from it.
		EXPECT_THROW( hgr::GlowPipe pipe(otherSetup), gr::GraphicsException ) << name;
		// The targets are created before the shaders, so all five exist when a shader fails. None
		// may be left once the constructor has thrown.
		EXPECT_EQ( *other->m_liveTextures, 0 ) << name;
	}
}

TEST_F(PipeTest, GlowFrameRunsItsPassesInOrder)
{
	lang::Ptr<hgr::GlowPipe> pipe = new hgr::GlowPipe( setup );
	std::map<const void*, std::string> names = resourceNames( ctx );
	// Marks the end of the construction calls; everything logged after this position belongs to
	// the frame.
	const size_t made = ctx.m_log.size();
	pipe->render( nullptr, context, nullptr, camera );
	const std::vector<testgr::Call> frame( ctx.m_log.begin() + made, ctx.m_log.end() );

	// T0 glow, T1 blur, T2 trail, T3 blur2, T4 previous trail.
	const std::vector<std::string> expected = {
		"target T0", "clear 0111",
		"visual three@3", "visual zeroA@0", "visual zeroB@0", "visual minus1@-1",
		"target T1", "pp-blurh.BASEMAP=T0", "draw pp-blurh",
		"target T3", "pp-blurv.BASEMAP=T1", "draw pp-blurv",
		"target T2", "pp-trail.BASEMAP1=T3", "pp-trail.BASEMAP2=T4", "draw pp-trail",
		"target screen", "pp-add.BASEMAP=T2", "draw pp-add"};
	// The scene goes into T0, is blurred horizontally into T1 and vertically into T3, is combined
	// with the previous trail T4 into T2, and T2 is then drawn to the screen. Visuals of priority
	// 101 and -2 take no part in the glow.
	EXPECT_EQ( glowSteps(frame, names), expected );

	// "GLOW" is selected on every gathered shader after the clear and before the first visual, and stays.
	size_t clear = 0, firstVisual = 0;
	std::set<const void*> selected;
	// A firstVisual of 0 means none seen yet, which works because the first call of the frame is
	// not a visual's.
	for (size_t i = 0; i < frame.size(); ++i)
	{
		if (frame[i].name == "clear")
			clear = i;
		else if (frame[i].name == "Visual::render" && !firstVisual)
			firstVisual = i;
		else if (frame[i].name == "Shader::setTechnique")
		{
			EXPECT_EQ( frame[i].text, "GLOW" );
			EXPECT_GT( i, clear );
			selected.insert( frame[i].object );
		}
	}
	EXPECT_LT( clear, firstVisual );
	// Compared as sets, since the order of selection is not important. Equality also shows that
	// the overlay shaders have no technique selected on them.
	EXPECT_EQ( selected, std::set<const void*>(setup->shaders().begin(), setup->shaders().end()) );
	// The technique is not restored after the frame, so whatever draws these shaders next has to
	// select its own, as the default pipe does.
	for (gr::Shader* s : setup->shaders())
		EXPECT_EQ( static_cast<testgr::FakeShader*>(s)->technique(), "GLOW" );

	// Each overlay pass: the pass loop around the quad; "pp-mula" is never used.
	for (const testgr::Call& c : frame)
	{
		if (c.name.compare(0, 8, "Shader::") == 0 && c.name != "Shader::setTechnique")
		{
			EXPECT_NE( names[c.object], "pp-mula" ) << c.name;
		}
	}
	// One draw each for the horizontal blur, the vertical blur, the trail and the final overlay,
	// all with single-pass shaders.
	EXPECT_EQ( std::count_if(frame.begin(), frame.end(), [](const testgr::Call& c) {
		return c.name == "Primitive::render"; }), 4 );
}

TEST_F(PipeTest, GlowFramesExchangeTheTrailTargets)
{
	lang::Ptr<hgr::GlowPipe> pipe = new hgr::GlowPipe( setup );
	std::map<const void*, std::string> names = resourceNames( ctx );
	// Created after the names were collected, so it does not shift the numbering of T0 to T4; it
	// gets its name by hand.
	lang::Ptr<gr::Texture> target = texture( 64, 64, 8 );
	names[target.ptr()] = "target";

	// Renders one frame and returns just its target changes and the texture bindings of the trail
	// and final passes. Each call starts at the current end of the log, so frames do not mix.
	auto frame = [&]() {
		const size_t from = ctx.m_log.size();
		pipe->render( target, context, nullptr, camera );
		std::vector<std::string> steps = glowSteps(
			std::vector<testgr::Call>(ctx.m_log.begin() + from, ctx.m_log.end()), names );
		std::vector<std::string> trail;
		for (const std::string& s : steps)
			if (s.compare(0, 8, "pp-trail") == 0 || s.compare(0, 6, "pp-add") == 0 || s.compare(0, 6, "target") == 0)
				trail.push_back( s );
		return trail;
	};
	const std::vector<std::string> first = {"target T0", "target T1", "target T3", "target T2",
		"pp-trail.BASEMAP1=T3", "pp-trail.BASEMAP2=T4", "target target", "pp-add.BASEMAP=T2"};
	// The roles of T2 and T4 are swapped: the trail written in the first frame is now read as the
	// previous one, and the new trail goes into T4. A pass thus does not read the texture it is
	// drawing into.
	const std::vector<std::string> second = {"target T0", "target T1", "target T3", "target T4",
		"pp-trail.BASEMAP1=T3", "pp-trail.BASEMAP2=T2", "target target", "pp-add.BASEMAP=T4"};
	EXPECT_EQ( frame(), first );
	EXPECT_EQ( frame(), second );
	// Two exchanges lead back to the start, so the third frame matches the first.
	EXPECT_EQ( frame(), first );
	// After the last pass the caller's target stays bound.
	EXPECT_EQ( ctx.m_renderTarget.ptr(), target.ptr() );
}

TEST_F(PipeTest, GlowPipeNeedsAContextAndACamera)
{
	// Building the pipe succeeds; it is render that checks its context and camera, as in the
	// default pipe.
	lang::Ptr<hgr::GlowPipe> pipe = new hgr::GlowPipe( setup );
	EXPECT_THROW( pipe->render(nullptr, context, nullptr, nullptr), lang::Exception );
	EXPECT_THROW( pipe->render(nullptr, nullptr, nullptr, camera), lang::Exception );
}

// The fog a scene stores reaches the gathered shaders.
TEST_F(PipeTest, DefaultPipeAppliesTheScenesFogToEveryGatheredShader)
{
	struct Case {int type; float start; float end; float3 color; float4 range; float4 fogColor;};
	// The second case switches the fog off after it was on, so its zeros have to replace 10, 50,
	// 0.025. The third has equal distances and expects a factor of 0.
	const Case cases[] = {
		{1, 10.f, 50.f, float3(1.f, 0.f, 0.f), float4(10, 50, 0.025f, 0), float4(1, 0, 0, 1)},
		{0, 10.f, 50.f, float3(1.f, 0.f, 0.f), float4(0, 0, 0, 0), float4(0, 0, 0, 0)},
		{1, 30.f, 30.f, float3(0.f, 1.f, 0.f), float4(30, 30, 0, 0), float4(0, 1, 0, 1)},
	};
	lang::Ptr<hgr::Scene> scene = new hgr::Scene;
	lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe( setup, "Default", -100, 100 );
	for (const Case& c : cases)
	{
		// The scene is changed after the pipe was built and between frames, so the pipe has to
		// read the fog anew at each render.
		scene->setFog( hgr::Scene::FogType(c.type), c.start, c.end, c.color );
		pipe->render( nullptr, context, scene, camera );
		for (gr::Shader* s : setup->shaders())
		{
			SCOPED_TRACE( std::string(s->name().c_str()) + " type " + std::to_string(c.type) );
			expectVector( s->getVector("FOG_RANGE"), c.range.x, c.range.y, c.range.z, c.range.w );
			expectVector( s->getVector("FOG_COLOR"), c.fogColor.x, c.fogColor.y, c.fogColor.z, c.fogColor.w );
		}
	}
}

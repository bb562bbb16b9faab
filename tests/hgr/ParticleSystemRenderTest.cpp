// Particle-system drawing on the recording fake context: the clip-space
// ("gles2"), screen-space ("dx") and view-space ("n3d") sprites of particles
// before a camera with a known projection, computed by hand; the shader
// matrices; the drawing buffer and its batches; and the platforms that draw
// no particles.
#include <gtest/gtest.h>
#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/ParticleSystem.h>
#include <lang/Debug.h>
#include <lang/Float.h>
#include <lang/Math.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>
#include <math/float4.h>

#include "gr/FakeContext.h"
#include "hgr/ParticleTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using gr::Context;
using gr::VertexFormat;
using hgr::ParticleSystem;
using math::float2;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::float4x4;
typedef ParticleSystem::Description Description;
typedef ParticleSystem::Emission Emission;
typedef ParticleSystem::Particle Particle;

namespace
{

// File-wide because the sink is a plain function that gets no object of its own; LogCapture clears
// it when a capture starts, and the text stays readable after the capture ends.
std::string s_log;

void captureLog( const char* text, void* )
{
	s_log += text;
}

// Scope guard for the debug sink: text is collected from construction on, and the destructor
// removes the sink, so later tests do not write into s_log. Declared inside a loop, it starts each
// pass with an empty log.
struct LogCapture
{
	LogCapture()	{s_log.clear(); lang::Debug::setSink(&captureLog, nullptr);}
	~LogCapture()	{lang::Debug::setSink(nullptr, nullptr);}
};

/** (2x, 2y, z - 1, z): w is the view depth, so k = 1 / z. */
float4x4 knownProjection()
{
	// The row comes first in m, so m[2][3] is the offset of z and m[3][2] copies z into w. The
	// point (1, 0.5, 4), used by many tests, becomes (2, 1, 3, 4), and after the division by w
	// (0.5, 0.25, 0.75).
	float4x4 p( 0.f );
	p.m[0][0] = 2.f;
	p.m[1][1] = 2.f;
	p.m[2][2] = 1.f;
	p.m[2][3] = -1.f;
	p.m[3][2] = 1.f;
	return p;
}

/**
 * A 200 x 100 fake context of one platform, a camera at the origin looking
 * down +z (front plane 1) and a particle system on a description of four
 * frames whose shader "particles" has priority 0.
 */
class ParticleRenderTest : public ::testing::Test
{
protected:
	lang::Ptr<testgr::FakeContext>	ctx;
	lang::Ptr<hgr::Node>			root = new hgr::Node;
	lang::Ptr<hgr::Camera>			camera = new hgr::Camera;
	lang::Ptr<Description>			d;
	lang::Ptr<ParticleSystem>		ps;

	// A test may call this several times. Each call gives it a new context with an empty call log,
	// and a new description and system, so nothing drawn before is counted again.
	void make( Context::PlatformType platform )
	{
		ctx = new testgr::FakeContext( 200, 100, platform );
		root = new hgr::Node;
		// The camera outlives repeated calls, so the identity transform undoes a rotation set by
		// an earlier part of the same test.
		camera->setTransform( float3x4(1.f) );
		camera->linkTo( root );
		d = particletest::simpleDescription();
		d->m_textureFrames = 4;
		d->m_shader = ctx->createShader( "particles", 0 );
		ps = new ParticleSystem( d );
		ps->linkTo( root );
	}

	/** A particle whose view-space position is view. */
	Particle& add( const float3& view, float size, int frame = 0 )
	{
		// The emission is created with the first particle, so a test that has added nothing still
		// draws a system without emissions.
		if (ps->emissions().empty())
			ps->emissions().add( Emission() );
		Particle p;
		// The view position goes through the camera's current world transform, so a test that
		// turns the camera must do it before adding particles, or they end up elsewhere in view
		// space.
		p.m_position = camera->worldTransform().transform( view );
		p.m_size = size;
		p.m_frame = frame;
		p.m_lifeTime = -1.f;
		lang::Array<Particle>& list = ps->emissions()[0].m_particles;
		list.add( p );
		// The reference points into the growing array; tests finish setting one particle before
		// they add the next.
		return list.last();
	}

	/** The camera's transforms cached, the known projection, then the system drawn at priority. */
	void draw( int priority = 0 )
	{
		// Collects the whole tree under root, root included, for cacheTransforms.
		lang::Array<hgr::Node*> nodes;
		for (hgr::Node* n = root; n; n = n->next(root))
			nodes.add( n );
		camera->cacheTransforms( ctx, nodes );
		// Set after cacheTransforms, which is given the context as well, so that render() finds
		// the known matrix. The log is cleared last, so counts and names after a draw cover the
		// calls of that one render().
		ctx->m_projection = knownProjection();
		ctx->clearLog();
		ps->render( ctx, camera, priority );
	}

	gr::Primitive* prim() const		{return ps->primitive();}

	// Reads from vertex 0. The type must be the one the platform's format has: DT_POSITION on
	// gles2, DT_POSITIONT on dx.
	std::vector<float4> positions( VertexFormat::DataType type, int count ) const
	{
		std::vector<float4> v( static_cast<size_t>(count) );
		prim()->getVertexData( type, 0, v.data(), count );
		return v;
	}

	std::vector<float4> texCoords( int count ) const
	{
		std::vector<float4> v( static_cast<size_t>(count) );
		prim()->getVertexData( VertexFormat::DT_TEX0, 0, v.data(), count );
		return v;
	}

	// Copies the stored four bytes as one word instead of asking for converted floats, so both the
	// byte order and the cut to 8 bits are checked exactly. The n3d format has no diffuse element
	// and cannot be read this way.
	uint32_t colorOf( int vertex ) const
	{
		unsigned char* data = nullptr;
		int pitch = 0;
		prim()->getVertexDataPtr( VertexFormat::DT_DIFFUSE, &data, &pitch );
		uint32_t c = 0;
		std::memcpy( &c, data + pitch * vertex, sizeof(c) );
		return c;
	}

	/** The n3d corner's stored 16-bit position. */
	std::vector<int> shortPosition( int vertex ) const
	{
		unsigned char* data = nullptr;
		int pitch = 0;
		prim()->getVertexDataPtr( VertexFormat::DT_POSITION, &data, &pitch );
		// Three raw 16-bit integers, compared without a tolerance, so that cutting and saturation
		// show.
		int16_t v[3];
		std::memcpy( v, data + pitch * vertex, sizeof(v) );
		return {v[0], v[1], v[2]};
	}

	std::vector<int> shortTexCoord( int vertex ) const
	{
		unsigned char* data = nullptr;
		int pitch = 0;
		prim()->getVertexDataPtr( VertexFormat::DT_TEX0, &data, &pitch );
		int16_t v[2];
		std::memcpy( v, data + pitch * vertex, sizeof(v) );
		return {v[0], v[1]};
	}

	std::vector<int> indices( int count ) const
	{
		std::vector<int> v( static_cast<size_t>(count) );
		prim()->getIndices( 0, v.data(), count );
		return v;
	}

	/** The six vertices of sprite i against the corners C0..C3 (triangles C0 C1 C2, C0 C2 C3). */
	void expectSprite( int sprite, VertexFormat::DataType type, const std::vector<float2>& corners, float depth, float k,
		float eps = 1e-5f ) const
	{
		// Reading starts at vertex 0, so the vertices of earlier sprites are fetched too: for
		// sprite 1, 12 are read and 6 to 11 compared.
		const std::vector<float4> v = positions( type, 6 * (sprite + 1) );
		const int order[6] = {0, 1, 2, 0, 2, 3};
		for (int j = 0; j < 6; ++j)
		{
			const float4& got = v[size_t(6 * sprite + j)];
			const float2& want = corners[size_t(order[j])];
			EXPECT_NEAR( got.x, want.x, eps ) << "vertex " << j;
			EXPECT_NEAR( got.y, want.y, eps ) << "vertex " << j;
			EXPECT_NEAR( got.z, depth, eps ) << "vertex " << j;
			EXPECT_NEAR( got.w, k, eps ) << "vertex " << j;
		}
	}

	// Arguments of the i-th render call since the log was cleared: the vertex range, then the
	// index range, which is zero without indices. The call must exist, as i is not checked here.
	std::vector<double> renderRange( int i = 0 ) const
	{
		return ctx->calls( "Primitive::render" )[size_t(i)]->args;
	}

	// True if one of the logged calls set this name to an equal matrix; other calls with the same
	// name and another matrix do not matter.
	bool matrixSet( const std::string& name, const float4x4& m ) const
	{
		for (const testgr::Call* c : ctx->calls( "Shader::setMatrix" ))
			if (c->text == name && c->matrix == m)
				return true;
		return false;
	}
};

} // namespace

// --- gles2 ------------------------------------------------------------------------------------

TEST_F(ParticleRenderTest, Gles2PlainSpriteInClipSpace)
{
	make( Context::PLATFORM_GLES2 );
	Particle& p = add( float3(1.f, .5f, 4.f), 2.f, 3 );
	p.m_color = float3( 1.f, .5f, .25f );
	p.m_opacity = .8f;
	draw();

	// k = 1/4, e = 2 k 100 = 50 pixels; centre (0.5, 0.25), depth 0.75;
	// P = (50/100, 0), Q = (0, 50/50)
	ASSERT_TRUE( prim() );
	EXPECT_EQ( ctx->count("getDynamicPrimitive"), 1 );
	// room for every particle the description allows: 1 x 100 sprites
	EXPECT_EQ( ctx->calls("getDynamicPrimitive")[0]->args, (std::vector<double>{3.0, 600.0, 0.0}) );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_POSITION), VertexFormat::V4_32 );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_DIFFUSE), VertexFormat::V4_8 );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_TEX0), VertexFormat::V2_32 );
	// C0 = centre - P + Q, C1 = centre + P + Q, C2 = centre + P - Q, C3 = centre - P - Q. With P =
	// (0.5, 0) and Q = (0, 1), C0 is (0, 1.25) and C2 is (1, -0.75).
	expectSprite( 0, VertexFormat::DT_POSITION, {{0.f, 1.25f}, {1.f, 1.25f}, {1.f, -.75f}, {0.f, -.75f}}, .75f, .25f );

	// frame 3 of a 2 x 2 grid: (0.5, 0.5), side 0.5
	const std::vector<float4> uv = texCoords( 6 );
	// Frame 3 is column 3 % 2 = 1 and row 3 / 2 = 1. The rows follow the vertex order C0 C1 C2, C0
	// C2 C3, so C0, the upper left corner, takes the smallest u and v.
	const float want[6][2] = {{.5f, .5f}, {1.f, .5f}, {1.f, 1.f}, {.5f, .5f}, {1.f, 1.f}, {.5f, 1.f}};
	for (int j = 0; j < 6; ++j)
	{
		EXPECT_EQ( uv[size_t(j)].x, want[j][0] ) << j;
		EXPECT_EQ( uv[size_t(j)].y, want[j][1] ) << j;
		// alpha 0.8 -> 204, red 255, green 127.5 -> 127, blue 63.75 -> 63
		EXPECT_EQ( colorOf(j), 0xCCFF7F3Fu ) << j;
	}

	EXPECT_EQ( ctx->count("Primitive::render"), 1 );
	EXPECT_EQ( renderRange(), (std::vector<double>{0.0, 6.0, 0.0, 0.0}) );
	EXPECT_EQ( ctx->calls("Primitive::setShader")[0]->text, "particles" );
	// The vertices are already in clip space, so the shader's projection has to be the identity;
	// any other matrix would transform them twice.
	EXPECT_TRUE( matrixSet("PROJTM", float4x4(1.f)) );
	// The exact order matters: the buffer is filled and unlocked before the shader begins, and the
	// matrix is set before the pass that draws.
	EXPECT_EQ( ctx->names(), (std::vector<std::string>{"getDynamicPrimitive", "Primitive::lock", "Primitive::unlock", "Primitive::setShader",
		"Shader::begin", "Shader::setMatrix", "Shader::beginPass", "Primitive::render", "Shader::endPass",
		"Shader::end"}) );
	EXPECT_EQ( ps->timeSinceRender(), 0.f );
}

TEST_F(ParticleRenderTest, ColourWordsHoldTheirBytesAndUnsetParticlesAreTransparentBlack)
{
	make( Context::PLATFORM_GLES2 );
	Particle& a = add( float3(0.f, 0.f, 4.f), 1.f );
	// Out-of-range channels are clamped: 2 gives 255 and -1 gives 0. The blue 0.999 * 255 = 254.7
	// is cut to 254, which is FE.
	a.m_color = float3( 2.f, -1.f, .999f );
	a.m_opacity = 1.f;
	Particle& b = add( float3(0.f, 0.f, 4.f), 1.f );
	// NaN must come out as 0, and the negative opacity as alpha 0.
	b.m_color = float3( std::nanf(""), 1.f / 255.f, 0.f );
	b.m_opacity = -.5f;
	draw();
	EXPECT_EQ( colorOf(0), 0xFFFF00FEu );
	// Vertex 6 is the first of the second sprite. The green byte is computed with the same float
	// expression, since the product may fall on either side of 1 before the cut.
	EXPECT_EQ( colorOf(6), 0x00000000u | (uint32_t(1.f / 255.f * 255.f) << 8) );

	// particles born by the simulation keep colour and opacity 0
	make( Context::PLATFORM_GLES2 );
	// The system works on this same description, so values changed after make() take effect. With
	// both rates at 1, one update of 1 gives exactly one particle.
	d->m_systemRate = particletest::constant( 1.f );
	d->m_emissionRate = particletest::constant( 1.f );
	d->m_particleStartPosition = particletest::point( 0.f, 0.f, 5.f );
	ps->update( 1.f );
	ASSERT_EQ( ps->particles(), 1 );
	draw();
	EXPECT_EQ( ctx->count("Primitive::render"), 1 );
	EXPECT_EQ( colorOf(0), 0u );
}

TEST_F(ParticleRenderTest, Gles2RotatedSprite)
{
	make( Context::PLATFORM_GLES2 );
	Particle& p = add( float3(1.f, .5f, 4.f), 2.f );
	// The half side of 50 pixels is turned first and then divided by the half sizes 100 and 50 of
	// each axis. That keeps the sprite square in pixels, although its clip extents differ: 0.5
	// across and 1 up.
	p.m_angle = lang::Math::PI / 2;
	draw();
	// P = 50 (cos, sin) / H = (0, 1), Q = 50 (-sin, cos) / H = (-0.5, 0)
	expectSprite( 0, VertexFormat::DT_POSITION, {{0.f, -.75f}, {0.f, 1.25f}, {1.f, 1.25f}, {1.f, -.75f}}, .75f, .25f );
}

TEST_F(ParticleRenderTest, Gles2WorldUpRollsSpritesWithTheCamera)
{
	make( Context::PLATFORM_GLES2 );
	d->m_textureView = ParticleSystem::VIEW_WORLDUP;
	const float theta = .3f;
	// Turned before add(), so the particle still lies at (1, 0.5, 4) in view space and only the
	// roll of the sprite changes.
	camera->setRotation( float3x3(float3(0.f, 0.f, 1.f), theta) );
	add( float3(1.f, .5f, 4.f), 2.f );
	draw();
	// the world's up, seen by a camera rolled by theta, is theta off its y axis
	const float c = std::cos( theta ), s = std::sin( theta );
	const float2 centre( .5f, .25f );
	const float2 P( .5f * c, s );
	const float2 Q( -.5f * s, c );
	// The wider tolerance leaves room for rounding in the sine, the cosine and the camera's
	// transform.
	expectSprite( 0, VertexFormat::DT_POSITION, {centre - P + Q, centre + P + Q, centre + P - Q, centre - P - Q},
		.75f, .25f, 1e-4f );

	// looking straight down, the up axis has no projection: no roll
	make( Context::PLATFORM_GLES2 );
	d->m_textureView = ParticleSystem::VIEW_WORLDUP;
	// Written out as numbers because the up axis must have exactly zero x and y in view space. A
	// rotation made from an angle could leave a tiny rest there, whose direction would then be
	// taken as a roll.
	camera->setRotation( float3x3(1.f, 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 1.f, 0.f) );	// z axis (0, -1, 0) exactly
	add( float3(1.f, .5f, 4.f), 2.f );
	draw();
	expectSprite( 0, VertexFormat::DT_POSITION, {{0.f, 1.25f}, {1.f, 1.25f}, {1.f, -.75f}, {0.f, -.75f}}, .75f, .25f,
		1e-4f );
}

TEST_F(ParticleRenderTest, Gles2StretchedSpriteFollowsTheVelocity)
{
	make( Context::PLATFORM_GLES2 );
	Particle& p = add( float3(1.f, .5f, 4.f), 2.f );
	p.m_velocity = float3( 2.f, 0.f, 0.f );
	// Velocity times elasticity is the half length: (2, 0, 0) * 0.5 = (1, 0, 0). The half width is
	// half the size, here 1.
	p.m_elasticity = .5f;
	p.m_angle = 1.f;	// ignored when stretched
	draw();
	// w = (1, 0, 0), n = (0, 1, 0): corners (0, 1.5), (2, 1.5), (2, -0.5), (0, -0.5) at z 4
	// project to (0, 0.75), (1, 0.75), (1, -0.25), (0, -0.25): centre (0.5, 0.25),
	// P = (0, -0.5), Q = (0.5, 0)
	expectSprite( 0, VertexFormat::DT_POSITION, {{1.f, .75f}, {1.f, -.25f}, {0.f, -.25f}, {0.f, .75f}}, .75f, .25f );

	// a stretched sprite reaching behind the front plane is not drawn
	make( Context::PLATFORM_GLES2 );
	// The centre at z 1.5 is in front of the plane at 1, but w = (0, 0, 1) puts the ends at 0.5
	// and 2.5, so testing the centre alone would let this sprite through.
	Particle& q = add( float3(1.f, .5f, 1.5f), 2.f );
	q.m_velocity = float3( 0.f, 0.f, 2.f );
	q.m_elasticity = .5f;
	draw();
	EXPECT_EQ( ctx->count("Primitive::render"), 0 );
	EXPECT_EQ( prim()->vertexRangeEnd(), 0 );
}

TEST_F(ParticleRenderTest, ParticlesBehindTheFrontPlaneWriteNothing)
{
	for (Context::PlatformType platform : {Context::PLATFORM_GLES2, Context::PLATFORM_DX, Context::PLATFORM_N3D})
	{
		make( platform );
		add( float3(0.f, 0.f, .5f), 2.f );
		add( float3(0.f, 0.f, -3.f), 2.f );
		add( float3(0.f, 0.f, 1.f), 2.f );	// at the front plane itself: still too near
		draw();
		ASSERT_TRUE( prim() ) << platform;
		EXPECT_EQ( prim()->vertexRangeEnd(), 0 ) << platform;
		EXPECT_EQ( ctx->count("Primitive::render"), 0 ) << platform;
		EXPECT_EQ( ctx->count("Shader::begin"), 0 ) << platform;
		// The buffer is locked before it is known whether anything is visible, so it must be
		// unlocked even if no sprite was written.
		EXPECT_EQ( ctx->count("Primitive::lock"), 1 ) << platform;
		EXPECT_EQ( ctx->count("Primitive::unlock"), 1 ) << platform;
		// A draw in which every particle was skipped still counts as a render.
		EXPECT_EQ( ps->timeSinceRender(), 0.f ) << platform;

		// a visible one behind them takes the first slot
		add( float3(1.f, .5f, 4.f), 2.f );
		draw();
		EXPECT_EQ( ctx->count("Primitive::render"), 1 ) << platform;
	}
}

TEST_F(ParticleRenderTest, OrientationOneSwapsTheHalfSizesOnGles2Only)
{
	make( Context::PLATFORM_GLES2 );
	// Swaps the half sizes from (100, 50) to (50, 100). P is then 25 / 50 and Q 25 / 100 in clip
	// units.
	ctx->m_orientation = Context::ORIENTATION_90;
	add( float3(1.f, .5f, 4.f), 2.f );
	draw();
	// H = (50, 100): e = 2 k 50 = 25, P = (0.5, 0), Q = (0, 0.25)
	expectSprite( 0, VertexFormat::DT_POSITION, {{0.f, .5f}, {1.f, .5f}, {1.f, 0.f}, {0.f, 0.f}}, .75f, .25f );

	make( Context::PLATFORM_DX );
	ctx->m_orientation = Context::ORIENTATION_90;
	add( float3(1.f, .5f, 4.f), 2.f );
	draw();
	// The same corners as without an orientation: the dx path leaves it out.
	expectSprite( 0, VertexFormat::DT_POSITIONT, {{100.f, -12.5f}, {200.f, -12.5f}, {200.f, 87.5f}, {100.f, 87.5f}},
		.75f, .25f );
}

// --- dx ---------------------------------------------------------------------------------------

TEST_F(ParticleRenderTest, DxSpritesInViewportPixels)
{
	make( Context::PLATFORM_DX );
	Particle& p = add( float3(1.f, .5f, 4.f), 2.f, 1 );
	p.m_opacity = 1.f;
	draw();
	ASSERT_TRUE( prim() );
	// 600 vertices are six for each of 100 sprites, without indices.
	EXPECT_EQ( ctx->calls("createPrimitive")[0]->args, (std::vector<double>{3.0, 600.0, 0.0, 2.0}) );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_POSITIONT), VertexFormat::V4_32 );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_POSITION), VertexFormat::NONE );
	// centre (0.5 * 100 + 100, 50 - 0.25 * 50) = (150, 37.5); P = (50, 0), Q = (0, 50);
	// C0 = centre - P - Q, C1 = centre + P - Q, C2 = centre + P + Q, C3 = centre - P + Q
	expectSprite( 0, VertexFormat::DT_POSITIONT, {{100.f, -12.5f}, {200.f, -12.5f}, {200.f, 87.5f}, {100.f, 87.5f}},
		.75f, .25f );
	const std::vector<float4> uv = texCoords( 6 );
	EXPECT_EQ( uv[0].x, .5f );	// frame 1: (0.5, 0)
	EXPECT_EQ( uv[0].y, 0.f );
	EXPECT_EQ( uv[2].x, 1.f );
	EXPECT_EQ( uv[2].y, .5f );
	// Only the opacity was set; the colour of a new particle is 0, which leaves just the alpha
	// byte.
	EXPECT_EQ( colorOf(3), 0xFF000000u );
	// The positions are already in pixels, so no matrix is needed.
	EXPECT_EQ( ctx->count("Shader::setMatrix"), 0 );
	EXPECT_EQ( renderRange(), (std::vector<double>{0.0, 6.0, 0.0, 0.0}) );

	// the viewport's offset moves the centre
	ctx->m_viewport = gr::Rect( 20, 10, 220, 110 );
	draw();
	expectSprite( 0, VertexFormat::DT_POSITIONT, {{120.f, -2.5f}, {220.f, -2.5f}, {220.f, 97.5f}, {120.f, 97.5f}},
		.75f, .25f );
	EXPECT_EQ( ctx->count("createPrimitive"), 0 );	// the buffer is reused
}

TEST_F(ParticleRenderTest, DxRotatedAndStretchedSprites)
{
	make( Context::PLATFORM_DX );
	// Both particles have the same place and size and go into one draw, so the differences between
	// the sprites come from the angle and the velocity alone.
	Particle& r = add( float3(1.f, .5f, 4.f), 2.f );
	r.m_angle = lang::Math::PI / 2;
	Particle& s = add( float3(1.f, .5f, 4.f), 2.f );
	s.m_velocity = float3( 2.f, 0.f, 0.f );
	s.m_elasticity = .5f;
	draw();
	// rotated: P = (0, 50), Q = (-50, 0)
	expectSprite( 0, VertexFormat::DT_POSITIONT, {{200.f, -12.5f}, {200.f, 87.5f}, {100.f, 87.5f}, {100.f, -12.5f}},
		.75f, .25f, 1e-4f );
	// stretched: corner pixels (100, 12.5), (200, 12.5), (200, 62.5), (100, 62.5);
	// centre (150, 37.5), P = (0, 25), Q = (50, 0)
	expectSprite( 1, VertexFormat::DT_POSITIONT, {{100.f, 12.5f}, {100.f, 62.5f}, {200.f, 62.5f}, {200.f, 12.5f}},
		.75f, .25f, 1e-4f );
	EXPECT_EQ( renderRange(), (std::vector<double>{0.0, 12.0, 0.0, 0.0}) );
}

// --- n3d ---------------------------------------------------------------------------------------

TEST_F(ParticleRenderTest, N3dIndexedSpritesInViewSpace)
{
	make( Context::PLATFORM_N3D );
	// The fractions are chosen to show the cut: 10.5 - 4 = 6.5 is stored as 6 and 40.25 as 40.
	add( float3(10.5f, 20.5f, 40.25f), 8.f, 1 );
	// On the negative side -10.5 - 4 = -14.5 must become -14, where rounding down would give -15.
	// The huge y would wrap around in 16 bits if it were not limited first.
	add( float3(-10.5f, 1e6f, 40.25f), 8.f, 2 );
	draw();
	ASSERT_TRUE( prim() );
	// Four vertices and six indices for each of 100 sprites.
	EXPECT_EQ( ctx->calls("createPrimitive")[0]->args, (std::vector<double>{3.0, 400.0, 600.0, 2.0}) );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_POSITION), VertexFormat::V3_16 );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_TEX0), VertexFormat::V2_16 );
	EXPECT_EQ( prim()->vertexFormat().getDataFormat(VertexFormat::DT_DIFFUSE), VertexFormat::NONE );
	// Texture coordinates are stored as integers times 4096, and this scale brings them back to
	// 0..1.
	EXPECT_EQ( prim()->vertexTextureCoordinateScaleBias(), float4(1.f / 4096.f, 0.f, 0.f, 0.f) );

	// r = 4: v - P + Q, v + P + Q, v + P - Q, v - P - Q, cut toward zero
	EXPECT_EQ( shortPosition(0), (std::vector<int>{6, 24, 40}) );
	EXPECT_EQ( shortPosition(1), (std::vector<int>{14, 24, 40}) );
	EXPECT_EQ( shortPosition(2), (std::vector<int>{14, 16, 40}) );
	EXPECT_EQ( shortPosition(3), (std::vector<int>{6, 16, 40}) );
	// negative coordinates are cut toward zero too; past the 16-bit range they saturate
	EXPECT_EQ( shortPosition(4), (std::vector<int>{-14, 32767, 40}) );
	EXPECT_EQ( shortPosition(5), (std::vector<int>{-6, 32767, 40}) );
	// frame 1: (0.5, 0) and frame 2: (0, 0.5), side 0.5, times 4096
	EXPECT_EQ( shortTexCoord(0), (std::vector<int>{2048, 0}) );
	EXPECT_EQ( shortTexCoord(1), (std::vector<int>{4096, 0}) );
	EXPECT_EQ( shortTexCoord(2), (std::vector<int>{4096, 2048}) );
	EXPECT_EQ( shortTexCoord(3), (std::vector<int>{2048, 2048}) );
	EXPECT_EQ( shortTexCoord(4), (std::vector<int>{0, 2048}) );
	EXPECT_EQ( shortTexCoord(6), (std::vector<int>{2048, 4096}) );

	// The triangles are C0 C2 C1 and C0 C3 C2, the opposite winding to the six-vertex sprites. The
	// second sprite repeats the pattern with 4 added.
	EXPECT_EQ( indices(12), (std::vector<int>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}) );
	EXPECT_EQ( renderRange(), (std::vector<double>{0.0, 8.0, 0.0, 12.0}) );
	// The corners are already in view space, so world and view are the identity, while the
	// projection is left to the shader and must not be the identity.
	EXPECT_TRUE( matrixSet("WORLDTM", float4x4(1.f)) );
	EXPECT_TRUE( matrixSet("VIEWTM", float4x4(1.f)) );
	EXPECT_FALSE( matrixSet("PROJTM", float4x4(1.f)) );

	// the buffer and its scale and bias are made once
	prim()->setVertexTextureCoordinateScaleBias( float4(1.f, 0.f, 0.f, 0.f) );
	draw();
	EXPECT_EQ( ctx->count("createPrimitive"), 0 );
	EXPECT_EQ( prim()->vertexTextureCoordinateScaleBias(), float4(1.f, 0.f, 0.f, 0.f) );
}

TEST_F(ParticleRenderTest, N3dRotatedStretchedAndAlignedSprites)
{
	make( Context::PLATFORM_N3D );
	d->m_particleAlignedToUserNormal = false;
	Particle& rotated = add( float3(10.5f, 20.5f, 40.25f), 8.f );
	rotated.m_angle = lang::Math::PI / 2;
	Particle& stretched = add( float3(10.5f, 20.5f, 40.25f), 8.f );
	stretched.m_velocity = float3( 4.f, 0.f, 0.f );
	// The half length is (4, 0, 0) * 0.5 = (2, 0, 0), while the half width stays 4, half the size.
	stretched.m_elasticity = .5f;
	draw();
	// rotated: P = (0, 4, 0), Q = (-4, 0, 0)
	EXPECT_EQ( shortPosition(0), (std::vector<int>{6, 16, 40}) );
	EXPECT_EQ( shortPosition(1), (std::vector<int>{6, 24, 40}) );
	EXPECT_EQ( shortPosition(2), (std::vector<int>{14, 24, 40}) );
	EXPECT_EQ( shortPosition(3), (std::vector<int>{14, 16, 40}) );
	// stretched: P = w = (2, 0, 0), Q = (0, 4, 0)
	EXPECT_EQ( shortPosition(4), (std::vector<int>{8, 24, 40}) );
	EXPECT_EQ( shortPosition(5), (std::vector<int>{12, 24, 40}) );
	EXPECT_EQ( shortPosition(6), (std::vector<int>{12, 16, 40}) );
	EXPECT_EQ( shortPosition(7), (std::vector<int>{8, 16, 40}) );

	// aligned to the user normal (1, 0, 0): the sprite lies in the plane x = 10.5
	make( Context::PLATFORM_N3D );
	d->m_particleAlignedToUserNormal = true;
	// The normal has to be set before userNormalBasis() is copied into the particles, because
	// particles added by hand do not go through the simulation.
	ps->setUserNormal( float3(1.f, 0.f, 0.f) );
	Particle& aligned = add( float3(10.5f, 20.5f, 40.25f), 8.f );
	aligned.m_userNormalBasis = ps->userNormalBasis();	// columns (0, 0, -1), (0, 1, 0), (1, 0, 0)
	Particle& turned = add( float3(10.5f, 20.5f, 40.25f), 8.f );
	turned.m_userNormalBasis = ps->userNormalBasis();
	turned.m_angle = lang::Math::PI / 2;	// about the normal: P along +y, Q along +z
	draw();
	// P is the first basis column times 4, (0, 0, -4), and Q the second, (0, 4, 0). C0 = v - P + Q
	// = (10.5, 24.5, 44.25), stored as (10, 24, 44).
	EXPECT_EQ( shortPosition(0), (std::vector<int>{10, 24, 44}) );
	EXPECT_EQ( shortPosition(1), (std::vector<int>{10, 24, 36}) );
	EXPECT_EQ( shortPosition(2), (std::vector<int>{10, 16, 36}) );
	EXPECT_EQ( shortPosition(3), (std::vector<int>{10, 16, 44}) );
	EXPECT_EQ( shortPosition(4), (std::vector<int>{10, 16, 44}) );
	EXPECT_EQ( shortPosition(5), (std::vector<int>{10, 24, 44}) );
	EXPECT_EQ( shortPosition(6), (std::vector<int>{10, 24, 36}) );
	EXPECT_EQ( shortPosition(7), (std::vector<int>{10, 16, 36}) );
}

// --- buffers, batches and the other platforms -------------------------------------------------

TEST_F(ParticleRenderTest, TheBufferHoldsAllParticlesOfTheDescription)
{
	make( Context::PLATFORM_GLES2 );
	// Both limits are set before the first draw, since the buffer is made then: 3 * 7 = 21 sprites
	// of six vertices are 126.
	d->m_systemMaxEmissions = 3;
	d->m_emissionMaxParticles = 7;
	add( float3(1.f, .5f, 4.f), 2.f );
	draw();
	EXPECT_EQ( ctx->calls("getDynamicPrimitive")[0]->args, (std::vector<double>{3.0, 126.0, 0.0}) );
	draw();
	EXPECT_EQ( ctx->count("getDynamicPrimitive"), 0 );
}

TEST_F(ParticleRenderTest, MoreParticlesThanABufferHoldsAreDrawnInBatches)
{
	for (Context::PlatformType platform : {Context::PLATFORM_GLES2, Context::PLATFORM_N3D})
	{
		make( platform );
		d->m_systemMaxEmissions = 2;
		d->m_emissionMaxParticles = ParticleSystem::MAX_LIMIT;
		// One sprite more than a batch holds, so the second batch has exactly one.
		const int count = ParticleSystem::MAX_BATCH_SPRITES + 1;
		for (int i = 0; i < count; ++i)
			add( float3(1.f, .5f, 4.f), i + 1 < count ? 2.f : 4.f );
		draw();
		const bool n3d = platform == Context::PLATFORM_N3D;
		const double sprites = ParticleSystem::MAX_BATCH_SPRITES;
		ASSERT_EQ( ctx->count("Primitive::render"), 2 ) << platform;
		if (n3d)
		{
			EXPECT_EQ( ctx->calls("createPrimitive")[0]->args, (std::vector<double>{3.0, 4 * sprites, 6 * sprites, 2.0}) );
			EXPECT_EQ( renderRange(0), (std::vector<double>{0.0, 4 * sprites, 0.0, 6 * sprites}) );
			// The second batch starts again at vertex 0 and index 0, which is why the buffer must
			// be drawn before it is refilled.
			EXPECT_EQ( renderRange(1), (std::vector<double>{0.0, 4.0, 0.0, 6.0}) );
			EXPECT_EQ( indices(6), (std::vector<int>{0, 2, 1, 0, 3, 2}) );
			// Half size 2 around (1, 0.5, 4): C0 = (-1, 2.5, 4), with y cut to 2.
			EXPECT_EQ( shortPosition(0), (std::vector<int>{-1, 2, 4}) );	// the last, larger sprite
		}
		else
		{
			EXPECT_EQ( ctx->calls("getDynamicPrimitive")[0]->args, (std::vector<double>{3.0, 6 * sprites, 0.0}) );
			EXPECT_EQ( renderRange(0), (std::vector<double>{0.0, 6 * sprites, 0.0, 0.0}) );
			EXPECT_EQ( renderRange(1), (std::vector<double>{0.0, 6.0, 0.0, 0.0}) );
			expectSprite( 0, VertexFormat::DT_POSITION, {{-.5f, 2.25f}, {1.5f, 2.25f}, {1.5f, -1.75f}, {-.5f, -1.75f}},
				.75f, .25f );
		}
		// Each batch has its own lock, unlock and shader run.
		EXPECT_EQ( ctx->count("Primitive::lock"), 2 ) << platform;
		EXPECT_EQ( ctx->count("Primitive::unlock"), 2 ) << platform;
		EXPECT_EQ( ctx->count("Shader::begin"), 2 ) << platform;
	}
}

TEST_F(ParticleRenderTest, Gl1AndGl2DrawNothingButCountAsDrawn)
{
	for (Context::PlatformType platform : {Context::PLATFORM_GL1, Context::PLATFORM_GL2, Context::PLATFORM_SW})
	{
		make( platform );
		add( float3(1.f, .5f, 4.f), 2.f );
		LogCapture capture;
		draw();
		draw();
		// Two draws give two lines: the message is repeated for every draw, not just the first.
		EXPECT_EQ( s_log, "Particle systems used but ParticleSystem::render() not implemented on this platform!\n"
			"Particle systems used but ParticleSystem::render() not implemented on this platform!\n" ) << platform;
		EXPECT_EQ( ctx->count("createPrimitive") + ctx->count("getDynamicPrimitive"), 0 ) << platform;
		EXPECT_TRUE( ctx->m_log.empty() ) << platform;
		EXPECT_FALSE( prim() );
		// The system counts as rendered even though nothing reached the context.
		EXPECT_EQ( ps->timeSinceRender(), 0.f ) << platform;
	}
}

TEST_F(ParticleRenderTest, OnlyTheShadersPriorityWithEmissionsDraws)
{
	make( Context::PLATFORM_GLES2 );
	LogCapture capture;
	draw();		// no emission yet
	EXPECT_TRUE( ctx->m_log.empty() );
	// The value before any render; a draw that is turned away must leave it as it is.
	EXPECT_EQ( ps->timeSinceRender(), -lang::Float::MAX_VALUE );

	add( float3(1.f, .5f, 4.f), 2.f );
	// The shader was created with priority 0, so a pass for priority 1 must skip the system
	// although it now has a visible particle.
	draw( 1 );	// another priority
	EXPECT_TRUE( ctx->m_log.empty() );
	EXPECT_EQ( ps->timeSinceRender(), -lang::Float::MAX_VALUE );

	lang::Array<gr::Shader*> shaders;
	ps->getShaders( shaders );
	ASSERT_EQ( shaders.size(), 1 );
	EXPECT_EQ( shaders[0], d->m_shader.ptr() );

	// Without a shader the system reports none, and drawing it must neither crash nor touch the
	// context.
	d->m_shader = nullptr;
	shaders.clear();
	ps->getShaders( shaders );
	EXPECT_TRUE( shaders.empty() );
	draw();
	EXPECT_TRUE( ctx->m_log.empty() );
	// Covers all the draws above: being skipped is not worth a message.
	EXPECT_TRUE( s_log.empty() );
}

TEST_F(ParticleRenderTest, ACameraFrameDrawsTheSystem)
{
	make( Context::PLATFORM_GLES2 );
	d->m_systemRate = particletest::constant( 1.f );
	d->m_emissionRate = particletest::constant( 1.f );
	d->m_particleStartPosition = particletest::point( 0.f, 0.f, 5.f );
	// The update comes first because it creates the emission and the particle; without them the
	// frame would draw nothing.
	ps->update( 1.f );
	ctx->clearLog();
	// Goes through the camera's own frame instead of draw(), so the known projection is not in
	// place; the vertex range is checked, not the positions.
	camera->render( ctx );
	EXPECT_EQ( ctx->count("Primitive::render"), 1 );
	EXPECT_EQ( renderRange(), (std::vector<double>{0.0, 6.0, 0.0, 0.0}) );
	EXPECT_EQ( ps->timeSinceRender(), 0.f );
}

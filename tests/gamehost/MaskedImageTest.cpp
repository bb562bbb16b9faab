// MaskedImage on the recording fake context: the shader by renderer, the quads'
// clip-space positions and both sets of texture coordinates, culling, and the
// one-image batch that render() draws and empties.
#include "MaskedImage.h"

#include "gr/FakeContext.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// The tests build a MaskedImage on this fixture, fill it through add() and compare what render()
// leaves in the fake context's log. The expected numbers follow from the 640 x 480 screen and from
// the sprite reaching 16 pixels left and right and 8 up and down from its pivot.
class MaskedImageTest : public ::testing::Test
{
protected:
	// Declared first, so this reference is dropped last, after those of the sheet and the material
	// image, which were made through the context.
	lang::Ptr<testgr::FakeContext>	m_context;
	lang::Ptr<game::SpriteSheet>	m_sheet;
	lang::Ptr<gr::Image>			m_material;
	game::Sprite*					m_sprite = nullptr;

	void SetUp() override
	{
		m_context = new testgr::FakeContext(640, 480);
		// The path stays the same whatever platform a test selects, so ShaderByRenderer expects it
		// for GL1 and EGL too.
		m_context->m_shaderPath = "shaders/GL2";
		// The mask sheet: 64 x 32 with the sprite S (32 x 16, pivot 16, 8) at x 16.
		m_sheet = new game::SpriteSheet(image(64, 32));
		m_sprite = m_sheet->createSprite("S", 16, 0, 32, 16, 16, 8);
		m_material = image(64, 64);
	}

	// Needs m_context to be set. The result is a plain pointer, which callers hand at once to a
	// Ptr or a SpriteSheet.
	gr::Image* image( int width, int height )
	{
		return m_context->createImage(width, height, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
	}

	gr::RenderState2D& state()		{return m_context->getRenderState2D();}

	/** The state drawGameNative gives a static object: pivot = the sprite's, angle a. */
	void objectState( float angle )
	{
		state().m_pivot = math::float2(16.f, 8.f);
		state().m_angle = angle;
		// Angle 0 gives the axes (1, 0) and (0, 1), a quarter turn (0, 1) and (-1, 0).
		// Translation, scale and alpha are left alone, so a test that wants other values sets them
		// itself.
		state().m_axisX = math::float2(cosf(angle), sinf(angle));
		state().m_axisY = math::float2(-sinf(angle), cosf(angle));
	}

	// Null when the log holds no draw, so check the result or the number of draws before reading
	// through it.
	const testgr::Call* lastRender() const
	{
		const std::vector<const testgr::Call*> renders = m_context->calls("Primitive::render");
		return renders.empty() ? nullptr : renders.back();
	}
};

void expectVector( const math::float4& v, float x, float y, float z, float w, const std::string& label )
{
	EXPECT_NEAR(v.x, x, 1e-5f) << label;
	EXPECT_NEAR(v.y, y, 1e-5f) << label;
	EXPECT_NEAR(v.z, z, 1e-6f) << label;
	// The position element is V3_32: its w is not stored.
	if (!std::isnan(w))
	{
		EXPECT_NEAR(v.w, w, 1e-6f) << label;
	}
}

// NaN marks a component to skip. It can't be compared by accident: EXPECT_NEAR against NaN fails
// for any value.
const float UNSTORED = std::nanf("");

} // namespace

TEST_F(MaskedImageTest, ShaderByRenderer)
{
	const struct
	{
		gr::Context::PlatformType	platform;
		const char*					shader;
	} cases[] = {
		{gr::Context::PLATFORM_GL2, "shaders/GL2/2d-sprite-alpha-masked"},
		{gr::Context::PLATFORM_GLES2, "shaders/GL2/2d-sprite-alpha-masked"},
		{gr::Context::PLATFORM_GL1, "shaders/GL2/sprite-straightalpha"},
		{gr::Context::PLATFORM_EGL, "shaders/GL2/sprite-straightalpha"},
		{gr::Context::PLATFORM_SW, ""},
		{gr::Context::PLATFORM_DX, ""},
	};
	for (const auto& c : cases)
	{
		m_context->m_platform = c.platform;
		// Forgets the loads of the previous platform, so the count below belongs to this one
		// constructor call.
		m_context->m_shaderCalls.clear();
		lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
		if (*c.shader)
		{
			// The lookup adds a zero entry for a shader that was not asked for, so a wrong choice
			// shows up as 0 instead of 1.
			EXPECT_EQ(m_context->m_shaderCalls[c.shader], 1) << c.shader;
			ASSERT_TRUE(masked->shader());
		}
		else
		{
			EXPECT_TRUE(m_context->m_shaderCalls.empty()) << int(c.platform);
			EXPECT_FALSE(masked->shader());
		}
	}
}

TEST_F(MaskedImageTest, QuadPositionsAndCoordinates)
{
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	objectState(0.f);
	state().m_translation = math::float2(-10.f, -20.f);
	state().m_scale = math::float2(2.f, 2.f);
	state().m_alpha = 0.25f;
	masked->add(100.f, 50.f, m_material, m_sprite);
	EXPECT_EQ(masked->vertices(), 6);
	// Leaves only the calls of render() in the log, which the full list of names further down
	// relies on.
	m_context->clearLog();
	masked->render();

	const testgr::Call* render = lastRender();
	ASSERT_TRUE(render);
	ASSERT_EQ(render->positions.size(), 6u);
	// Corners c0 (top-left), c1, c2, c3 as the triangles (c0, c1, c2) and (c2, c1, c3).
	const float left = 74.f * 4.f / 640.f - 1.f;
	// Translation is added before scaling: 100 + 16 - 10 = 106, doubled to pixel 212, and 212 * 2
	// / 640 - 1 = -0.3375. The factor 4 is the scale of 2 times the clip range's width of 2.
	const float right = 106.f * 4.f / 640.f - 1.f;
	// Clip space points up while the screen's y points down, hence the subtraction: 50 - 8 - 20 =
	// 22, doubled to pixel 44, gives 1 - 88 / 480, about 0.817.
	const float top = 1.f - 22.f * 4.f / 480.f;
	const float bottom = 1.f - 38.f * 4.f / 480.f;
	const float px[6] = {left, right, left, left, right, right};
	const float py[6] = {top, top, bottom, bottom, top, bottom};
	// The image in world position: (x + corner offset from the pivot) / 64.
	const float ux[6] = {84, 116, 84, 84, 116, 116};
	// 50 - 8 = 42 and 50 + 8 = 58. The translation and scale set above don't enter here, so the
	// image keeps its place in the world when the view moves or zooms.
	const float uy[6] = {42, 42, 58, 58, 42, 58};
	// The mask: the sprite's rectangle in its 64 x 32 sheet.
	const float mx[6] = {0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.75f};
	// Across, the sprite runs from 16 / 64 to 48 / 64; down, from 0 to 16 / 32.
	const float my[6] = {0.f, 0.f, 0.5f, 0.5f, 0.f, 0.5f};
	for (int i = 0; i < 6; ++i)
	{
		const std::string label = "vertex " + std::to_string(i);
		expectVector(render->positions[size_t(i)], px[i], py[i], 0.001f, UNSTORED, label);
		expectVector(render->texCoords[0][size_t(i)], ux[i] / 64.f, uy[i] / 64.f, 0.f, 0.f, label);
		expectVector(render->texCoords[1][size_t(i)], mx[i], my[i], 0.f, 0.f, label);
	}

	// One pass sequence with the parameters set before it.
	std::vector<std::string> names;
	// The text of Primitive::render is left out of the comparison; other calls carry theirs, so
	// the order of the parameters is checked by name.
	for (const testgr::Call& c : m_context->m_log)
		names.push_back(c.name + (c.text.empty() || c.name == "Primitive::render" ? "" : " " + c.text));
	EXPECT_EQ(names, (std::vector<std::string>{
		"Shader::begin", "getDynamicPrimitive", "Primitive::lock", "Primitive::unlock", "setOrthographicProjection",
		"Shader::setTexture BASEMAP", "Shader::setTexture BASEMAP1", "Shader::setFloat ALPHA_FACTOR",
		"Shader::setMatrix PROJTM", "Primitive::setShader 2d-sprite-alpha-masked", "Shader::setMatrix WORLDTM",
		"Shader::setMatrix VIEWTM", "Shader::beginPass", "Primitive::render", "Shader::endPass", "Shader::end"}));
	const std::vector<const testgr::Call*> textures = m_context->calls("Shader::setTexture");
	// BASEMAP takes the material and BASEMAP1 the mask sheet; swapped, the sprite would be drawn
	// as the picture and the material would mask it.
	EXPECT_EQ(textures[0]->resource, m_material->getTexture());
	EXPECT_EQ(textures[1]->resource, m_sheet->getImage()->getTexture());
	EXPECT_EQ(m_context->calls("Shader::setFloat")[0]->args[0], 0.25);
	EXPECT_EQ(m_context->calls("getDynamicPrimitive")[0]->args, (std::vector<double>{gr::Primitive::PRIM_TRI, 6, 0}));
	EXPECT_EQ(m_context->calls("Primitive::lock")[0]->args[0], double(gr::ContextObject::LOCK_WRITE));
	// The positions are already in clip space, so the world and view matrices must be identity or
	// the quad would be transformed twice.
	for (const testgr::Call* m : m_context->calls("Shader::setMatrix"))
		if (m->text != "PROJTM")
		{
			EXPECT_EQ(m->matrix, math::float4x4(1.f)) << m->text;
		}
}

TEST_F(MaskedImageTest, ImageStaysInWorldPositionWhenTurned)
{
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	objectState(1.5707964f);
	masked->add(100.f, 50.f, m_material, m_sprite);
	masked->render();
	const testgr::Call* render = lastRender();
	ASSERT_TRUE(render);
	// Corner c1: offset (16, -8) from the pivot turns to (8, 16).
	expectVector(render->texCoords[0][1], 108.f / 64.f, 66.f / 64.f, 0.f, 0.f, "c1");
	expectVector(render->positions[1], (100.f + 8.f) * 2.f / 640.f - 1.f, 1.f - (50.f + 16.f) * 2.f / 480.f, 0.001f, UNSTORED, "c1");
	// The mask does not turn with it.
	expectVector(render->texCoords[1][1], 0.75f, 0.f, 0.f, 0.f, "c1 mask");
}

TEST_F(MaskedImageTest, PaddedTextureScalesTheImageCoordinates)
{
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	lang::Ptr<gr::Image> odd = image(48, 48);
	// The case needs a texture larger than its image. With equal sizes the factor would shrink to
	// 1 / 48 and padding would go untested; here it is 64 / 2304 = 1 / 36, so 84 maps to about
	// 2.33.
	ASSERT_EQ(odd->getTexture()->width(), 64);
	objectState(0.f);
	masked->add(100.f, 50.f, odd, m_sprite);
	masked->render();
	// (texture width) / (image width)^2 per world pixel.
	expectVector(lastRender()->texCoords[0][0], 84.f * 64.f / (48.f * 48.f), 42.f * 64.f / (48.f * 48.f), 0.f, 0.f, "c0");
}

TEST_F(MaskedImageTest, QuadsWhollyOffScreenAreDropped)
{
	// The limits differ by side. At x = -16 the right edge lies on 0 and the quad is kept, while
	// at x = 656 the left edge lies on 640 and it is dropped. Vertically it is the reverse: a
	// bottom edge on 0 (y = -8) is dropped, a top edge on 480 (y = 488) is kept.
	const struct
	{
		float	x;
		float	y;
		bool	kept;
	} cases[] = {
		{-16, 100, true}, {-17, 100, false}, {655, 100, true}, {656, 100, false},
		{100, -7, true}, {100, -8, false}, {100, 488, true}, {100, 489, false},
	};
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	objectState(0.f);
	for (const auto& c : cases)
	{
		masked->add(c.x, c.y, m_material, m_sprite);
		EXPECT_EQ(masked->vertices(), c.kept ? 6 : 0) << c.x << ", " << c.y;
		// Empties the batch, so the next case counts from 0 again.
		masked->render();
	}
}

TEST_F(MaskedImageTest, BatchDrawsWithTheLastImageAndEmpties)
{
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	lang::Ptr<gr::Image> other = image(32, 32);
	objectState(0.f);
	masked->add(100.f, 50.f, m_material, m_sprite);
	// Another image does not start a new batch: both quads go out in one draw with the image added
	// last. Code that needs each quad in its own image has to call render() between them.
	masked->add(200.f, 50.f, other, m_sprite);
	masked->render();
	ASSERT_EQ(m_context->count("Primitive::render"), 1);
	EXPECT_EQ(lastRender()->positions.size(), 12u);
	EXPECT_EQ(m_context->calls("Shader::setTexture")[0]->resource, other->getTexture());

	// A second render in the same frame, and one of an empty batch, draw nothing.
	m_context->clearLog();
	masked->render();
	masked->render();
	EXPECT_TRUE(m_context->m_log.empty());
}

TEST_F(MaskedImageTest, WithoutShaderTheBatchIsEmptiedUndrawn)
{
	// Set before the constructor runs, because the shader is chosen there.
	m_context->m_platform = gr::Context::PLATFORM_SW;
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	objectState(0.f);
	masked->add(100.f, 50.f, m_material, m_sprite);
	EXPECT_EQ(masked->vertices(), 6);
	// Quads are collected even without a shader, so render() must still empty the batch, or it
	// would grow with every frame.
	masked->render();
	EXPECT_EQ(masked->vertices(), 0);
	EXPECT_EQ(m_context->count("Primitive::render"), 0);
	EXPECT_EQ(m_context->count("getDynamicPrimitive"), 0);
}

TEST_F(MaskedImageTest, NothingToMaskWithIsNotAdded)
{
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	lang::Ptr<game::SpriteSheet> empty = new game::SpriteSheet(nullptr);
	// This sprite has a rectangle but its sheet has no image, so there is no mask texture to take
	// coordinates from.
	game::Sprite* bare = empty->createSprite("B", 0, 0, 8, 8, 4, 4);
	objectState(0.f);
	masked->add(100.f, 50.f, m_material, bare);
	masked->add(100.f, 50.f, nullptr, m_sprite);
	masked->add(100.f, 50.f, m_material, nullptr);
	EXPECT_EQ(masked->vertices(), 0);
}

// The game's masked images and the water tint on the OpenGL back ends, checked
// by their pixels (run under xvfb-run): the material shows only inside the
// mask's alpha, neighbouring blocks show one continuous material, culled and
// repeated renders draw nothing, the fixed-function back end draws with its
// straight-alpha sprite shader, and both back ends show a translucent
// material's own colour with the product of its alpha, the mask's and the 2D
// alpha.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "GameLua.h"
#include "MaskedImage.h"

#include "support/framework/FakeApp.h"
#include "support/framework/FakeOSInterface.h"

#include <game/LuaResources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gl/GLBackEnds.h>
#include <gl/GLTestWindow.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const int W = 128;
const int H = 96;

const uint32_t GREY = 0xFF808080u;
const uint32_t GREEN = 0xFF00FF00u;
const uint32_t MAGENTA = 0xFFFF00FFu;
const uint32_t WHITE = 0xFFFFFFFFu;

class GameHostGLTest : public ::testing::Test
{
protected:
	lang::Ptr<gr::Context>		m_context;

	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(gltest::openWindow(W, H, &error)) << error;
		glewInit();
	}

	void TearDown() override
	{
		m_context = nullptr;
	}

	void openGL2()
	{
		m_context = gltest::createContext(gltest::BackEnd::OpenGL2, W, H, &gltest::swapBuffers);
		m_context->setShaderPath(JU_GL2_SHADER_DIR);
		m_context->setViewport(gr::Rect(0, 0, W, H));
	}

	void openGL1()
	{
		m_context = gltest::createContext(gltest::BackEnd::FixedFunction, W, H, &gltest::swapBuffers);
		m_context->setViewport(gr::Rect(0, 0, W, H));
	}

	/** An image of the size whose pixel (x, y) is colour(x, y) (0xAARRGGBB). */
	template <class F>
	lang::Ptr<gr::Image> image( int width, int height, F colour )
	{
		const gr::SurfaceFormat format(gr::SurfaceFormat::A8R8G8B8);
		lang::Ptr<gr::Image> img = m_context->createImage(width, height, 0, format, nullptr);
		std::vector<uint32_t> pixels(size_t(width) * size_t(height));
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				pixels[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
		img->blt(0, 0, pixels.data(), width * 4, 0, width, height, format, nullptr, gr::SurfaceFormat());
		return img;
	}

	/** The screen pixel at (x, y) from the top as 0xRRGGBB. */
	static uint32_t pixel( int x, int y )
	{
		unsigned char px[4];
		glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
		return (uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | uint32_t(px[2]);
	}

	/**
	 * A 16 x 16 mask whose left half is opaque, the right half transparent, and
	 * a green material drawn through it at (20, 10).
	 */
	void drawHalfMask()
	{
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(
			image(16, 16, [](int x, int) {return x < 8 ? WHITE : 0x00FFFFFFu;}));
		game::Sprite* sprite = sheet->createSprite("S", 0, 0, 16, 16, 0, 0);
		lang::Ptr<gr::Image> material = image(64, 64, [](int, int) {return GREEN;});
		lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
		m_context->clear(0xFF000000u, true, true, false);
		masked->add(20.f, 10.f, material, sprite);
		masked->render();
		m_context->clear(0, false, false, false);
	}

	/**
	 * A translucent material, 0xCC8040C0, drawn through an opaque 32 x 16
	 * block (left half) and a translucent one of alpha 0xBF and a reddish
	 * colour (right half) at a 2D alpha of 0.75, over black and over white:
	 * the material's own colour with the product of the three alphas, as
	 * straight alpha (colour × alpha + background × (1 − alpha)), within two
	 * steps.
	 */
	void expectMaterialColourAndMaskedAlpha()
	{
		const int COLOUR[3] = {0x80, 0x40, 0xC0};
		lang::Ptr<gr::Image> material = image(64, 64, [](int, int) {return 0xCC8040C0u;});
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(
			image(32, 16, [](int x, int) {return x < 16 ? WHITE : 0xBFC83C28u;}));
		game::Sprite* block = sheet->createSprite("BLOCK", 0, 0, 32, 16, 0, 0);
		lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
		m_context->getRenderState2D().m_alpha = 0.75f;
		for (const int background : {0x00, 0xFF})
		{
			m_context->clear(0xFF000000u | uint32_t(background) * 0x010101u, true, true, false);
			masked->add(0.f, 20.f, material, block);
			masked->render();
			m_context->clear(0, false, false, false);
			const int maskAlpha[2] = {0xFF, 0xBF};
			for (int half = 0; half < 2; ++half)
			{
				const float alpha = 204.f / 255.f * float(maskAlpha[half]) / 255.f * 0.75f;
				const uint32_t got = pixel(8 + 16 * half, 28);
				for (int c = 0; c < 3; ++c)
					EXPECT_NEAR(float((got >> (16 - 8 * c)) & 0xFF),
						float(COLOUR[c]) * alpha + float(background) * (1.f - alpha), 2.f)
						<< std::hex << "half " << half << ", channel " << c << ", over " << background << ": " << got;
			}
		}
	}

	void expectHalfMask()
	{
		EXPECT_EQ(pixel(22, 12), 0x00FF00u);
		EXPECT_EQ(pixel(27, 25), 0x00FF00u);
		EXPECT_EQ(pixel(30, 12), 0x000000u);
		EXPECT_EQ(pixel(35, 25), 0x000000u);
		EXPECT_EQ(pixel(10, 12), 0x000000u);
		EXPECT_EQ(pixel(22, 40), 0x000000u);
	}
};

} // namespace

TEST_F(GameHostGLTest, MaskedPixelsOnlyInsideTheSpritesAlpha)
{
	openGL2();
	drawHalfMask();
	expectHalfMask();
}

TEST_F(GameHostGLTest, FixedFunctionDrawsWithStraightAlpha)
{
	openGL1();
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	ASSERT_TRUE(masked->shader());
	EXPECT_EQ(std::string(masked->shader()->name().c_str()), "sprite-straightalpha");
	drawHalfMask();
	expectHalfMask();
}

TEST_F(GameHostGLTest, MaterialColourAndMaskedAlphaOnOpenGL2)
{
	openGL2();
	expectMaterialColourAndMaskedAlpha();
}

TEST_F(GameHostGLTest, MaterialColourAndMaskedAlphaOnTheFixedFunctionBackEnd)
{
	openGL1();
	expectMaterialColourAndMaskedAlpha();
}

TEST_F(GameHostGLTest, NeighbouringBlocksShowOneContinuousMaterial)
{
	openGL2();
	// Stripes of 16 pixels, repeating every 64 (colours that read the same in either byte order).
	const uint32_t stripes[4] = {GREY, GREEN, MAGENTA, WHITE};
	lang::Ptr<gr::Image> material = image(64, 64, [&](int x, int) {return stripes[x / 16];});
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image(32, 16, [](int, int) {return WHITE;}));
	game::Sprite* block = sheet->createSprite("BLOCK", 0, 0, 32, 16, 0, 0);
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	m_context->clear(0xFF000000u, true, true, false);
	for (int i = 0; i < 3; ++i)
		masked->add(float(32 * i), 20.f, material, block);
	masked->render();
	m_context->clear(0, false, false, false);
	const uint32_t expected[6] = {0x808080u, 0x00FF00u, 0xFF00FFu, 0xFFFFFFu, 0x808080u, 0x00FF00u};
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(pixel(8 + 16 * i, 28), expected[i]) << "x " << 8 + 16 * i;
	EXPECT_EQ(pixel(8, 10), 0x000000u);
}

TEST_F(GameHostGLTest, CulledQuadsAndRepeatedRendersDrawNothing)
{
	openGL2();
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image(16, 16, [](int, int) {return WHITE;}));
	game::Sprite* sprite = sheet->createSprite("S", 0, 0, 16, 16, 0, 0);
	lang::Ptr<gr::Image> material = image(64, 64, [](int, int) {return GREEN;});
	lang::Ptr<MaskedImage> masked = new MaskedImage(m_context);
	m_context->clear(0xFF000000u, true, true, false);

	m_context->m_statistics.reset();
	masked->add(float(W + 5), 10.f, material, sprite);
	masked->add(-30.f, 10.f, material, sprite);
	EXPECT_EQ(masked->vertices(), 0);
	masked->render();
	EXPECT_EQ(m_context->m_statistics.drawCalls, 0);

	masked->add(10.f, 10.f, material, sprite);
	masked->render();
	EXPECT_EQ(m_context->m_statistics.drawCalls, 1);
	EXPECT_EQ(m_context->m_statistics.vertices, 6);
	masked->render();
	EXPECT_EQ(m_context->m_statistics.drawCalls, 1);
	m_context->clear(0, false, false, false);
	EXPECT_EQ(pixel(15, 15), 0x00FF00u);
}

TEST_F(GameHostGLTest, WaterTintCoversEverythingBelowTheGroundLine)
{
	openGL2();
	char pattern[] = "/tmp/gamehost-gl-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string root = pattern;
	io::AppDataInputStream::setRootPath(root.c_str());
	io::AppDataOutputStream::setRootPath(root.c_str());
	{
		frameworktest::FakeOSInterface os;
		os.setDefaultDataPath(root.c_str());
		frameworktest::FakeApp app(&os);
		lang::Ptr<lua::LuaState> state = new lua::LuaState;
		lang::Ptr<game::LuaResources> res = new game::LuaResources(state, m_context);
		lang::Ptr<GameLua> host = new GameLua(&app, res->getResources(), state, m_context);
		const std::string script =
			"function calculatePlaytime() end\n"
			"blockTable = { themes = { lake = { color = {r = 255, g = 255, b = 255}, groundColor = {r = 0, g = 0, b = 0},\n"
			"  bgLayers = {}, fgLayers = { {'water', 'NOSUCHSPRITE', water = true} } } } }\n"
			"setTheme('lake')\n"
			"objects.waterLevel = 1\n"
			"setTopLeft(0, -40)\n";
		state->compile(script.c_str(), int(script.size()), "test.lua", host);

		m_context->clear(0xFFFFFFFFu, true, true, false);
		host->drawForegroundNative();
		m_context->clear(0, false, false, false);
		// Above the ground line the clear colour; below it black ground under the tint,
		// which the context receives as alpha 252, red 110, green 160, blue 172.
		EXPECT_EQ(pixel(60, 20), 0xFFFFFFu);
		const uint32_t tint = pixel(60, 60);
		const int red = int(tint >> 16), green = int((tint >> 8) & 0xFF), blue = int(tint & 0xFF);
		// (Over black, nearly the tint itself with either way of blending an alpha of 252.)
		EXPECT_NEAR(red, 110, 3) << std::hex << tint;
		EXPECT_NEAR(green, 160, 3) << std::hex << tint;
		EXPECT_NEAR(blue, 172, 3) << std::hex << tint;
		EXPECT_EQ(pixel(60, 41), tint);
		EXPECT_EQ(pixel(60, 39), 0xFFFFFFu);
		host = nullptr;
		res = nullptr;
	}
	io::AppDataInputStream::setRootPath("");
	io::AppDataOutputStream::setRootPath("");
	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
}

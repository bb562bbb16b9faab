// The canvas painter on the OpenGL 2 back end, checked by its pixels: a
// canvas cleared red, painted green in the middle and drawn over the whole
// window masked by a circle sprite shows red and green inside the circle
// only, in both modes.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "CanvasPainter.h"

#include "gl/GLTestWindow.h"
#include "img/Fixtures.h"

#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <game/Resources.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <io/FileOutputStream.h>
#include <lang/Ptr.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace
{

const int W = 64;
const int H = 64;

const uint32_t RED = 0xFF0000FFu;		// RGBA
const uint32_t GREEN = 0x00FF00FFu;
const uint32_t BLACK = 0x000000FFu;

class CanvasPainterGLTest : public ::testing::Test
{
protected:
	std::string					m_dir;
	lang::Ptr<gr::Context>		m_context;
	lang::Ptr<game::Resources>	m_resources;

	void SetUp() override
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-canvas-gl-XXXXXX").string();
		std::vector<char> buffer(pattern.begin(), pattern.end());
		buffer.push_back(0);
		ASSERT_NE(mkdtemp(buffer.data()), nullptr);
		m_dir = buffer.data();

		std::string error;
		ASSERT_TRUE(gltest::openWindow(W, H, &error)) << error;
		glewInit();

		gr::GL_State::reset();
		gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
		m_context = gr::GL_createContext(W, H, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
		m_context->setShaderPath(JU_GL2_SHADER_DIR);

		// The mask: a 64 x 64 sprite, opaque inside a circle of radius 28
		// about its middle (its pivot); the brush sprite: 8 x 8 green.
		content::RgbaCanvas image(128, 64);
		for (int y = 0; y < 64; ++y)
			for (int x = 0; x < 64; ++x)
				if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28)
					image.setPixel(x, y, 0xFFFFFFFFu);
		image.fillRect(64, 0, 8, 8, GREEN);
		image.savePng(m_dir + "/sheet.png");
		content::SheetData sheet;
		sheet.image = "sheet.png";
		sheet.sprites.push_back({"MASK", 0, 0, 64, 64, 32, 32});
		sheet.sprites.push_back({"BRUSH", 64, 0, 8, 8, 4, 4});
		{
			io::FileOutputStream out((m_dir + "/sheet.dat").c_str());
			sheet.writeContainer(out);
		}
		m_resources = new game::Resources(m_context);
		m_resources->setPath(m_dir.c_str());
		m_resources->createSpriteSheet("sheet.dat", false);

		// The software brush: 8 x 8 green.
		fixtures::PvrOptions o;
		o.width = 8;
		o.height = 8;
		fixtures::Bytes data;
		for (int i = 0; i < 64; ++i)
			fixtures::put32(data, 0xFF00FF00u);
		const fixtures::Bytes file = fixtures::pvr(o, data);
		std::filesystem::create_directories(m_dir + "/canvas");
		std::ofstream out(m_dir + "/canvas/brush_red.pvr", std::ios::binary);
		out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
	}

	void TearDown() override
	{
		m_resources = nullptr;
		m_context = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}

	void paintAndCheck( bool hardware )
	{
		lang::String base = (m_dir + "/").c_str();
		lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, m_resources, base, hardware);
		painter->initialize("canvas", W, H);
		painter->clearCanvas(1.f, 0.f, 0.f, 1.f);
		painter->paint(hardware ? "BRUSH" : CanvasPainter::BRUSH_RED, 0.5f, 0.5f, 8.f, 8.f,
			game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));

		m_context->setViewport(gr::Rect(0, 0, W, H));
		m_context->clear(0xFF000000u, true, true, false);
		m_context->getRenderState2D() = gr::RenderState2D();
		painter->drawCanvas(32.f, 32.f, m_resources->getSprite("MASK"));
		m_context->clear(0, false, false, false);

		const struct
		{
			int			x;
			int			y;
			uint32_t	rgba;
		} expected[] =
		{
			{32, 32, GREEN}, {29, 29, GREEN}, {34, 34, GREEN},		// the brush in the middle
			{32, 14, RED}, {14, 32, RED}, {48, 33, RED},			// the canvas inside the circle
			{2, 2, BLACK}, {61, 61, BLACK}, {61, 2, BLACK},			// outside the circle
		};
		for (const auto& e : expected)
		{
			unsigned char px[4];
			glReadPixels(e.x, H - 1 - e.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
			const uint32_t rgb = (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8);
			EXPECT_EQ(rgb, e.rgba & 0xFFFFFF00u) << "pixel " << e.x << ", " << e.y;
		}
	}
};

} // namespace

TEST_F(CanvasPainterGLTest, SoftwareCanvas)
{
	paintAndCheck(false);
}

TEST_F(CanvasPainterGLTest, RenderTargetCanvas)
{
	paintAndCheck(true);
}

// The canvas painter on the recording fake context: the software blit, the
// software canvas (brush files written as PVR images), the hardware canvas
// with brushes from the resource cache, and the masked drawing.
#include "CanvasPainter.h"

#include "gr/FakeContext.h"
#include "img/Fixtures.h"

#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/RenderState2D.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Words = std::vector<uint32_t>;

/** The blit of one source block over one destination block with the blend pair. */
Words blit( int srcBlend, int dstBlend, const Words& src, Words dst, int width, int height )
{
	gr::RenderState2D state;
	state.m_srcBlend = srcBlend;
	state.m_dstBlend = dstBlend;
	CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(state, dst.data(), width * 4, src.data(), width * 4, width, height);
	return dst;
}

/** One A8R8G8B8 source word over one A8B8G8R8 destination word. */
uint32_t blitOne( int srcBlend, int dstBlend, uint32_t src, uint32_t dst )
{
	return blit(srcBlend, dstBlend, Words{src}, Words{dst}, 1, 1)[0];
}

/** An A8R8G8B8 brush pixel: opaque, red = 0x10 + row, green = 0x20 + column, blue 0x80. */
uint32_t brushPixel( int row, int column )
{
	return 0xFF000000u | uint32_t(0x10 + row) << 16 | uint32_t(0x20 + column) << 8 | 0x80u;
}

/** The same pixel as the canvas holds it (A8B8G8R8). */
uint32_t canvasWord( uint32_t argb )
{
	return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

const uint32_t RED_CANVAS = 0xFF0000FFu;

} // namespace

// --- the blit ----------------------------------------------------------------------

TEST(CanvasBlit, BlendPairs)
{
	struct Case
	{
		int			srcBlend;
		int			dstBlend;
		uint32_t	src;		// A8R8G8B8
		uint32_t	dst;		// A8B8G8R8
		uint32_t	expected;	// A8B8G8R8
	} cases[] =
	{
		// straight alpha: (dc (255 - sa) + sc sa) >> 8, opaque
		{4, 5, 0x80FFFFFFu, 0xFFFFFFFFu, 0xFFFEFEFEu},			// white over white at 128: 254
		{4, 5, 0x80FF0000u, 0xFFFF0000u, 0xFF7E007Fu},			// half red over blue
		{4, 5, 0x80FF0000u, 0x00000000u, 0xFF00007Fu},			// over a transparent pixel: opaque
		{4, 5, 0xFF123456u, 0x00ABCDEFu, 0xFF563412u},			// opaque: the source, red and blue exchanged
		{4, 5, 0x00FFFFFFu, 0x11223344u, 0x11223344u},			// transparent: the destination stays
		// premultiplied: sc + ((dc (255 - sa)) >> 8), alpha sa
		{1, 5, 0x80800000u, 0xFF0000FFu, 0x800000FEu},
		{1, 5, 0xFF123456u, 0x00ABCDEFu, 0xFF563412u},
		{1, 5, 0x00FFFFFFu, 0x11223344u, 0x11223344u},
		// not clamped: a source that is not premultiplied wraps within its channel
		{1, 5, 0x80C80000u, 0xFF0000C8u, 0x8000002Bu},
		// other pairs write nothing
		{1, 0, 0xFF123456u, 0x11223344u, 0x11223344u},
		{4, 4, 0x80FFFFFFu, 0x11223344u, 0x11223344u},
		{0, 5, 0xFF123456u, 0x11223344u, 0x11223344u},
		{5, 4, 0xFF123456u, 0x11223344u, 0x11223344u},
	};
	for (const Case& c : cases)
		EXPECT_EQ(blitOne(c.srcBlend, c.dstBlend, c.src, c.dst), c.expected)
			<< c.srcBlend << "," << c.dstBlend << " " << std::hex << c.src << " over " << c.dst;
}

TEST(CanvasBlit, RowsAdvanceByTheirPitches)
{
	// A 2 x 2 source (pitch 3 words) into a 4-word-wide destination at column 1.
	const Words src = {0xFF000001u, 0xFF000002u, 0xDEADBEEFu, 0xFF000003u, 0xFF000004u, 0xDEADBEEFu};
	Words dst(8, 0x11111111u);
	gr::RenderState2D state;
	state.m_srcBlend = 4;
	state.m_dstBlend = 5;
	CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(state, dst.data() + 1, 16, src.data(), 12, 2, 2);
	EXPECT_EQ(dst, (Words{0x11111111u, 0xFF010000u, 0xFF020000u, 0x11111111u,
						  0x11111111u, 0xFF030000u, 0xFF040000u, 0x11111111u}));

	// no rows or no columns: nothing
	Words untouched(4, 0x22222222u);
	CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(state, untouched.data(), 8, src.data(), 12, 0, 2);
	CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(state, untouched.data(), 8, src.data(), 12, 2, -1);
	EXPECT_EQ(untouched, Words(4, 0x22222222u));
}

// --- the software canvas ------------------------------------------------------------

namespace
{

class CanvasPainterTest : public ::testing::Test
{
protected:
	std::string						m_dir;
	lang::Ptr<testgr::FakeContext>	m_context;

	void SetUp() override
	{
		char pattern[] = "/tmp/canvas-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_dir = pattern;
		m_context = new testgr::FakeContext(640, 480);
		m_context->m_shaderPath = "shaders/GL2";
	}

	void TearDown() override
	{
		m_context = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}

	/** Writes a size x size PVR brush of brushPixel()s to folder/brush_red.pvr. */
	void writeBrush( const std::string& folder, int size = 4 )
	{
		fixtures::PvrOptions o;
		o.width = size;
		o.height = size;
		fixtures::Bytes data;
		for (int row = 0; row < size; ++row)
			for (int column = 0; column < size; ++column)
				fixtures::put32(data, brushPixel(row, column));
		const fixtures::Bytes file = fixtures::pvr(o, data);
		std::filesystem::create_directories(folder);
		std::ofstream out(folder + "/brush_red.pvr", std::ios::binary);
		out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
	}

	/** A software painter of an 8 x 8 canvas named "c" under m_dir/paint_, cleared red. */
	lang::Ptr<CanvasPainter> softwarePainter()
	{
		writeBrush(m_dir + "/paint_c");
		lang::String base = (m_dir + "/paint_").c_str();
		lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, nullptr, base, false);
		painter->initialize("c", 8, 8);
		painter->clearCanvas(1.f, 0.f, 0.f, 1.f);
		return painter;
	}

	static uint32_t word( const CanvasPainter& painter, int x, int y )
	{
		return reinterpret_cast<const uint32_t*>(painter.pixels())[y * painter.canvasWidth() + x];
	}

	/** The canvas words, row by row. */
	static Words words( const CanvasPainter& painter )
	{
		const uint32_t* p = reinterpret_cast<const uint32_t*>(painter.pixels());
		return Words(p, p + painter.canvasWidth() * painter.canvasHeight());
	}

	/** Checks that (x, y) .. (x + w - 1, y + h - 1) holds the brush's block from (bx, by), the rest red. */
	static void expectBrushBlock( const CanvasPainter& painter, int x, int y, int w, int h, int bx, int by )
	{
		for (int py = 0; py < painter.canvasHeight(); ++py)
		{
			for (int px = 0; px < painter.canvasWidth(); ++px)
			{
				const bool inside = px >= x && px < x + w && py >= y && py < y + h;
				const uint32_t expected = inside ? canvasWord(brushPixel(by + py - y, bx + px - x)) : RED_CANVAS;
				EXPECT_EQ(word(painter, px, py), expected) << "pixel " << px << ", " << py;
			}
		}
	}
};

} // namespace

TEST_F(CanvasPainterTest, SoftwareCanvasIsClearedAndUploadedWhole)
{
	lang::Ptr<CanvasPainter> painter = softwarePainter();
	EXPECT_EQ(words(*painter), Words(64, RED_CANVAS));
	const std::vector<const testgr::Call*> created = m_context->calls("createTexture");
	ASSERT_EQ(created.size(), 1u);
	EXPECT_EQ(created[0]->args, (std::vector<double>{8, 8, 0, double(gr::SurfaceFormat::A8B8G8R8), 0}));
	const std::vector<const testgr::Call*> uploads = m_context->calls("Texture::blt");
	ASSERT_EQ(uploads.size(), 1u);
	EXPECT_EQ(uploads[0]->args, (std::vector<double>{0, 0, 0, 8, 8}));
	testgr::FakeTexture* texture = static_cast<testgr::FakeTexture*>(painter->canvas());
	EXPECT_EQ(reinterpret_cast<const uint32_t*>(texture->pixels())[63], RED_CANVAS);

	// Products saturate to a byte; NaN counts as 0.
	painter->clearCanvas(2.f, -1.f, std::numeric_limits<float>::quiet_NaN(), 0.5f);
	EXPECT_EQ(word(*painter, 7, 7), 0x7F0000FFu);

	// The masking shader of the platform, from the context's shader folder.
	EXPECT_EQ(m_context->m_shaderCalls["shaders/GL2/2d-sprite-alpha-masked"], 1);
}

TEST_F(CanvasPainterTest, SoftwarePaintStampsTheBrushAtItsOwnSize)
{
	lang::Ptr<CanvasPainter> painter = softwarePainter();
	gr::RenderState2D& state = m_context->getRenderState2D();
	state.m_srcBlend = 1;
	state.m_dstBlend = 0;
	m_context->clearLog();

	// (0.5, 0.5) centres the 4 x 4 brush at (4, 4); size and anchor are not used.
	painter->paint(CanvasPainter::BRUSH_RED, 0.5f, 0.5f, 100.f, 100.f, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
	expectBrushBlock(*painter, 2, 2, 4, 4, 0, 0);
	EXPECT_EQ(m_context->count("Texture::blt"), 1);
	// The blend pair stays at source alpha over the destination.
	EXPECT_EQ(state.m_srcBlend, 4);
	EXPECT_EQ(state.m_dstBlend, 5);
}

TEST_F(CanvasPainterTest, SoftwarePaintCutsWhatLiesOutside)
{
	struct Case
	{
		float	x;
		float	y;
		int		dstX, dstY, w, h, srcX, srcY;
	} cases[] =
	{
		// y counts upward: (0, 1) is the top-left corner; the inside quarter is
		// the brush's bottom-right quarter (cut rows and columns skipped)
		{0.f, 1.f, 0, 0, 2, 2, 2, 2},
		{1.f, 0.f, 6, 6, 2, 2, 0, 0},
		{1.f, 1.f, 6, 0, 2, 2, 0, 2},
		{0.f, 0.f, 0, 6, 2, 2, 2, 0},
		// a fraction of a pixel outside at the left: truncation keeps the whole brush
		{0.2f, 0.5f, 0, 2, 4, 4, 0, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
		lang::Ptr<CanvasPainter> painter = softwarePainter();
		painter->paint(CanvasPainter::BRUSH_RED, c.x, c.y, 0.f, 0.f, game::Anchor());
		expectBrushBlock(*painter, c.dstX, c.dstY, c.w, c.h, c.srcX, c.srcY);
	}
}

TEST_F(CanvasPainterTest, SoftwarePaintWhollyOutsideOrUnknownWritesNothing)
{
	lang::Ptr<CanvasPainter> painter = softwarePainter();
	m_context->clearLog();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float far = 1e30f;
	const float positions[][2] = {{1.3f, 0.5f}, {-0.3f, 0.5f}, {0.5f, 1.3f}, {0.5f, -0.3f}, {far, 0.5f}, {-far, 0.5f},
		{0.5f, far}, {0.5f, -far}, {nan, 0.5f}, {0.5f, nan}, {std::numeric_limits<float>::infinity(), 0.5f}};
	for (const auto& p : positions)
		painter->paint(CanvasPainter::BRUSH_RED, p[0], p[1], 0.f, 0.f, game::Anchor());
	painter->paint("NO_SUCH_BRUSH", 0.5f, 0.5f, 0.f, 0.f, game::Anchor());
	EXPECT_EQ(words(*painter), Words(64, RED_CANVAS));
	EXPECT_EQ(m_context->count("Texture::blt"), 0);
}

TEST_F(CanvasPainterTest, NothingHappensBeforeInitialize)
{
	lang::String base = m_dir.c_str();
	for (bool hardware : {false, true})
	{
		lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, nullptr, base, hardware);
		painter->clearCanvas(1.f, 0.f, 0.f, 1.f);
		painter->paint(CanvasPainter::BRUSH_RED, 0.5f, 0.5f, 4.f, 4.f, game::Anchor());
		painter->drawCanvas(10.f, 10.f, nullptr);
		EXPECT_EQ(painter->canvas(), nullptr);
		EXPECT_EQ(painter->pixels(), nullptr);
	}
	EXPECT_TRUE(m_context->m_log.empty());
}

TEST_F(CanvasPainterTest, TheBrushFolderIsTheBasePathFollowedByTheName)
{
	// "<dir>/pre" + "fix" is the folder <dir>/prefix; no slash is added.
	writeBrush(m_dir + "/prefix");
	lang::String base = (m_dir + "/pre").c_str();
	lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, nullptr, base, false);
	painter->initialize("fix", 8, 8);
	painter->clearCanvas(1.f, 0.f, 0.f, 1.f);
	painter->paint(CanvasPainter::BRUSH_RED, 0.5f, 0.5f, 0.f, 0.f, game::Anchor());
	expectBrushBlock(*painter, 2, 2, 4, 4, 0, 0);
}

TEST_F(CanvasPainterTest, AMissingBrushFailsInitializeButKeepsTheCanvas)
{
	lang::String base = (m_dir + "/").c_str();
	lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, nullptr, base, false);
	EXPECT_THROW(painter->initialize("nothing_here", 8, 8), lang::Exception);
	ASSERT_NE(painter->canvas(), nullptr);
	ASSERT_NE(painter->pixels(), nullptr);
	painter->clearCanvas(0.f, 1.f, 0.f, 1.f);
	EXPECT_EQ(word(*painter, 3, 3), 0xFF00FF00u);
	painter->paint(CanvasPainter::BRUSH_RED, 0.5f, 0.5f, 0.f, 0.f, game::Anchor());
	EXPECT_EQ(word(*painter, 3, 3), 0xFF00FF00u);
}

TEST_F(CanvasPainterTest, AbsurdSizesAreRefused)
{
	writeBrush(m_dir + "/c");
	lang::String base = (m_dir + "/").c_str();
	lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, nullptr, base, false);
	painter->initialize("c", 8, 8);
	const unsigned sizes[][2] = {{100000u, 100000u}, {0xFFFFFFFFu, 1u}, {1u, 0x80000000u}, {23171u, 23171u}};
	for (const auto& s : sizes)
	{
		try
		{
			painter->initialize("c", s[0], s[1]);
			ADD_FAILURE() << s[0] << " x " << s[1];
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(std::string(e.getMessage().format().c_str()),
				"Canvas of " + std::to_string(s[0]) + " x " + std::to_string(s[1]) + " pixels is too large");
		}
	}
	// The canvas is the one made before.
	EXPECT_EQ(painter->canvasWidth(), 8);
	EXPECT_EQ(painter->canvasHeight(), 8);
}

TEST_F(CanvasPainterTest, APaddedTextureGetsTheBufferSizeOnly)
{
	// A back end that pads textures to powers of two: clearing, painting and
	// uploading still cover the 10 x 6 buffer, not the 16 x 8 texture.
	m_context->m_padEmptyTextures = true;
	writeBrush(m_dir + "/c");
	lang::String base = (m_dir + "/").c_str();
	lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, nullptr, base, false);
	painter->initialize("c", 10, 6);
	ASSERT_EQ(painter->canvas()->width(), 16);
	painter->clearCanvas(1.f, 0.f, 0.f, 1.f);
	painter->paint(CanvasPainter::BRUSH_RED, 1.f, 0.f, 0.f, 0.f, game::Anchor());
	for (const testgr::Call* upload : m_context->calls("Texture::blt"))
		EXPECT_EQ(upload->args, (std::vector<double>{0, 0, 0, 10, 6}));
	EXPECT_EQ(word(*painter, 9, 5), canvasWord(brushPixel(1, 1)));
	EXPECT_EQ(word(*painter, 7, 3), RED_CANVAS);
}

TEST_F(CanvasPainterTest, InitializeAgainReplacesBufferAndTexture)
{
	lang::Ptr<CanvasPainter> painter = softwarePainter();
	gr::Texture* first = painter->canvas();
	painter->initialize("c", 4, 2);
	EXPECT_NE(painter->canvas(), first);
	EXPECT_EQ(painter->canvasWidth(), 4);
	painter->clearCanvas(0.f, 0.f, 1.f, 1.f);
	EXPECT_EQ(words(*painter), Words(8, 0xFFFF0000u));
}

// --- the hardware canvas and drawing --------------------------------------------------

namespace
{

/** A resource cache with the sheet "sheet.dat": BRUSH 16 x 8 at (0, 0), MASK 32 x 32 at (32, 0), pivot in the middle. */
class HardwareCanvasTest : public CanvasPainterTest
{
protected:
	lang::Ptr<game::Resources>	m_resources;

	void SetUp() override
	{
		CanvasPainterTest::SetUp();
		content::RgbaCanvas image(64, 32, 0xFFFFFFFFu);
		image.savePng(m_dir + "/sheet.png");
		content::SheetData sheet;
		sheet.image = "sheet.png";
		sheet.sprites.push_back({"BRUSH", 0, 0, 16, 8, 8, 4});
		sheet.sprites.push_back({"MASK", 32, 0, 32, 32, 16, 16});
		{
			io::FileOutputStream out((m_dir + "/sheet.dat").c_str());
			sheet.writeContainer(out);
		}
		m_resources = new game::Resources(m_context);
		m_resources->setPath(m_dir.c_str());
		m_resources->createSpriteSheet("sheet.dat", false);
	}

	void TearDown() override
	{
		m_resources = nullptr;
		CanvasPainterTest::TearDown();
	}

	lang::Ptr<CanvasPainter> hardwarePainter()
	{
		lang::String base = m_dir.c_str();
		lang::Ptr<CanvasPainter> painter = new CanvasPainter(m_context, m_resources, base, true);
		painter->initialize("c", 128, 64);
		return painter;
	}
};

} // namespace

TEST_F(HardwareCanvasTest, TheCanvasIsARenderTargetClearedThroughTheContext)
{
	lang::Ptr<CanvasPainter> painter = hardwarePainter();
	testgr::FakeTexture* canvas = static_cast<testgr::FakeTexture*>(painter->canvas());
	ASSERT_NE(canvas, nullptr);
	EXPECT_EQ(canvas->usage(), 8);
	EXPECT_EQ(painter->pixels(), nullptr);

	m_context->clearLog();
	painter->clearCanvas(1.f, 0.f, 0.f, 1.f);
	ASSERT_EQ(m_context->names(), (std::vector<std::string>{"setRenderTarget", "clear", "setRenderTarget"}));
	EXPECT_EQ(m_context->m_log[0].object, canvas);
	EXPECT_EQ(m_context->m_log[1].args, (std::vector<double>{double(0xFFFF0000u), 1, 0, 0}));
	EXPECT_EQ(m_context->m_log[2].object, nullptr);
	EXPECT_EQ(m_context->m_renderTarget, nullptr);
}

TEST_F(HardwareCanvasTest, PaintDrawsTheRegistrysSpriteIntoTheCanvas)
{
	lang::Ptr<CanvasPainter> painter = hardwarePainter();
	m_context->clearLog();
	// Placed by the context's size (640 x 480), y downward, minus half the sprite's size.
	painter->paint("BRUSH", 0.5f, 0.25f, 32.f, 16.f, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
	const std::vector<std::string> names = m_context->names();
	ASSERT_GE(names.size(), 3u);
	EXPECT_EQ(names.front(), "setRenderTarget");
	EXPECT_EQ(m_context->m_log.front().object, painter->canvas());
	EXPECT_EQ(names.back(), "setRenderTarget");
	EXPECT_EQ(m_context->m_log.back().object, nullptr);
	const std::vector<const testgr::Call*> draws = m_context->calls("Image::draw");
	ASSERT_EQ(draws.size(), 1u);
	ASSERT_GE(draws[0]->args.size(), 4u);
	EXPECT_EQ(std::vector<double>(draws[0]->args.begin(), draws[0]->args.begin() + 4),
		(std::vector<double>{320 - 8, 120 - 4, 32, 16}));

	// An unknown sprite draws nothing; the target is still set back.
	m_context->clearLog();
	painter->paint("NO_SUCH_BRUSH", 0.5f, 0.5f, 32.f, 16.f, game::Anchor());
	EXPECT_EQ(m_context->names(), (std::vector<std::string>{"setRenderTarget", "setRenderTarget"}));
	EXPECT_EQ(m_context->m_renderTarget, nullptr);
}

TEST_F(HardwareCanvasTest, DrawCanvasMasksWithTheSpritesImage)
{
	lang::Ptr<CanvasPainter> painter = hardwarePainter();
	game::Sprite* mask = m_resources->getSprite("MASK");
	ASSERT_NE(mask, nullptr);
	m_context->getRenderState2D().m_alpha = 0.75f;
	m_context->clearLog();
	painter->drawCanvas(100.f, 50.f, mask);

	const std::vector<const testgr::Call*> renders = m_context->calls("Primitive::render");
	ASSERT_EQ(renders.size(), 1u);
	const testgr::Call& render = *renders[0];
	// Corners (84, 34), (116, 34), (84, 66), (116, 66) in clip space.
	auto clip = []( float x, float y ) {return math::float4(x * 2.f / 640.f - 1.f, 1.f - y * 2.f / 480.f, 0.001f, 1.f);};
	const math::float4 c0 = clip(84, 34), c1 = clip(116, 34), c2 = clip(84, 66), c3 = clip(116, 66);
	const std::vector<math::float4> positions = {c0, c1, c2, c2, c1, c3};
	ASSERT_EQ(render.positions.size(), 6u);
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_NEAR(render.positions[i].x, positions[i].x, 1e-6f) << i;
		EXPECT_NEAR(render.positions[i].y, positions[i].y, 1e-6f) << i;
		EXPECT_NEAR(render.positions[i].z, 0.001f, 1e-6f) << i;
	}
	const float canvasUV[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
	// MASK is the right half of the 64 x 32 sheet.
	const float maskUV[6][2] = {{0.5f, 0}, {1, 0}, {0.5f, 1}, {0.5f, 1}, {1, 0}, {1, 1}};
	ASSERT_EQ(render.texCoords[0].size(), 6u);
	ASSERT_EQ(render.texCoords[1].size(), 6u);
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_FLOAT_EQ(render.texCoords[0][i].x, canvasUV[i][0]) << i;
		EXPECT_FLOAT_EQ(render.texCoords[0][i].y, canvasUV[i][1]) << i;
		EXPECT_FLOAT_EQ(render.texCoords[1][i].x, maskUV[i][0]) << i;
		EXPECT_FLOAT_EQ(render.texCoords[1][i].y, maskUV[i][1]) << i;
	}

	const gr::Texture* sheetTexture = mask->getSheet()->getImage()->getTexture();
	bool canvasSet = false, maskSet = false, alphaSet = false;
	for (const testgr::Call* c : m_context->calls("Shader::setTexture"))
	{
		canvasSet |= c->text == "BASEMAP" && c->resource == painter->canvas();
		maskSet |= c->text == "BASEMAP1" && c->resource == sheetTexture;
	}
	for (const testgr::Call* c : m_context->calls("Shader::setFloat"))
		alphaSet |= c->text == "ALPHA_FACTOR" && c->args == std::vector<double>{0.75};
	EXPECT_TRUE(canvasSet);
	EXPECT_TRUE(maskSet);
	EXPECT_TRUE(alphaSet);
	EXPECT_EQ(m_context->count("setOrthographicProjection"), 1);
	EXPECT_EQ(m_context->count("Shader::begin"), 1);
	EXPECT_EQ(m_context->count("Shader::beginPass"), 1);
	EXPECT_EQ(m_context->count("Shader::end"), 1);
}

TEST_F(HardwareCanvasTest, DrawCanvasOffScreenOrWithoutAShaderDrawsNothing)
{
	lang::Ptr<CanvasPainter> painter = hardwarePainter();
	game::Sprite* mask = m_resources->getSprite("MASK");
	m_context->clearLog();
	const float positions[][2] = {{-17.f, 50.f}, {100.f, -17.f}, {656.f, 50.f}, {100.f, 497.f}};
	for (const auto& p : positions)
		painter->drawCanvas(p[0], p[1], mask);
	EXPECT_EQ(m_context->count("Shader::begin"), 0);
	EXPECT_EQ(m_context->count("Primitive::render"), 0);

	// Half on screen is drawn.
	painter->drawCanvas(-15.f, 50.f, mask);
	EXPECT_EQ(m_context->count("Primitive::render"), 1);

	// A context without a masking shader.
	m_context->m_platform = gr::Context::PLATFORM_SW;
	lang::String base = m_dir.c_str();
	lang::Ptr<CanvasPainter> plain = new CanvasPainter(m_context, m_resources, base, true);
	plain->initialize("c", 16, 16);
	EXPECT_EQ(plain->shader(), nullptr);
	m_context->clearLog();
	plain->drawCanvas(100.f, 50.f, mask);
	EXPECT_TRUE(m_context->m_log.empty());
}

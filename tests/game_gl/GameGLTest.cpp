// Sprites and composite sprites drawn by both OpenGL back ends, checked by their
// pixels: a generated sheet drawn at TOP/LEFT, stretched, and a rotated composite.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <content/CompoData.h>
#include <content/ContainerWriter.h>
#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <gl/GLTestWindow.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_createContext.h>
#include <io/FileOutputStream.h>
#include <lang/Ptr.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{

const int W = 64;
const int H = 48;

const uint32_t RED = 0xFF0000FFu;
const uint32_t GREEN = 0x00FF00FFu;
const uint32_t BLUE = 0x0000FFFFu;
const uint32_t YELLOW = 0xFFFF00FFu;
const uint32_t CYAN = 0x00FFFFFFu;
const uint32_t MAGENTA = 0xFF00FFFFu;
const uint32_t BLACK = 0x000000FFu;

class Provider : public game::SpriteProvider
{
public:
	game::SpriteSheet* m_sheet = nullptr;
	game::Sprite* getSprite( const lang::String& name ) override	{return m_sheet->getSprite( name );}
};

class GameGLTest : public ::testing::Test
{
protected:
	std::string					m_dir;
	lang::Ptr<gr::Context>		m_context;

	void SetUp() override
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-game-gl-XXXXXX").string();
		std::vector<char> buffer( pattern.begin(), pattern.end() );
		buffer.push_back( 0 );
		ASSERT_NE( mkdtemp(buffer.data()), nullptr );
		m_dir = buffer.data();

		std::string error;
		ASSERT_TRUE(gltest::openWindow( W, H, &error )) << error;
		glewInit();
		// The window is shared by the cases of one process: leave no program,
		// buffer, vertex array or texture of the previous back end bound.
		glUseProgram( 0 );
		glBindBuffer( GL_ARRAY_BUFFER, 0 );
		glBindBuffer( GL_ELEMENT_ARRAY_BUFFER, 0 );
		GLint attributes = 0;
		glGetIntegerv( GL_MAX_VERTEX_ATTRIBS, &attributes );
		for (GLint i = 0; i < attributes; ++i)
			glDisableVertexAttribArray( GLuint(i) );
		glActiveTexture( GL_TEXTURE0 );
		glBindTexture( GL_TEXTURE_2D, 0 );
	}

	void TearDown() override
	{
		m_context = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all( m_dir, ignored );
	}

	// A 40 x 8 sheet (the texture gets padded): RED, GREEN, BLUE, SPLIT (yellow left
	// half, cyan right half) and a magenta filler, each 8 x 8 with the pivot in its middle.
	lang::Ptr<game::SpriteSheet> makeSheet()
	{
		content::RgbaCanvas canvas( 40, 8 );
		canvas.fillRect( 0, 0, 8, 8, RED );
		canvas.fillRect( 8, 0, 8, 8, GREEN );
		canvas.fillRect( 16, 0, 8, 8, BLUE );
		canvas.fillRect( 24, 0, 4, 8, YELLOW );
		canvas.fillRect( 28, 0, 4, 8, CYAN );
		canvas.fillRect( 32, 0, 8, 8, MAGENTA );
		canvas.savePng( m_dir + "/sheet.png" );

		content::SheetData data;
		data.image = "sheet.png";
		const char* names[] = {"RED", "GREEN", "BLUE", "SPLIT"};
		for (int i = 0; i < 4; ++i)
			data.sprites.push_back( {names[i], 8 * i, 0, 8, 8, 4, 4} );
		{
			io::FileOutputStream out( (m_dir + "/sheet.dat").c_str() );
			data.writeContainer( out );
		}
		return new game::SpriteSheet( m_context, (m_dir + "/sheet.dat").c_str() );
	}

	void drawAndCheck()
	{
		lang::Ptr<game::SpriteSheet> sheet = makeSheet();
		Provider provider;
		provider.m_sheet = sheet;
		content::CompoData compo;
		compo.composites.push_back( {"PAIR", {{"RED", 0, 0}, {"SPLIT", 10, 0}}, {}} );
		{
			io::FileOutputStream out( (m_dir + "/compo.dat").c_str() );
			compo.writeContainer( out );
		}
		lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet( (m_dir + "/compo.dat").c_str(), &provider );

		m_context->setViewport( gr::Rect(0, 0, W, H) );
		m_context->clear( 0xFF000000u, true, true, false );
		const game::Anchor topLeft( game::Anchor::TOP, game::Anchor::LEFT );
		EXPECT_TRUE( sheet->drawSprite(m_context, "RED", 2.f, 2.f, topLeft) );
		EXPECT_TRUE( sheet->drawSprite(m_context, "SPLIT", 12.f, 2.f, 16.f, 8.f, topLeft) );

		// Turned by 90 degrees: the second part's offset (10, 0) points down, and
		// the part itself turns about its middle (its yellow half goes up).
		gr::RenderState2D& state = m_context->getRenderState2D();
		state.m_angle = 1.5707964f;
		state.m_axisX = math::float2( 0.f, 1.f );
		state.m_axisY = math::float2( -1.f, 0.f );
		set->getCompoSprite( "PAIR" )->draw( m_context, 40.f, 20.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
		state = gr::RenderState2D();
		m_context->clear( 0, false, false, false );		// flushes the 2D batch

		const struct
		{
			int			x;
			int			y;
			uint32_t	rgba;
		} expected[] =
		{
			{5, 5, RED}, {3, 8, RED}, {11, 5, BLACK}, {5, 11, BLACK},
			{14, 5, YELLOW}, {18, 3, YELLOW}, {22, 8, CYAN}, {26, 5, CYAN}, {29, 5, BLACK},
			{40, 20, RED}, {37, 18, RED}, {40, 27, YELLOW}, {38, 26, YELLOW}, {40, 32, CYAN}, {42, 33, CYAN},
			{50, 20, BLACK}, {40, 36, BLACK}, {45, 20, BLACK},
		};
		for (const auto& e : expected)
		{
			unsigned char px[4];
			glReadPixels( e.x, H - 1 - e.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px );
			const uint32_t rgb = (uint32_t(px[0]) << 24) | (uint32_t(px[1]) << 16) | (uint32_t(px[2]) << 8);
			EXPECT_EQ( rgb, e.rgba & 0xFFFFFF00u ) << "pixel " << e.x << ", " << e.y;
		}
	}
};

} // namespace

TEST_F(GameGLTest, OpenGL2)
{
	gr::GL_State::reset();
	gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
	m_context = gr::GL_createContext( W, H, gr::Context::ORIENTATION_0, &gltest::swapBuffers );
	m_context->setShaderPath( JU_GL2_SHADER_DIR );
	drawAndCheck();
}

TEST_F(GameGLTest, FixedFunction)
{
	gr::GL1_State::sm_current = gr::GL1_State();
	gr::GL1_State::sm_defaults = gr::GL1_State();
	m_context = gr::GL1_createContext( W, H, gr::Context::ORIENTATION_0, &gltest::swapBuffers );
	drawAndCheck();
}

// The game application on a real OpenGL 2 context (run under xvfb-run): it
// loads the five 2D effects of the data folder's shaders/GL2 at
// construction, and a frame clears the screen to the default white.
#include "Cipher.h"
#include "GameApp.h"
#include "GameKeys.h"
#include "GameLua.h"

#include <framework/FakeOSInterface.h>
#include <gl/GLBackEnds.h>
#include <gl/GLTestWindow.h>

#include <GL/glew.h>
#include <gr/Shader.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

const int W = 160;
const int H = 120;

// Names without the ".fx" ending, as createShader is handed them below; the files on disk carry
// it.
const char* const EFFECTS[] = {"2d-sprite-alpha-masked", "2d-sprite", "2d-sprite-alpha", "2d-vertexcolor-alpha",
	"2d-vertexcolor"};

// Nothing is swapped after a frame, so glReadPixels still finds the drawn picture in the back
// buffer.
void noPresent()
{
}

// Each test gets its own temporary data folder and context, but builds the GameApp itself, so that
// it can alter the folder first.
class GameAppGL : public ::testing::Test
{
protected:
	std::string						m_root;
	frameworktest::FakeOSInterface	m_os;
	lang::Ptr<gr::Context>			m_context;

	void SetUp() override
	{
		// A writable array, because mkdtemp replaces the X's in place.
		char pattern[] = "/tmp/gameapp-gl-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_root = pattern;
		std::filesystem::create_directories(m_root + "/save");
		io::AppDataInputStream::setRootPath((m_root + "/save").c_str());
		io::AppDataOutputStream::setRootPath((m_root + "/save").c_str());
		m_os.setDefaultDataPath(m_root + "/bundle");

		// The scripts are stubs: the update functions do nothing, so no script draws over the
		// cleared screen.
		writeData("scripts/starLimits.lua", "level1 = {1, 2, 3}");
		writeData("scripts/blocks.lua", "damageFactors = {}");
		writeData("scripts_common/gamelogic.lua",
			"function updateValues() end function createStartUpAssets() end function calculatePlaytime() end\n"
			"function update() end\n");
		std::filesystem::create_directories(m_root + "/bundle/data/shaders/GL2");
		// Copies, so that a test can delete an effect without touching the source folder.
		for (const auto& entry : std::filesystem::directory_iterator(JU_GL2_SHADER_DIR))
			std::filesystem::copy_file(entry.path(), m_root + "/bundle/data/shaders/GL2/" + entry.path().filename().string());

		std::string error;
		ASSERT_TRUE(gltest::openWindow(W, H, &error)) << error;
		// GLEW looks up its functions in the current context, so the window has to be open by now.
		glewInit();
		m_context = gltest::createContext(gltest::BackEnd::OpenGL2, W, H, &noPresent);

		// As framework::configure sets them.
		GameApp::s_datapath = "data";
		GameApp::s_scriptPath = "scripts";
		GameApp::s_commonScriptPath = "scripts_common";
		// Together with the bundle path and s_datapath this leads to bundle/data/shaders/GL2,
		// filled above.
		GameApp::s_shaderPath = "shaders";
	}

	void TearDown() override
	{
		// The app was built on the context and on m_os, so it goes before either of them.
		framework::App::deleteApp();
		m_context = nullptr;
		io::AppDataInputStream::setRootPath("");
		io::AppDataOutputStream::setRootPath("");
		std::error_code ignored;
		std::filesystem::remove_all(m_root, ignored);
	}

	// Stores the text encrypted with the static key. A failed ASSERT here leaves only this helper;
	// SetUp carries on.
	void writeData( const std::string& name, const std::string& plain )
	{
		const std::string path = m_root + "/bundle/data/" + name;
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		lang::Array<unsigned char> in;
		for (char c : plain)
			in.add(static_cast<unsigned char>(c));
		lang::Array<unsigned char> out;
		ASSERT_TRUE(encrypt(getStaticKey(), in, out));
		std::ofstream file(path, std::ios::binary);
		file.write(reinterpret_cast<const char*>(out.begin()), out.size());
	}
};

} // namespace

TEST_F(GameAppGL, LoadsTheFiveEffectsAndAFrameClearsToWhite)
{
	// Not deleted here: TearDown does it through deleteApp.
	GameApp* app = new GameApp(m_context, &m_os);
	EXPECT_EQ(std::string(m_context->shaderPath().c_str()), m_root + "/bundle/data/shaders/GL2");
	// Loaded: each can be used at once.
	for (const char* name : EFFECTS)
	{
		const lang::Ptr<gr::Shader> shader =
			m_context->createShader((m_root + "/bundle/data/shaders/GL2/" + name).c_str(), 0);
		ASSERT_TRUE(shader) << name;
		// begin returns the number of passes, so zero would mean an effect that cannot draw.
		EXPECT_GT(shader->begin(), 0) << name;
		shader->end();
	}

	// Black first, so that the white read at (80, 60) can only come from update.
	glClearColor(0.f, 0.f, 0.f, 1.f);
	glClear(GL_COLOR_BUFFER_BIT);
	app->update(1.f / 60.f, m_context, 3);
	unsigned char px[4] = {};
	glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	EXPECT_EQ(px[0], 255);
	EXPECT_EQ(px[1], 255);
	EXPECT_EQ(px[2], 255);
}

TEST_F(GameAppGL, AMissingEffectFailsTheConstruction)
{
	std::filesystem::remove(m_root + "/bundle/data/shaders/GL2/2d-vertexcolor-alpha.fx");
	EXPECT_THROW(new GameApp(m_context, &m_os), lang::Exception);
	// A constructor that throws must not leave a half-built app registered.
	EXPECT_EQ(framework::App::get(), nullptr);
}

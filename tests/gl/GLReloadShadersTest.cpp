/*
 * Checks that reloading a context's effects carries on past one that fails. Three effects that
 * share one vertex and one fragment shader are written to the temporary directory and created; two
 * of them are then overwritten with broken text, and reloadShaders has to throw while the third
 * effect stays usable. A second reload with mended files must bring all three back, so the files
 * are removed only after it.
 */
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <gr/gl/GL_Context.h>

#include <cstdio>
#include <fstream>

#include "GLTestSupport.h"

namespace {

void writeFile(const std::string& path, const char* text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

const char* kEffect =
    "technique Default {\n"
    "  pass P0 {\n"
    "    VertexShader = reload.vert ;\n"
    "    PixelShader = reload.frag ;\n"
    "  }\n"
    "}\n";

// Differs from kEffect only in the vertex shader's name; the test writes no missing.vert.
const char* kBrokenEffect =
    "technique Default {\n"
    "  pass P0 {\n"
    "    VertexShader = missing.vert ;\n"
    "    PixelShader = reload.frag ;\n"
    "  }\n"
    "}\n";

}  // namespace

class GLReloadShaders : public gltest::GLContextTest {};

TEST_F(GLReloadShaders, AFailingShaderDoesNotStopTheOthers) {
  open(64, 32);
  const std::string dir = ::testing::TempDir();
  writeFile(dir + "reload.vert", "#version 120\nattribute vec3 DT_POSITION;\nvoid main() { gl_Position = vec4(DT_POSITION, 1.0); }\n");
  writeFile(dir + "reload.frag", "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
  writeFile(dir + "reload-a.fx", kEffect);
  writeFile(dir + "reload-b.fx", kEffect);
  writeFile(dir + "reload-c.fx", kEffect);
  // The name is passed without the .fx extension that the file on disk carries.
  lang::Ptr<gr::Shader> a = ctx->createShader((dir + "reload-a").c_str(), 0);
  lang::Ptr<gr::Shader> b = ctx->createShader((dir + "reload-b").c_str(), 0);
  lang::Ptr<gr::Shader> c = ctx->createShader((dir + "reload-c").c_str(), 0);
  ASSERT_TRUE(a->enabled() && b->enabled() && c->enabled());

  // The first and the second effect break; the third must still come back.
  writeFile(dir + "reload-a.fx", kBrokenEffect);
  // Breaks in another way than the first effect: its pass names no pixel shader.
  writeFile(dir + "reload-b.fx", "technique Default { pass P0 { VertexShader = reload.vert ; } }\n");
  try {
    ctx->reloadShaders();
    FAIL() << "reload succeeded";
  } catch (const gr::GraphicsException& e) {
    // The first failure is the one reported.
    const std::string m = e.getMessage().format().c_str();
    EXPECT_NE(std::string::npos, m.find("reload-a.fx")) << m;
  } catch (const lang::Exception& e) {
    // Only the first effect refers to missing.vert, so this handler too ties the report to
    // reload-a.fx.
    const std::string m = e.getMessage().format().c_str();
    EXPECT_NE(std::string::npos, m.find("missing.vert")) << m;
  }
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  EXPECT_TRUE(c->enabled());
  // kEffect has a single pass, P0, hence the 1.
  EXPECT_EQ(1, c->begin());
  c->end();

  // Mended files reload cleanly.
  writeFile(dir + "reload-a.fx", kEffect);
  writeFile(dir + "reload-b.fx", kEffect);
  ctx->reloadShaders();
  EXPECT_TRUE(a->enabled() && b->enabled() && c->enabled());
  for (const char* f : {"reload.vert", "reload.frag", "reload-a.fx", "reload-b.fx", "reload-c.fx"})
    std::remove((dir + f).c_str());
}

// Render pipes and the overlay console on the OpenGL 2 back end, with test
// effects: meshes placed by TOTALTM, full-screen passes that copy, combine and
// add render targets, and a console effect that maps pixel positions to clip
// space itself.
#include <gr/ContextObject.h>
#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/Console.h>
#include <hgr/DefaultPipe.h>
#include <hgr/GlowPipe.h>
#include <hgr/Mesh.h>
#include <hgr/PipeSetup.h>
#include <hgr/Scene.h>
#include <lang/Ptr.h>

#include "gl/GLTestSupport.h"
#include "gl/GL_TestFiles.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using math::float3;
using math::float4;

const int kSize = 64;
// Clear colour: opaque blue.
const unsigned int kClear = 0xFF0000FFu;

// A pass that draws without depth, culling or blending.
std::string pass(const std::string& vertex, const std::string& pixel, const std::string& extra = "") {
  return "  pass P0 {\n    VertexShader = " + vertex + ";\n    PixelShader = " + pixel +
         ";\n    EnableCulling = FALSE;\n    EnableDepthTest = FALSE;\n    EnableDepthMask = FALSE;\n" +
         (extra.empty() ? "    EnableBlending = FALSE;\n" : extra) + "  }\n";
}

class PipeGL : public gltest::GLContextTest {
protected:
  gltest::TempDir dir;
  lang::Ptr<hgr::Node> root = new hgr::Node;
  lang::Ptr<hgr::Camera> camera = new hgr::Camera;

  void SetUp() override {
    open(kSize, kSize);
    // Meshes: the vertex colour (stored blue, green, red, alpha) in "Default", white in "GLOW".
    dir.write("mesh.vert",
              "uniform mat4 TOTALTM;\n"
              "attribute vec4 DT_POSITION;\n"
              "attribute vec4 DT_DIFFUSE;\n"
              "varying vec4 v_color;\n"
              "void main() { gl_Position = TOTALTM * vec4(DT_POSITION.xyz, 1.0); v_color = DT_DIFFUSE.zyxw; }\n");
    dir.write("mesh.frag", "varying vec4 v_color;\nvoid main() { gl_FragColor = v_color; }\n");
    dir.write("white.frag", "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n");
    dir.write("glow-mesh.fx", "technique Default {\n" + pass("mesh.vert", "mesh.frag") + "}\n" +
                                  "technique GLOW {\n" + pass("mesh.vert", "white.frag") + "}\n");
    // Full-screen passes: the quad's positions are clip space already.
    dir.write("quad.vert",
              "attribute vec4 DT_POSITION;\n"
              "attribute vec4 DT_TEX0;\n"
              "varying vec2 v_uv;\n"
              "void main() { gl_Position = vec4(DT_POSITION.xyz, 1.0); v_uv = DT_TEX0.xy; }\n");
    dir.write("copy.frag",
              "uniform sampler2D BASEMAP;\n"
              "varying vec2 v_uv;\n"
              "void main() { gl_FragColor = texture2D(BASEMAP, v_uv); }\n");
    // The trail: this frame's glow plus half of the previous trail.
    dir.write("trail.frag",
              "uniform sampler2D BASEMAP1;\n"
              "uniform sampler2D BASEMAP2;\n"
              "varying vec2 v_uv;\n"
              "void main() { gl_FragColor = texture2D(BASEMAP1, v_uv) + 0.5 * texture2D(BASEMAP2, v_uv); }\n");
    const std::string copy = "technique Default {\n" + pass("quad.vert", "copy.frag") + "}\n";
    dir.write("pp-blurh.fx", copy);
    dir.write("pp-blurv.fx", copy);
    dir.write("pp-mula.fx", copy);
    dir.write("pp-trail.fx", "technique Default {\n" + pass("quad.vert", "trail.frag") + "}\n");
    dir.write("pp-add.fx", "technique Default {\n" +
                               pass("quad.vert", "copy.frag",
                                    "    EnableBlending = TRUE;\n    BlendFuncSrc = ONE;\n    BlendFuncDst = ONE;\n") +
                               "}\n");
    // Ten units before the origin, looking along +z.
    camera->setPosition(float3(0.f, 0.f, -10.f));
    camera->linkTo(root);
  }

  void TearDown() override {
    camera = nullptr;
    root = nullptr;
    GLContextTest::TearDown();
  }

  // The glow pipe's effects, cached under their base names before the pipe asks for them.
  void preloadPostEffects() {
    for (const char* name : {"pp-add", "pp-trail", "pp-mula", "pp-blurh", "pp-blurv"})
      ctx->createShader(dir.file(name).c_str(), 0);
  }

  // A square of two triangles, 2 x 2 in the XY plane around the origin, in one colour (r, g, b, a in 0..1).
  lang::Ptr<hgr::Mesh> square(const std::string& effect, const float4& rgba) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32).addDiffuse(gr::VertexFormat::V4_8);
    lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0, gr::Context::USAGE_STATIC);
    const float4 positions[6] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
    const float4 bgra(rgba.z * 255.f, rgba.y * 255.f, rgba.x * 255.f, rgba.w * 255.f);
    const float4 colors[6] = {bgra, bgra, bgra, bgra, bgra, bgra};
    {
      gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
      p->setVertexPositions(0, positions, 6);
      p->setVertexDiffuseColors(0, colors, 6);
    }
    p->setBound(float3(-1, -1, 0), float3(1, 1, 0), 1.5f);
    p->setShader(ctx->createShader(dir.file(effect).c_str(), 0));
    lang::Ptr<hgr::Mesh> mesh = new hgr::Mesh;
    mesh->addPrimitive(p);
    mesh->computeBound();
    mesh->linkTo(root);
    return mesh;
  }

  int red(int x, int y) { return pixel(x, y)[0]; }
};

TEST_F(PipeGL, GlowTrailStaysVisibleOneFrameAfterTheMeshIsDisabled) {
  preloadPostEffects();
  lang::Ptr<hgr::Mesh> mesh = square("glow-mesh", float4(0.f, 1.f, 0.f, 1.f));
  lang::Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup(ctx);
  lang::Ptr<hgr::DefaultPipe> scene = new hgr::DefaultPipe(setup, "Default", -100, 100);
  lang::Ptr<hgr::GlowPipe> glow = new hgr::GlowPipe(setup);

  auto frame = [&]() {
    ctx->setRenderTarget(nullptr);
    ctx->clear(kClear, true, true, true);
    setup->setup(camera);
    scene->render(nullptr, ctx, nullptr, camera);
    glow->render(nullptr, ctx, nullptr, camera);
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
  };
  const int c = kSize / 2;

  // The green mesh with its white glow added over it. The first frames also blend in the content of a trail
  // target never drawn before (whatever a new render target holds), which halves every frame.
  for (int i = 0; i < 10; ++i)
    frame();
  std::vector<unsigned char> px = pixel(c, c);
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(255, px[1]);
  EXPECT_EQ(1, int(setup->visuals().size()));
  EXPECT_GE(1, red(1, 1));

  // Without the mesh: half of the last trail over the clear colour, then less every frame.
  mesh->setEnabled(false);
  frame();
  px = pixel(c, c);
  EXPECT_NEAR(128, px[0], 3) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
  EXPECT_NEAR(128, px[1], 3);
  EXPECT_EQ(255, px[2]);
  frame();
  EXPECT_NEAR(64, red(c, c), 3);
  for (int i = 0; i < 8; ++i)
    frame();
  EXPECT_GE(2, red(c, c));
  EXPECT_GE(1, red(1, 1));
}

// A 24-bit TGA of width x height, the top row first, from RGB pixels.
std::string writeTga(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  std::ofstream out(path, std::ios::binary);
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
                                    static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8),
                                    24, 0x20};
  out.write(reinterpret_cast<const char*>(header), 18);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const char bgr[3] = {char(rgb[i + 2]), char(rgb[i + 1]), char(rgb[i])};
    out.write(bgr, 3);
  }
  return path;
}

TEST_F(PipeGL, ConsoleGlyphLightsItsCellAndNothingOutside) {
  // Pixel positions to clip space on the 64 x 64 screen; the console's half-pixel shift is taken back so that
  // the quad covers whole pixels.
  dir.write("console.vert",
            "attribute vec4 DT_POSITIONT;\n"
            "attribute vec4 DT_DIFFUSE;\n"
            "attribute vec4 DT_TEX0;\n"
            "varying vec2 v_uv;\n"
            "varying vec4 v_color;\n"
            "void main() {\n"
            "  vec2 p = (DT_POSITIONT.xy - 0.5) / 64.0;\n"
            "  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);\n"
            "  v_uv = DT_TEX0.xy;\n"
            "  v_color = DT_DIFFUSE;\n"
            "}\n");
  dir.write("console.frag",
            "uniform sampler2D BASEMAP;\n"
            "varying vec2 v_uv;\n"
            "varying vec4 v_color;\n"
            "void main() { gl_FragColor = texture2D(BASEMAP, v_uv) * v_color; }\n");
  dir.write("console.fx", "technique Default {\n" + pass("console.vert", "console.frag") + "}\n");

  // A font page of 16 x 16 cells of 8 x 8 texels: the cell of 'A' (column 1, row 4) white, every other one red.
  const int page = 128, cell = 8;
  std::vector<unsigned char> rgb(size_t(page) * page * 3);
  for (int y = 0; y < page; ++y)
    for (int x = 0; x < page; ++x) {
      const bool a = x / cell == 1 && y / cell == 4;
      unsigned char* p = &rgb[(size_t(y) * page + x) * 3];
      p[0] = 255;
      p[1] = a ? 255 : 0;
      p[2] = a ? 255 : 0;
    }
  const std::string font = writeTga(dir.file("font.tga"), page, page, rgb);
  lang::Ptr<gr::Texture> texture = ctx->createTexture(font.c_str());

  lang::Ptr<hgr::Console> console = new hgr::Console(ctx, texture, cell, cell, 0, dir.file("console").c_str());
  console->put(16.f, 16.f, "A");
  ctx->setRenderTarget(nullptr);
  ctx->clear(kClear, true, true, true);
  console->render(ctx);
  ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());

  // Console rows count down from the top, read-back rows up from the bottom: the cell is x 16..23, y 40..47.
  int white = 0, other = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const std::vector<unsigned char> px = pixel(x, y);
      const bool inside = x >= 16 && x < 24 && y >= 40 && y < 48;
      if (inside) {
        white += px[0] == 255 && px[1] == 255 && px[2] == 255;
      } else {
        other += !(px[0] == 0 && px[1] == 0 && px[2] == 255);
      }
    }
  EXPECT_EQ(64, white);
  EXPECT_EQ(0, other);
}

// Fog from a scene on the real back end.
// Meshes whose colour turns into FOG_COLOR from FOG_RANGE.x to FOG_RANGE.y of view depth (FOG_RANGE.z being
// 1 / (end - start)); a fog colour of alpha 0 leaves them unchanged.
class FogGL : public PipeGL {
protected:
  void SetUp() override {
    PipeGL::SetUp();
    dir.write("fog.vert",
              "uniform mat4 TOTALTM;\n"
              "attribute vec4 DT_POSITION;\n"
              "attribute vec4 DT_DIFFUSE;\n"
              "varying vec4 v_color;\n"
              "varying float v_depth;\n"
              "void main() {\n"
              "  gl_Position = TOTALTM * vec4(DT_POSITION.xyz, 1.0);\n"
              "  v_depth = gl_Position.w;\n"
              "  v_color = DT_DIFFUSE.zyxw;\n"
              "}\n");
    dir.write("fog.frag",
              "uniform vec4 FOG_RANGE;\n"
              "uniform vec4 FOG_COLOR;\n"
              "varying vec4 v_color;\n"
              "varying float v_depth;\n"
              "void main() {\n"
              "  float f = clamp((v_depth - FOG_RANGE.x) * FOG_RANGE.z, 0.0, 1.0) * FOG_COLOR.w;\n"
              "  gl_FragColor = vec4(mix(v_color.rgb, FOG_COLOR.rgb, f), 1.0);\n"
              "}\n");
    dir.write("fog-mesh.fx", "technique Default {\n" + pass("fog.vert", "fog.frag") + "}\n");
  }

  // A green square 40 x 40 units wide whose centre is distance units before the camera.
  lang::Ptr<hgr::Mesh> greenSquare(float distance) {
    lang::Ptr<hgr::Mesh> mesh = square("fog-mesh", float4(0.f, 1.f, 0.f, 1.f));
    math::float3x4 tm(20.f);
    tm.setTranslation(float3(0.f, 0.f, distance - 10.f));
    mesh->setTransform(tm);
    return mesh;
  }

  std::vector<unsigned char> centreAfterFrame(hgr::Scene* scene) {
    lang::Ptr<hgr::PipeSetup> setup = new hgr::PipeSetup(ctx);
    lang::Ptr<hgr::DefaultPipe> pipe = new hgr::DefaultPipe(setup, "Default", -100, 100);
    ctx->setRenderTarget(nullptr);
    ctx->clear(kClear, true, true, true);
    setup->setup(camera);
    pipe->render(nullptr, ctx, scene, camera);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    return pixel(kSize / 2, kSize / 2);
  }
};

TEST_F(FogGL, RedLinearFogTurnsAMeshAtTheFogEndRed) {
  lang::Ptr<hgr::Mesh> mesh = greenSquare(50.f);
  lang::Ptr<hgr::Scene> scene = new hgr::Scene;
  scene->setFog(hgr::Scene::FOG_LINEAR, 10.f, 50.f, float3(1.f, 0.f, 0.f));
  std::vector<unsigned char> px = centreAfterFrame(scene);
  EXPECT_GE(px[0], 250) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
  EXPECT_LE(px[1], 5);

  // Half way into the fog: half red, half green.
  mesh->setTransform(math::float3x4(20.f));
  mesh->setPosition(float3(0.f, 0.f, 20.f));
  px = centreAfterFrame(scene);
  EXPECT_NEAR(128, px[0], 6);
  EXPECT_NEAR(128, px[1], 6);

  // A scene without linear fog leaves the mesh green, and so does no scene.
  scene->setFog(hgr::Scene::FOG_NONE, 10.f, 50.f, float3(1.f, 0.f, 0.f));
  px = centreAfterFrame(scene);
  EXPECT_LE(px[0], 5);
  EXPECT_GE(px[1], 250);
  px = centreAfterFrame(nullptr);
  EXPECT_LE(px[0], 5);
  EXPECT_GE(px[1], 250);
}

}  // namespace

// Scene drawing on the OpenGL 2 back end: a camera frame over meshes and lines
// with a test effect that places vertices by TOTALTM and reads the vertex
// colours, stored blue, green, red, alpha, as .zyxw.
#include <gr/ContextObject.h>
#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <lang/Ptr.h>

#include "gl/GLTestSupport.h"
#include "gl/GL_TestFiles.h"

#include <string>
#include <vector>

namespace {

using math::float3;
using math::float4;

const int kSize = 64;
// Clear colour: opaque blue.
const unsigned int kClear = 0xFF0000FFu;

class HgrGL : public gltest::GLContextTest {
protected:
  gltest::TempDir dir;
  std::string effect;
  lang::Ptr<hgr::Node> root = new hgr::Node;
  lang::Ptr<hgr::Camera> camera = new hgr::Camera;

  void SetUp() override {
    open(kSize, kSize);
    dir.write("scene-color.vert",
              "uniform mat4 TOTALTM;\n"
              "attribute vec4 DT_POSITION;\n"
              "attribute vec4 DT_DIFFUSE;\n"
              "varying vec4 v_color;\n"
              "void main() { gl_Position = TOTALTM * vec4(DT_POSITION.xyz, 1.0); v_color = DT_DIFFUSE.zyxw; }\n");
    dir.write("scene-color.frag",
              "varying vec4 v_color;\n"
              "void main() { gl_FragColor = v_color; }\n");
    dir.write("scene-color.fx",
              "technique Default {\n  pass P0 {\n    VertexShader = scene-color.vert;\n"
              "    PixelShader = scene-color.frag;\n    EnableCulling = FALSE;\n    EnableDepthTest = FALSE;\n"
              "    EnableDepthMask = FALSE;\n    EnableBlending = FALSE;\n  }\n}\n");
    effect = dir.file("scene-color");
    // Ten units before the origin, looking along +z.
    camera->setPosition(float3(0.f, 0.f, -10.f));
    camera->linkTo(root);
  }

  void TearDown() override {
    camera = nullptr;
    root = nullptr;
    GLContextTest::TearDown();
  }

  // A square of two triangles, 2 x 2 in the XY plane around the origin, in one colour (r, g, b, a in 0..1).
  lang::Ptr<hgr::Mesh> square(const float4& rgba) {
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
    p->setShader(ctx->createShader(effect.c_str(), 0));
    lang::Ptr<hgr::Mesh> mesh = new hgr::Mesh;
    mesh->addPrimitive(p);
    mesh->computeBound();
    mesh->linkTo(root);
    return mesh;
  }

  void frame() {
    ctx->clear(kClear, true, true, true);
    camera->render(ctx);
    ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
  }

  static bool is(const std::vector<unsigned char>& px, int r, int g, int b) {
    return px[0] == r && px[1] == g && px[2] == b;
  }
};

TEST_F(HgrGL, MeshInViewColoursTheCentre) {
  lang::Ptr<hgr::Mesh> mesh = square(float4(1.f, 0.f, 0.f, 1.f));
  frame();
  std::vector<unsigned char> px = pixel(kSize / 2, kSize / 2);
  EXPECT_TRUE(is(px, 255, 0, 0)) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
  // The square covers only the middle: the corner keeps the clear colour.
  EXPECT_TRUE(is(pixel(1, 1), 0, 0, 255));
  EXPECT_EQ(1, camera->statistics().visualsKept);
}

TEST_F(HgrGL, MeshBehindTheCameraLeavesTheClearColour) {
  lang::Ptr<hgr::Mesh> mesh = square(float4(1.f, 0.f, 0.f, 1.f));
  mesh->setPosition(float3(0.f, 0.f, -20.f));
  frame();
  std::vector<unsigned char> px = pixel(kSize / 2, kSize / 2);
  EXPECT_TRUE(is(px, 0, 0, 255)) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
  EXPECT_EQ(0, camera->statistics().visualsKept);
}

TEST_F(HgrGL, WhiteLineShows) {
  lang::Ptr<hgr::Lines> lines = new hgr::Lines(ctx, effect.c_str());
  ASSERT_TRUE(lines->enabled());
  lines->addLine(float3(-5.f, 0.f, 0.f), float3(5.f, 0.f, 0.f), float4(1.f, 1.f, 1.f, 1.f));
  lines->computeBound();
  lines->linkTo(root);
  frame();
  // The line runs along the middle row; which of the two middle rows it lights is the rasteriser's choice.
  int white = 0;
  for (int y = kSize / 2 - 2; y <= kSize / 2 + 1; ++y)
    white += is(pixel(kSize / 2, y), 255, 255, 255);
  EXPECT_EQ(1, white);
  EXPECT_TRUE(is(pixel(kSize / 2, 4), 0, 0, 255));
  EXPECT_TRUE(is(pixel(kSize / 2, kSize - 4), 0, 0, 255));
}

}  // namespace

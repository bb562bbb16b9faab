// A scene file loaded on the OpenGL 2 back end: a textured square (a red TGA
// made here) and a camera, the effect preloaded by its full path; the frame
// drawn through the scene's camera colours the centre. Cube textures are not
// supported by the back end, and a file that names one fails to load.
#include <gr/GraphicsException.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Mesh.h>
#include <hgr/Scene.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "gl/GLTestSupport.h"
#include "gl/GL_TestFiles.h"
#include "hgr/SceneFileBuilder.h"

#include <string>
#include <vector>

namespace {

using math::float3;
using math::float4;

const int kSize = 64;
const unsigned int kClear = 0xFF0000FFu;

// An uncompressed 24-bit TGA of w x h pixels in one colour (r, g, b).
std::string tga(int w, int h, int r, int g, int b) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = char(w & 0xFF);
  bytes[13] = char(w >> 8);
  bytes[14] = char(h & 0xFF);
  bytes[15] = char(h >> 8);
  bytes[16] = 24;
  for (int i = 0; i < w * h; ++i) {
    bytes += char(b);
    bytes += char(g);
    bytes += char(r);
  }
  return bytes;
}

class SceneFileGL : public gltest::GLContextTest {
 protected:
  gltest::TempDir dir;
  lang::Ptr<hgr::ResourceManager> resources;

  void SetUp() override {
    open(kSize, kSize);
    dir.write("textured.vert",
              "uniform mat4 TOTALTM;\n"
              "attribute vec4 DT_POSITION;\n"
              "attribute vec4 DT_TEX0;\n"
              "varying vec2 v_uv;\n"
              "void main() { gl_Position = TOTALTM * vec4(DT_POSITION.xyz, 1.0); v_uv = DT_TEX0.xy; }\n");
    dir.write("textured.frag",
              "uniform sampler2D BASEMAP;\n"
              "varying vec2 v_uv;\n"
              "void main() { gl_FragColor = texture2D(BASEMAP, v_uv); }\n");
    dir.write("textured.fx",
              "technique Default {\n  pass P0 {\n    VertexShader = textured.vert;\n"
              "    PixelShader = textured.frag;\n    EnableCulling = FALSE;\n    EnableDepthTest = FALSE;\n"
              "    EnableDepthMask = FALSE;\n    EnableBlending = FALSE;\n  }\n}\n");
    dir.write("red.tga", tga(4, 4, 255, 0, 0));
    resources = new hgr::DefaultResourceManager(ctx);
  }

  void TearDown() override {
    resources = nullptr;
    GLContextTest::TearDown();
  }

  // A 2 x 2 textured square around the origin and a camera ten units before it, looking along +z.
  hgrtest::SceneFileBuilder squareScene() {
    hgrtest::SceneFileBuilder b;
    b.platform = gr::Context::PLATFORM_GL2;
    b.textures.push_back({"red.tga", 0});
    hgrtest::MaterialRecord m;
    m.name = "red";
    m.shader = "textured";
    m.textures = {{"BASEMAP", 0}};
    b.materials.push_back(m);
    b.primitives.push_back(hgrtest::PrimitiveRecord::triangles(
        {float3(-1, -1, 0), float3(1, -1, 0), float3(1, 1, 0), float3(-1, 1, 0)},
        {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 1, 0, 0), float4(0, 1, 0, 0)}, {0, 1, 2, 0, 2, 3}));
    hgrtest::MeshRecord mesh;
    mesh.node.name = "square";
    mesh.primitives = {0};
    b.meshes.push_back(mesh);
    hgrtest::CameraRecord camera;
    camera.node.name = "camera";
    camera.node.transform.setTranslation(float3(0, 0, -10));
    camera.front = 1.f;
    camera.back = 100.f;
    camera.fov = 1.f;
    b.cameras.push_back(camera);
    return b;
  }
};

TEST_F(SceneFileGL, TexturedMeshDrawsThroughTheScenesCamera) {
  // The effect is cached under its base name by its full path before the scene asks for it.
  lang::Ptr<gr::Shader> preloaded = ctx->createShader(dir.file("textured").c_str(), 0);
  hgrtest::SceneFileBuilder b = squareScene();
  const std::string path = dir.file("square.hgr");
  b.write(path);

  lang::Ptr<hgr::Scene> scene;
  try {
    scene = new hgr::Scene(ctx, path.c_str(), resources, "", "", "");
  } catch (const lang::Exception& e) {
    FAIL() << e.getMessage().format().c_str();
  }
  hgr::Camera* camera = scene->camera();
  ASSERT_EQ(lang::String("camera"), camera->name());

  ctx->clear(kClear, true, true, true);
  camera->render(ctx);
  ASSERT_EQ(GLenum(GL_NO_ERROR), glGetError());
  std::vector<unsigned char> px = pixel(kSize / 2, kSize / 2);
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_EQ(0, px[2]);
  // The square covers only the middle.
  px = pixel(1, 1);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(255, px[2]);
}

TEST_F(SceneFileGL, CubeTextureRecordFails) {
  hgrtest::SceneFileBuilder b = squareScene();
  b.textures.push_back({"sky.dds", 1});
  const std::string path = dir.file("cube.hgr");
  b.write(path);
  try {
    lang::Ptr<hgr::Scene> scene = new hgr::Scene(ctx, path.c_str(), resources, "", "", "");
    FAIL() << "loaded";
  } catch (const lang::Exception& e) {
    EXPECT_STREQ("Cube textures not supported", e.getMessage().format().c_str());
  }
}

}  // namespace

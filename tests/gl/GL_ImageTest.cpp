// Images: power-of-two textures, texture coordinates, placement, shader choice and their end.
#include <gr/gl/GL_Image.h>

#include <cmath>

#include "GL_2DTestSupport.h"

namespace {

using gltest::rgba;

class GL_ImageTest : public gltest::GL2DTest {
protected:
  void SetUp() override { open2D(64, 32); }
};

TEST_F(GL_ImageTest, TexturesArePowersOfTwoAndCoordinatesScale) {
  lang::Ptr<gr::Image> image = solidImage(100, 30, 0xFFFFFFFF);
  EXPECT_EQ(100, image->width());
  EXPECT_EQ(30, image->height());
  EXPECT_EQ(128, image->getTexture()->width());
  EXPECT_EQ(32, image->getTexture()->height());
  image->draw(ctx, 0, 0, 0, 0, 100, 30, 100, 30);
  const auto& t = batcher().texCoords();
  ASSERT_EQ(6, t.size());
  // Vertices 0, 1, 2, 2, 1, 3: the last is the bottom-right corner.
  EXPECT_EQ(0.f, t[0].x);
  EXPECT_EQ(0.f, t[0].y);
  EXPECT_EQ(0.78125f, t[5].x);
  EXPECT_EQ(0.9375f, t[5].y);
  EXPECT_EQ(0.78125f, t[1].x);
  EXPECT_EQ(0.f, t[1].y);
  EXPECT_EQ(0.9375f, t[2].y);

  EXPECT_EQ(0, gr::GL_Image::nextPowerOfTwo(0));
  EXPECT_EQ(1, gr::GL_Image::nextPowerOfTwo(1));
  EXPECT_EQ(64, gr::GL_Image::nextPowerOfTwo(64));
  EXPECT_EQ(128, gr::GL_Image::nextPowerOfTwo(65));
}

TEST_F(GL_ImageTest, ExplicitTextureCoordinates) {
  lang::Ptr<gr::Image> image = solidImage(16, 16, 0xFFFFFFFF);
  const math::float2 tc[4] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}};
  image->draw(ctx, 4, 4, 8, 8, tc);
  const auto& t = batcher().texCoords();
  ASSERT_EQ(6, t.size());
  EXPECT_EQ(0.1f, t[0].x);
  EXPECT_EQ(0.3f, t[5].x);
  EXPECT_EQ(0.4f, t[5].y);
}

TEST_F(GL_ImageTest, ARotatedSpriteTurnsAboutThePivot) {
  lang::Ptr<gr::Image> image = solidImage(16, 16, 0xFFFFFFFF);
  const float a = 0.75f;
  gr::RenderState2D& s = state();
  s.m_angle = a;
  s.m_axisX = math::float2(std::cos(a), std::sin(a));
  s.m_axisY = math::float2(-std::sin(a), std::cos(a));
  s.m_pivot = math::float2(5, 3);
  s.m_translation = math::float2(2, -1);
  s.m_scale = math::float2(1.5f, 0.75f);
  const float x = 20, y = 10, w = 12, h = 6;
  image->draw(ctx, x, y, 0, 0, 16, 16, w, h);
  const auto& p = batcher().positions();
  ASSERT_EQ(6, p.size());
  const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  const int vertexOf[4] = {0, 1, 2, 5};
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i][0] - 5, dy = corners[i][1] - 3;
    const float sx = x + 2 + 5 + std::cos(a) * dx - std::sin(a) * dy;
    const float sy = y - 1 + 3 + std::sin(a) * dx + std::cos(a) * dy;
    EXPECT_NEAR(sx * 2 * 1.5f / 64 - 1, p[vertexOf[i]].x, 1e-5) << "corner " << i;
    EXPECT_NEAR(1 - sy * 2 * 0.75f / 32, p[vertexOf[i]].y, 1e-5) << "corner " << i;
    EXPECT_EQ(0.001f, p[vertexOf[i]].z);
  }
}

TEST_F(GL_ImageTest, WithoutAngleThePivotIsNotUsed) {
  lang::Ptr<gr::Image> image = solidImage(16, 16, 0xFFFFFFFF);
  state().m_pivot = math::float2(5, 3);
  state().m_axisX = math::float2(0, 1);  // ignored while the angle is 0
  state().m_translation = math::float2(4, 2);
  image->draw(ctx, 8, 6, 0, 0, 16, 16, 16, 16);
  const auto& p = batcher().positions();
  EXPECT_FLOAT_EQ(12 * 2.f / 64 - 1, p[0].x);
  EXPECT_FLOAT_EQ(1 - 8 * 2.f / 32, p[0].y);
  EXPECT_FLOAT_EQ(28 * 2.f / 64 - 1, p[5].x);
  EXPECT_FLOAT_EQ(1 - 24 * 2.f / 32, p[5].y);
}

TEST_F(GL_ImageTest, ShaderFollowsTextureAlphaAndStateAlpha) {
  lang::Ptr<gr::Image> opaque = solidImage(8, 8, 0xFF00FF00, gr::SurfaceFormat::R8G8B8);
  lang::Ptr<gr::Image> alpha = solidImage(8, 8, 0xFF00FF00, gr::SurfaceFormat::A8R8G8B8);
  opaque->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(ctx->getSpriteShader(), batcher().getShader());
  alpha->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), batcher().getShader());
  state().m_alpha = 0.5f;
  opaque->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), batcher().getShader());
}

TEST_F(GL_ImageTest, SpritesReachThePixels) {
  lang::Ptr<gr::Image> green = solidImage(8, 8, 0xFF00FF00, gr::SurfaceFormat::R8G8B8);
  lang::Ptr<gr::Image> red = solidImage(8, 8, 0xFFFF0000, gr::SurfaceFormat::A8R8G8B8);
  ctx->clear(0xFF000000, true, false, false);
  green->draw(ctx, 4, 4, 0, 0, 8, 8, 16, 16);
  // Mirrored (negative width) sprites are drawn too: culling is off in the 2D effects.
  red->draw(ctx, 60, 4, 0, 0, 8, 8, -16, 16);
  state().m_alpha = 0.5f;
  red->draw(ctx, 24, 20, 0, 0, 8, 8, 8, 8);
  batcher().flush();
  const std::vector<uint32_t> f = frame(64, 32);
  EXPECT_EQ(rgba(0, 255, 0), f[10 * 64 + 10]);
  EXPECT_EQ(rgba(255, 0, 0), f[10 * 64 + 50]);
  EXPECT_EQ(rgba(0, 0, 0), f[10 * 64 + 30]);
  // Premultiplied blending with the alpha factor: half red over black.
  EXPECT_NEAR(128, int(f[24 * 64 + 28] & 255), 2);
}

TEST_F(GL_ImageTest, DestroyingAnImageDrawsItsPendingSpritesFirst) {
  lang::Ptr<gr::Image> image = solidImage(8, 8, 0xFFFFFFFF);
  lang::Ptr<gr::Image> other = solidImage(8, 8, 0xFFFFFFFF);
  other->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  other = nullptr;
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  image->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  image->draw(ctx, 9, 0, 0, 0, 8, 8, 8, 8);
  gr::Texture* texture = image->getTexture();
  image = nullptr;
  EXPECT_EQ(2, ctx->m_statistics.drawCalls);
  EXPECT_EQ(2, ctx->m_statistics.spriteBatches);
  EXPECT_EQ(nullptr, batcher().getImage());
  // The last image's texture lives on while the sprite shader names it; the one before is gone.
  EXPECT_EQ(texture, ctx->getSpriteAlphaShader()->getTexture("BASEMAP"));
  EXPECT_EQ(1, ctx->textures());
}

// The masked effect: the image's colour where the mask is opaque, nothing where it is clear.
TEST_F(GL_ImageTest, TheMaskedEffectCutsTheImageToTheMask) {
  lang::Ptr<gr::Image> image = solidImage(8, 8, 0xFFFF0000);
  lang::Ptr<gr::Image> opaqueMask = solidImage(8, 8, 0xFF000000);
  lang::Ptr<gr::Image> clearMask = solidImage(8, 8, 0x00FFFFFF);
  lang::Ptr<gr::Shader> shader = ctx->createShader((std::string(JU_GL2_SHADER_DIR) + "/2d-sprite-alpha-masked").c_str(), 0);
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32)
      .addTextureCoordinate(gr::VertexFormat::V2_32)
      .addTextureCoordinate(gr::VertexFormat::V2_32);
  ctx->clear(0xFF000000, true, false, false);
  for (int half = 0; half < 2; ++half) {
    lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0, gr::Context::USAGE_STATIC);
    const float x0 = half ? 0.f : -1.f, x1 = half ? 1.f : 0.f;
    const math::float4 pos[6] = {{x0, 1, 0, 1}, {x1, 1, 0, 1}, {x0, -1, 0, 1},
                                 {x0, -1, 0, 1}, {x1, 1, 0, 1}, {x1, -1, 0, 1}};
    const math::float4 uv[6] = {{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0},
                                {0, 0.5f, 0, 0}, {0.5f, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
    p->setVertexPositions(0, pos, 6);
    p->setVertexTextureCoordinates(0, 0, uv, 6);
    p->setVertexTextureCoordinates(1, 0, uv, 6);
    shader->setTexture("BASEMAP", image->getTexture());
    shader->setTexture("BASEMAP1", (half ? clearMask : opaqueMask)->getTexture());
    shader->setFloat("ALPHA_FACTOR", 1.f);
    shader->setMatrix(gr::Shader::PROJTM, ctx->projectionTransform());
    p->setShader(shader);
    const int passes = shader->begin();
    for (int i = 0; i < passes; ++i) {
      shader->beginPass(i);
      p->render();
      shader->endPass();
    }
    shader->end();
  }
  const std::vector<uint32_t> f = frame(64, 32);
  EXPECT_EQ(rgba(255, 0, 0) & 0xFFFFFF, f[16 * 64 + 10] & 0xFFFFFF);
  EXPECT_EQ(rgba(0, 0, 0) & 0xFFFFFF, f[16 * 64 + 50] & 0xFFFFFF);
}

TEST_F(GL_ImageTest, GetDataAlwaysSetsItsOutputs) {
  lang::Ptr<gr::Image> image = solidImage(8, 8, 0xFFFFFFFF);
  void* data = &data;
  int pitch = 123;
  image->getData(&data, &pitch);
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0, pitch);
  image->getData(nullptr, nullptr);
}

TEST_F(GL_ImageTest, ImageStatistics) {
  lang::Ptr<gr::Image> image = ctx->createImage(100, 30, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr);
  EXPECT_EQ(1, ctx->m_statistics.images);
  EXPECT_EQ(100 * 30 * 4, ctx->m_statistics.imageBytes);
  EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, image->format().type());
}

}  // namespace

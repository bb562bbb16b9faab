// Images: power-of-two textures, texture coordinates, placement, shader choice and their end.
#include <gr/gl/GL_Image.h>
#include <gr/gl/GL_Texture.h>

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
  ASSERT_EQ(4, t.size());
  // Corners top-left, top-right, bottom-left, bottom-right.
  EXPECT_EQ(0.f, t[0].x);
  EXPECT_EQ(0.f, t[0].y);
  EXPECT_EQ(0.78125f, t[3].x);
  EXPECT_EQ(0.9375f, t[3].y);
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
  ASSERT_EQ(4, t.size());
  EXPECT_EQ(0.1f, t[0].x);
  EXPECT_EQ(0.3f, t[3].x);
  EXPECT_EQ(0.4f, t[3].y);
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
  ASSERT_EQ(4, p.size());
  const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  const int vertexOf[4] = {0, 1, 2, 3};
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
  EXPECT_FLOAT_EQ(28 * 2.f / 64 - 1, p[3].x);
  EXPECT_FLOAT_EQ(1 - 24 * 2.f / 32, p[3].y);
}

TEST_F(GL_ImageTest, ShaderFollowsTextureAlphaAndStateAlpha) {
  lang::Ptr<gr::Image> opaque = solidImage(8, 8, 0xFF00FF00, gr::SurfaceFormat::R8G8B8);
  lang::Ptr<gr::Image> alpha = solidImage(8, 8, 0x8000FF00, gr::SurfaceFormat::A8R8G8B8);
  opaque->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(ctx->getSpriteShader(), batcher().getShader());
  alpha->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), batcher().getShader());
  state().m_alpha = 0.5f;
  opaque->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), batcher().getShader());
}

// A texture with an alpha channel whose every texel has full alpha draws as one
// without alpha: blending would change no pixel. Undefined texels (the part of a
// power-of-two texture no upload covered) and any translucent upload keep it blended.
TEST_F(GL_ImageTest, OpaqueTexelsDrawUnblended) {
  struct Case {
    const char* what;
    int w, h;
    unsigned argb;
    bool blended;
  };
  const Case cases[] = {
      {"opaque, covering its texture", 8, 8, 0xFF00FF00u, false},
      {"one alpha value below 255", 8, 8, 0xFE00FF00u, true},
      {"opaque, in a larger texture", 6, 8, 0xFF00FF00u, true},
  };
  for (const Case& c : cases) {
    batcher().reset();
    lang::Ptr<gr::Image> image = solidImage(c.w, c.h, c.argb, gr::SurfaceFormat::A8R8G8B8);
    EXPECT_TRUE(image->format().hasAlpha()) << c.what;
    image->draw(ctx, 0, 0, 0, 0, c.w, c.h, 8, 8);
    EXPECT_EQ(c.blended ? ctx->getSpriteAlphaShader() : ctx->getSpriteShader(), batcher().getShader()) << c.what;
    // the state's alpha below 1 always blends
    batcher().reset();
    state().m_alpha = 0.5f;
    image->draw(ctx, 0, 0, 0, 0, c.w, c.h, 8, 8);
    EXPECT_EQ(ctx->getSpriteAlphaShader(), batcher().getShader()) << c.what;
    state().m_alpha = 1.f;
  }

  // Uploads change the record: a translucent pixel anywhere, then opaque again over the whole texture.
  lang::Ptr<gr::Image> image = solidImage(8, 8, 0xFF0000FFu, gr::SurfaceFormat::A8R8G8B8);
  gr::GL_Texture* t = static_cast<gr::GL_Texture*>(image->getTexture());
  EXPECT_TRUE(t->opaque());
  const gr::SurfaceFormat f = image->format();
  const unsigned char clear[4] = {0, 0, 0, 0};
  image->blt(3, 5, clear, 4, 0, 1, 1, f, nullptr, gr::SurfaceFormat());
  EXPECT_FALSE(t->opaque());
  const std::vector<unsigned char> full(8 * 8 * 4, 0xFF);
  image->blt(0, 0, full.data(), 8 * 4, 0, 4, 8, f, nullptr, gr::SurfaceFormat());
  EXPECT_FALSE(t->opaque()) << "half the texture covered again";
  image->blt(0, 0, full.data(), 8 * 4, 0, 8, 8, f, nullptr, gr::SurfaceFormat());
  EXPECT_TRUE(t->opaque());
  // an opaque part over an opaque texture leaves it opaque
  image->blt(2, 2, full.data(), 8 * 4, 0, 2, 2, f, nullptr, gr::SurfaceFormat());
  EXPECT_TRUE(t->opaque());

  // A render target is drawn into: never taken for opaque.
  lang::Ptr<gr::Texture> target = ctx->createTexture(8, 8, 0, gr::SurfaceFormat::A8R8G8B8, nullptr,
                                                     gr::Context::USAGE_RENDERTARGET);
  target->blt(0, 0, full.data(), 8 * 4, 0, 8, 8, target->format(), nullptr, gr::SurfaceFormat());
  EXPECT_FALSE(static_cast<gr::GL_Texture*>(target.ptr())->opaque());
}

// What the batcher now draws unblended and indexed is what the blended, unindexed
// triangle list made of the same quads draws: the same pixels. Opaque sprites with
// a pattern, overlapping, turned, scaled and clipped, over a background.
TEST_F(GL_ImageTest, UnblendedIndexedSpritesMatchBlendedTriangleLists) {
  const int n = 8;
  std::vector<unsigned char> px(n * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned char* p = &px[(y * n + x) * 4];
      p[0] = static_cast<unsigned char>(x * 32);
      p[1] = static_cast<unsigned char>(y * 32);
      p[2] = static_cast<unsigned char>((x ^ y) * 32);
      p[3] = 255;
    }
  lang::Ptr<gr::Image> image = ctx->createImage(n, n, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr);
  image->blt(0, 0, px.data(), n * 4, 0, n, n, image->format(), nullptr, gr::SurfaceFormat());

  // The batcher's frame, captured before anything is swapped.
  auto drawSprites = [&] {
    ctx->clear(0xFF204060, true, false, false);
    for (int i = 0; i < 12; ++i) {
      const float a = float(i) * 0.37f;
      state().m_angle = (i % 3) ? a : 0.f;
      state().m_axisX = math::float2(std::cos(state().m_angle), std::sin(state().m_angle));
      state().m_axisY = math::float2(-state().m_axisX.y, state().m_axisX.x);
      state().m_pivot = math::float2(6, 6);
      state().m_clipRect = i == 11 ? gr::Rect(20, 4, 44, 20) : gr::Rect(-32000, -32000, 32000, 32000);
      image->draw(ctx, float(i * 5 % 56), float(i * 7 % 24), 0, 0, n, n, 12.f + float(i % 4) * 3.f, 12.f);
    }
  };
  drawSprites();
  EXPECT_EQ(ctx->getSpriteShader(), batcher().getShader());
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);  // the clip of the last sprite flushed the other eleven
  batcher().flush();
  EXPECT_EQ(2, ctx->m_statistics.drawCalls);
  EXPECT_EQ(72, ctx->m_statistics.vertices);
  EXPECT_EQ(64 + 4, ctx->m_statistics.triangles);
  const std::vector<uint32_t> indexed = frame(64, 32);

  // The same quads as six vertices each, drawn with the blending sprite effect without
  // indices: the batcher collects each batch's quads, which are then drawn by hand.
  ctx->clear(0xFF204060, true, false, false);
  auto drawList = [&](const gr::Rect& clip, int first, int count) {
    gr::RenderState2D saved = state();
    for (int i = first; i < first + count; ++i) {
      const float a = float(i) * 0.37f;
      state().m_angle = (i % 3) ? a : 0.f;
      state().m_axisX = math::float2(std::cos(state().m_angle), std::sin(state().m_angle));
      state().m_axisY = math::float2(-state().m_axisX.y, state().m_axisX.x);
      state().m_pivot = math::float2(6, 6);
      image->draw(ctx, float(i * 5 % 56), float(i * 7 % 24), 0, 0, n, n, 12.f + float(i % 4) * 3.f, 12.f);
    }
    const auto& p4 = batcher().positions();
    const auto& t4 = batcher().texCoords();
    const int quads = p4.size() / 4;
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_32).addTextureCoordinate(gr::VertexFormat::V2_32);
    lang::Ptr<gr::Primitive> list = ctx->createPrimitive(gr::Primitive::PRIM_TRI, format, quads * 6, 0,
                                                         gr::Context::USAGE_STATIC);
    static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
    for (int q = 0; q < quads; ++q)
      for (int k = 0; k < 6; ++k) {
        list->setVertexData(gr::VertexFormat::DT_POSITION, q * 6 + k, &p4[q * 4 + ORDER[k]], gr::VertexFormat::V3_32, 1);
        list->setVertexData(gr::VertexFormat::DT_TEX0, q * 6 + k, &t4[q * 4 + ORDER[k]], gr::VertexFormat::V2_32, 1);
      }
    batcher().reset();
    state() = saved;
    ctx->setClipRect(clip);
    ctx->setOrthographicProjection();
    gr::Shader* shader = ctx->getSpriteAlphaShader();
    shader->setFloat("ALPHA_FACTOR", 1.f);
    shader->setTexture("BASEMAP", image->getTexture());
    list->setShader(shader);
    const int passes = shader->begin();
    shader->setMatrix(gr::Shader::PROJTM, ctx->projectionTransform());
    for (int i = 0; i < passes; ++i) {
      shader->beginPass(i);
      list->render();
      shader->endPass();
    }
    shader->end();
  };
  drawList(gr::Rect(-32000, -32000, 32000, 32000), 0, 11);
  drawList(gr::Rect(20, 4, 44, 20), 11, 1);
  const std::vector<uint32_t> list = frame(64, 32);
  int differing = 0;
  for (size_t i = 0; i < list.size(); ++i)
    differing += indexed[i] != list[i];
  EXPECT_EQ(0, differing);
  // The sprites did land: not every pixel is the background.
  int background = 0;
  for (uint32_t c : list)
    background += c == rgba(0x20, 0x40, 0x60);
  EXPECT_LT(background, 64 * 32 / 2);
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

// Pixels handed over as A8R8G8B8 words (alpha in the top byte, blue in the
// lowest, as img::Image holds them) keep their colours; bytes red, green, blue,
// alpha handed over as A8B8G8R8 do too. Either upload may go to an image made
// in either format.
TEST_F(GL_ImageTest, UploadsKeepTheColoursOfTheirSourceFormat) {
  struct Case {
    gr::SurfaceFormat::SurfaceFormatType image;
    gr::SurfaceFormat::SurfaceFormatType source;
  } cases[] = {{gr::SurfaceFormat::A8R8G8B8, gr::SurfaceFormat::A8R8G8B8},
               {gr::SurfaceFormat::A8B8G8R8, gr::SurfaceFormat::A8R8G8B8},
               {gr::SurfaceFormat::A8R8G8B8, gr::SurfaceFormat::A8B8G8R8},
               {gr::SurfaceFormat::A8B8G8R8, gr::SurfaceFormat::A8B8G8R8}};
  // Red, green, blue and a mixed colour in four 4x4 quarters of an 8x8 image.
  const uint32_t argb[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFC08040u};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "image " << c.image << ", source " << c.source);
    std::vector<uint32_t> words(64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        words[size_t(y) * 8 + x] = argb[(y / 4) * 2 + x / 4];
    std::vector<uint32_t> src(words.size());
    gr::SurfaceFormat(c.source).copyPixels(src.data(), gr::SurfaceFormat(), nullptr,
                                           gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), words.data(),
                                           gr::SurfaceFormat(), nullptr, 64);
    lang::Ptr<gr::Image> image = ctx->createImage(8, 8, 0, gr::SurfaceFormat(c.image), nullptr);
    image->blt(0, 0, src.data(), 32, 0, 8, 8, gr::SurfaceFormat(c.source), nullptr, gr::SurfaceFormat());
    ctx->clear(0xFF000000, true, false, false);
    image->draw(ctx, 0, 0, 0, 0, 8, 8, 16, 16);
    batcher().flush();
    const std::vector<uint32_t> f = frame(64, 32);
    EXPECT_EQ(rgba(255, 0, 0), f[3 * 64 + 3]);
    EXPECT_EQ(rgba(0, 255, 0), f[3 * 64 + 12]);
    EXPECT_EQ(rgba(0, 0, 255), f[12 * 64 + 3]);
    EXPECT_EQ(rgba(0xC0, 0x80, 0x40), f[12 * 64 + 12]);
  }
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
  EXPECT_EQ(texture, ctx->getSpriteShader()->getTexture("BASEMAP"));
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

/*
 * Draws sprites, fills, lines and repeated rectangles through a GL1 context and checks both ends
 * of their path. A draw call leaves its vertices in the context's batcher, where vertex count,
 * type and shader can be inspected; flush or present, or an item that can't join the batch, sends
 * them to GL, after which pixels, GL call counts and m_statistics tell the rest. So a test looks
 * at the batcher before it flushes and reads pixels after. The render state is shared by
 * successive draws, and a value set for one sprite stays in force until it is set back.
 */
#include "GL1TestBase.h"

#include <gr/Image.h>
#include <gr/Texture.h>
#include <gr/gl1/GL1_RenderBatcher.h>
#include <gr/gl1/GL1_Texture.h>

#include <cmath>
#include <cstring>

#include <vector>

namespace {

// An image of one colour (0xAARRGGBB) in the A8R8G8B8 request format.
lang::Ptr<gr::Image> solidImage(gr::Context* ctx, int w, int h, uint32_t argb) {
  // A8R8G8B8 is what is asked for; the code below goes by image->format(), so it still works if
  // the context settles on another layout of four bytes a pixel.
  lang::Ptr<gr::Image> image = ctx->createImage(w, h, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
  std::vector<uint32_t> src(size_t(w) * h, argb);
  std::vector<unsigned char> px(size_t(w) * h * 4);
  // Converts the words to the image's own format first, so that blt receives pixels already in the
  // layout it is told. The pixels are packed, with no row padding, so the whole image goes through
  // as one run of w * h.
  image->format().copyPixels(px.data(), gr::SurfaceFormat(), nullptr, gr::SurfaceFormat::A8R8G8B8, src.data(),
                             gr::SurfaceFormat(), nullptr, w * h);
  // The pitch is in bytes: w * 4 for a packed row.
  image->blt(0, 0, px.data(), w * 4, 0, w, h, image->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  return image;
}

}  // namespace

// The three items lie apart, so a pixel inside one can't be coloured by another: the fill covers 0
// to 16 both ways, the line runs along y = 8 from x = 20 to 60, and the sprite covers x 32 to 40,
// y 16 to 24.
TEST_F(GL1Test, SpriteFillAndLineReachThePixels) {
  lang::Ptr<gr::Image> blue = solidImage(ctx, 8, 8, 0xFF0000FFu);
  ctx->clear(0xFF000000u, true, true, false);
  ctx->fillRect2D(0xFFFF0000u, 0, 0, 16, 16);
  ctx->drawLine2D(0xFF00FF00u, 20, 8, 60, 8, 3);
  blue->draw(ctx, 32.f, 16.f, 0, 0, 8, 8, 8.f, 8.f);
  ctx->getBatcher()->flush();

  unsigned char px[4];
  readPixel(8, 8, px);
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_EQ(0, px[2]);
  readPixel(40, 8, px);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(255, px[1]);
  readPixel(36, 20, px);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_EQ(255, px[2]);
  readPixel(50, 28, px);  // untouched
  // The OR of the three channels is zero just when all three are zero, so one check covers black.
  EXPECT_EQ(0, px[0] | px[1] | px[2]);
  // Fill, line and textured sprite can't share a batch: the line ends the fill's batch, the sprite
  // ends the line's, and the explicit flush draws the third.
  EXPECT_EQ(3, ctx->m_statistics.drawCalls);
}

// Rotation and position may differ from sprite to sprite without ending the batch; a shared image
// and alpha are enough to keep them together.
TEST_F(GL1Test, ThousandSpritesOfOneImageMakeOneDrawCall) {
  lang::Ptr<gr::Image> image = solidImage(ctx, 4, 4, 0xFFFFFFFFu);
  gr::RenderState2D& s = ctx->getRenderState2D();
  for (int i = 0; i < 1000; ++i) {
    // The angle and its two axes are separate fields, so the three are set together. The y axis is
    // the x axis turned by a quarter: (cos, sin) becomes (-sin, cos). Angles run from 0 to 0.6.
    s.m_angle = float(i % 7) * 0.1f;
    s.m_axisX = math::float2(std::cos(s.m_angle), std::sin(s.m_angle));
    s.m_axisY = math::float2(-s.m_axisX.y, s.m_axisX.x);
    // The remainders keep the sprite positions on the screen; a sprite wholly outside is dropped
    // and would be missing from the 1000 counted below.
    image->draw(ctx, float(i % W), float(i % H), 0, 0, 4, 4, 4.f, 4.f);
  }
  // From here the GL counters cover present alone. A batch flushed early, inside the loop, would
  // still show in m_statistics, which is not reset.
  gltest::resetCallCounts();
  ctx->present();
  // The sum accepts either way of drawing, as the number of draw calls matters here and not their
  // kind.
  EXPECT_EQ(1, gltest::callCount("glDrawArrays") + gltest::callCount("glDrawElements"));
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  EXPECT_EQ(1000, ctx->m_statistics.sprites);
  EXPECT_EQ(1, ctx->m_statistics.spriteBatches);
  // Counted as two triangles a sprite, 1000 × 6, although the batcher holds four corners for a
  // quad.
  EXPECT_EQ(6000, ctx->m_statistics.vertices);
}

TEST_F(GL1Test, BatchingRuleSplitsOnAlphaTypeAndLineWidth) {
  lang::Ptr<gr::Image> image = solidImage(ctx, 4, 4, 0xFFFFFFFFu);
  gr::GL1_RenderBatcher* b = ctx->getBatcher();
  image->draw(ctx, 0.f, 0.f, 0, 0, 4, 4, 4.f, 4.f);
  // A new translation must not split the batch: the second sprite adds its four corners to the
  // first one's.
  ctx->getRenderState2D().m_translation = math::float2(5.f, 5.f);
  image->draw(ctx, 0.f, 0.f, 0, 0, 4, 4, 4.f, 4.f);
  EXPECT_EQ(8, b->vertexCount());  // four corners a quad
  // Alpha does split it. The two collected sprites are flushed, which makes one sprite batch in
  // the statistics, and the third starts again with 4 vertices instead of reaching 12.
  ctx->getRenderState2D().m_alpha = 0.5f;
  image->draw(ctx, 0.f, 0.f, 0, 0, 4, 4, 4.f, 4.f);
  EXPECT_EQ(4, b->vertexCount());
  EXPECT_EQ(1, ctx->m_statistics.spriteBatches);
  // Back to the defaults, so that the splits below come from the item type and the line width.
  ctx->getRenderState2D().m_alpha = 1.f;
  ctx->getRenderState2D().m_translation = math::float2(0.f, 0.f);

  // A line can't join quads, so the waiting sprite is flushed and the batch changes type. A line
  // takes two vertices.
  ctx->drawLine2D(0xFFFFFFFFu, 0, 1, 10, 1, 1);
  EXPECT_EQ(gr::GL1_RenderBatcher::TYPE_LINE, b->type());
  EXPECT_EQ(2, b->vertexCount());
  ctx->drawLine2D(0xFFFFFFFFu, 0, 3, 10, 3, 1);
  EXPECT_EQ(4, b->vertexCount());
  // The width is set once for a whole batch, so width 2 can't join the two lines of width 1; they
  // are flushed and 2 vertices remain.
  ctx->drawLine2D(0xFFFFFFFFu, 0, 5, 10, 5, 2);
  EXPECT_EQ(2, b->vertexCount());
  ctx->getBatcher()->flush();
  // sm_current mirrors the GL state, and the last batch flushed was the one of width 2.
  EXPECT_EQ(2.f, gr::GL1_State::sm_current.m_lineWidth);

  // An opaque fill then a translucent one: one batch drawn with the first item's shader.
  ctx->fillRect2D(0xFFFFFFFFu, 0, 0, 4, 4);
  // The translucency sits in the fill's own colour and not in m_alpha, so it doesn't end the batch
  // as the sprite's alpha did above.
  ctx->fillRect2D(0x80FFFFFFu, 4, 0, 4, 4);
  EXPECT_EQ(8, b->vertexCount());
  // The std::string on one side makes this compare the text and not two pointers. The next check
  // adds that the shader is the very object the context hands out.
  EXPECT_EQ(std::string("sprite-plain"), b->getShader()->name().c_str());
  EXPECT_EQ(ctx->getPlainShader(), b->getShader());

  {  // line width follows the cross scale
    // A horizontal line is thick along y: 3 × 0.5 = 1.5, expected as 1 with the fraction dropped.
    // The vertical line below is thick along x: 3 × 2 = 6.
    ctx->getRenderState2D().m_scale = math::float2(2.f, 0.5f);
    ctx->drawLine2D(0xFFFFFFFFu, 0, 10, 10, 10, 3);
    ctx->getBatcher()->flush();
    EXPECT_EQ(1.f, gr::GL1_State::sm_current.m_lineWidth);
    ctx->drawLine2D(0xFFFFFFFFu, 1, 0, 1, 10, 3);
    ctx->getBatcher()->flush();
    EXPECT_EQ(6.f, gr::GL1_State::sm_current.m_lineWidth);
    // Both ends coincide, so the line has no length and must add no vertices. The batch was
    // emptied by the flush before, so the 0 speaks for this line alone.
    ctx->drawLine2D(0xFFFFFFFFu, 5, 5, 5, 5, 3);
    EXPECT_EQ(0, ctx->getBatcher()->vertexCount());
  }
}

// Covers three entry points, each with an item wholly outside: the sprite spans x -20 to -16, the
// repeated rectangle -100 to -50, and the fill starts past the right edge.
TEST_F(GL1Test, NothingOffScreenReachesTheBatcher) {
  lang::Ptr<gr::Image> image = solidImage(ctx, 4, 4, 0xFFFFFFFFu);
  image->draw(ctx, -20.f, 5.f, 0, 0, 4, 4, 4.f, 4.f);
  ctx->texturizeRect2D(image, math::float4(1.f, 1.f, 0.f, 0.f), -100, 0, 50, 10);
  ctx->fillRect2D(0xFFFFFFFFu, W + 1, 0, 4, 4);
  EXPECT_EQ(0, ctx->getBatcher()->vertexCount());
  // The sprite counter stays at 0 as well, so an item must be rejected before it is counted.
  EXPECT_EQ(0, ctx->m_statistics.sprites);

  // A flush with nothing collected draws nothing and counts nothing.
  gltest::resetCallCounts();
  ctx->getBatcher()->flush();
  EXPECT_EQ(0, gltest::totalCallCount());
  EXPECT_EQ(0, ctx->m_statistics.spriteBatches);
}

// Pixels handed over as A8R8G8B8 words (alpha in the top byte, blue in the
// lowest, as img::Image holds them) keep their colours; bytes red, green, blue,
// alpha handed over as A8B8G8R8 do too, into images made in either format.
TEST_F(GL1Test, UploadsKeepTheColoursOfTheirSourceFormat) {
  const gr::SurfaceFormat::SurfaceFormatType formats[2] = {gr::SurfaceFormat::A8R8G8B8, gr::SurfaceFormat::A8B8G8R8};
  // Red, green, blue and a mixed colour in four 4x4 quarters of an 8x8 image.
  const uint32_t argb[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFC08040u};
  // Red, green and blue as readPixel returns them; 0xFFC08040 splits into C0, 80 and 40. Its three
  // channels differ, so a swap of any two would show.
  const unsigned char expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0xC0, 0x80, 0x40}};
  for (gr::SurfaceFormat::SurfaceFormatType imageFormat : formats) {
    for (gr::SurfaceFormat::SurfaceFormatType source : formats) {
      SCOPED_TRACE(testing::Message() << "image " << imageFormat << ", source " << source);
      std::vector<uint32_t> words(64);
      // The index picks the quarter: x = 5, y = 2 gives 0 * 2 + 1, green; x = 2, y = 6 gives 1 * 2
      // + 0, blue.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          words[size_t(y) * 8 + x] = argb[(y / 4) * 2 + x / 4];
      std::vector<uint32_t> src(words.size());
      // Rewrites the words in the layout under test; for A8R8G8B8 as source they keep their
      // layout.
      gr::SurfaceFormat(source).copyPixels(src.data(), gr::SurfaceFormat(), nullptr, gr::SurfaceFormat::A8R8G8B8,
                                           words.data(), gr::SurfaceFormat(), nullptr, 64);
      lang::Ptr<gr::Image> image = ctx->createImage(8, 8, 0, imageFormat, nullptr);
      // The format named is that of the source, not of the image, so with two different formats
      // blt has to convert. The pitch is 8 pixels × 4 bytes.
      image->blt(0, 0, src.data(), 32, 0, 8, 8, source, nullptr, gr::SurfaceFormat::UNKNOWN);
      ctx->clear(0xFF000000u, true, true, false);
      image->draw(ctx, 0.f, 0.f, 0, 0, 8, 8, 16.f, 16.f);
      ctx->getBatcher()->flush();
      // The image is drawn at twice its size, so quarters meet at pixel 8. Pixel 3 has its centre
      // at texel 1.75 and pixel 12 at 6.25, far enough from the border at 4 that filtering mixes
      // no colours of two quarters.
      const int at[4][2] = {{3, 3}, {12, 3}, {3, 12}, {12, 12}};
      for (int k = 0; k < 4; ++k) {
        unsigned char px[4];
        readPixel(at[k][0], at[k][1], px);
        EXPECT_EQ(expected[k][0], px[0]) << "quarter " << k;
        EXPECT_EQ(expected[k][1], px[1]) << "quarter " << k;
        EXPECT_EQ(expected[k][2], px[2]) << "quarter " << k;
      }
    }
  }
}

TEST_F(GL1Test, TexturizedRectangleRepeatsTheImage) {
  // A 2x2 image of four colours repeated every 4 pixels (uv scale 4) over a 16x16 rectangle.
  lang::Ptr<gr::Image> image = ctx->createImage(2, 2, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
  // Row by row: red, green, then blue, white. The bytes are passed as the image's own format, with
  // a pitch of 8 bytes for two pixels.
  const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  image->blt(0, 0, px, 8, 0, 2, 2, image->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  // A texel covers just two pixels here, and linear filtering would blend neighbours at the
  // sampled points, so the filter is set to nearest on the GL texture itself.
  glBindTexture(GL_TEXTURE_2D, static_cast<const gr::GL1_Texture*>(image->getTexture())->glTexture());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  ctx->clear(0xFF000000u, true, true, false);
  ctx->texturizeRect2D(image, math::float4(4.f, 4.f, 0.f, 0.f), 0, 0, 16, 16);
  // The repeated rectangle counts as one sprite, however often the image repeats, and does so on
  // being collected, before the flush.
  EXPECT_EQ(1, ctx->m_statistics.sprites);
  ctx->getBatcher()->flush();
  unsigned char out[4];
  readPixel(1, 1, out);  // texel (0, 0): red
  EXPECT_EQ(255, out[0]);
  EXPECT_EQ(0, out[1]);
  readPixel(3, 1, out);  // texel (1, 0): green
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(255, out[1]);
  // The centre, 5.5 pixels, gives u = 5.5 / 16 × 4 = 1.375, which wraps to 0.375 and so falls in
  // the first texel.
  readPixel(5, 1, out);  // repeated: red again
  EXPECT_EQ(255, out[0]);
  readPixel(1, 3, out);  // texel (0, 1): blue
  EXPECT_EQ(255, out[2]);
  EXPECT_EQ(0, out[0]);
}

// A texture with an alpha channel whose every texel has full alpha draws with the
// plain sprite template; a translucent texel, or texels no upload covered, keep
// the blending one.
TEST_F(GL1Test, OpaqueTexelsDrawWithThePlainSpriteTemplate) {
  lang::Ptr<gr::Image> opaque = solidImage(ctx, 8, 8, 0xFF00FF00u);
  // Alpha F0 is just short of full, which is enough to need blending.
  lang::Ptr<gr::Image> translucent = solidImage(ctx, 8, 8, 0xF000FF00u);
  // Five columns are uploaded and three of the texture's eight are not, so the texture can't count
  // as opaque although the given pixels are.
  lang::Ptr<gr::Image> uncovered = solidImage(ctx, 5, 8, 0xFF00FF00u);  // in an 8x8 texture
  gr::GL1_RenderBatcher* b = ctx->getBatcher();
  opaque->draw(ctx, 0.f, 0.f, 0, 0, 8, 8, 8.f, 8.f);
  // getShader tells the shader of the batch being collected, so no flush is needed. The draws that
  // follow change texture or alpha, which starts a new batch and a new choice of shader.
  EXPECT_EQ(ctx->getSpriteShader(), b->getShader());
  translucent->draw(ctx, 0.f, 0.f, 0, 0, 8, 8, 8.f, 8.f);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), b->getShader());
  uncovered->draw(ctx, 0.f, 0.f, 0, 0, 5, 8, 8.f, 8.f);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), b->getShader());
  // Opaque texels don't suffice: a sprite alpha below 1 needs the blending template too.
  ctx->getRenderState2D().m_alpha = 0.5f;
  opaque->draw(ctx, 0.f, 0.f, 0, 0, 8, 8, 8.f, 8.f);
  EXPECT_EQ(ctx->getSpriteAlphaShader(), b->getShader());
  ctx->getRenderState2D().m_alpha = 1.f;
  // Drops the collected sprite without drawing it, so the rectangle starts an empty batch and
  // chooses its shader afresh.
  b->reset();
  ctx->texturizeRect2D(opaque, math::float4(1.f, 1.f, 0.f, 0.f), 0, 0, 8, 8);
  EXPECT_EQ(ctx->getSpriteShader(), b->getShader());
  b->reset();
  EXPECT_TRUE(gr::GL1_Texture::hasTranslucentTexels(translucent->getTexture()));
  EXPECT_FALSE(gr::GL1_Texture::hasTranslucentTexels(opaque->getTexture()));
  // No texture at all counts as having no translucent texels.
  EXPECT_FALSE(gr::GL1_Texture::hasTranslucentTexels(nullptr));
}

// Overlapping opaque sprites drawn by the batcher (plain template, indexed quads)
// give the pixels of the same quads drawn as a blended triangle list of six
// vertices a quad; the counters see the triangle list.
TEST_F(GL1Test, IndexedUnblendedSpritesMatchABlendedTriangleList) {
  const int n = 8;
  lang::Ptr<gr::Image> image = ctx->createImage(n, n, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
  std::vector<unsigned char> px(n * n * 4);
  for (int i = 0; i < n * n; ++i) {
    // Red grows with the column and green with the row, so a shifted or flipped quad shows. Blue
    // wraps in the cast: the last texel has 63 × 5 = 315, stored as 59. Alpha stays 255, which
    // gets the plain template.
    px[i * 4 + 0] = static_cast<unsigned char>(i % n * 32);
    px[i * 4 + 1] = static_cast<unsigned char>(i / n * 32);
    px[i * 4 + 2] = static_cast<unsigned char>(i * 5);
    px[i * 4 + 3] = 255;
  }
  image->blt(0, 0, px.data(), n * 4, 0, n, n, image->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  const int sprites = 20;
  // Shared by both passes, so they get the same quads. Sprite 1 lands at (5, 4) with size 8.5 and
  // sprite 9 at (5, 18) with size 16; sprite 0 starts at (-2, -1), partly off the screen but not
  // dropped.
  auto place = [](int i, float* x, float* y, float* size) {
    *x = float(i * 7 % 56) - 2.f;
    *y = float(i * 5 % 26) - 1.f;
    *size = 6.f + float(i % 5) * 2.5f;
  };

  ctx->clear(0xFF402010u, true, true, false);
  for (int i = 0; i < sprites; ++i) {
    float x, y, size;
    place(i, &x, &y, &size);
    image->draw(ctx, x, y, 0, 0, n, n, size, size);
  }
  EXPECT_EQ(ctx->getSpriteShader(), ctx->getBatcher()->getShader());
  // Four corners for each of the 20 sprites: none was dropped and no batch was flushed early.
  EXPECT_EQ(4 * sprites, ctx->getBatcher()->vertexCount());
  gltest::resetCallCounts();
  ctx->getBatcher()->flush();
  EXPECT_EQ(1, gltest::callCount("glDrawElements"));
  EXPECT_EQ(6 * sprites, ctx->m_statistics.vertices);
  EXPECT_EQ(6 * sprites - 2, ctx->m_statistics.triangles);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  std::vector<unsigned char> batched(W * H * 4);
  // Must be read before the second clear below wipes the batched picture.
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, batched.data());

  // The same corners, computed as the image computes them, as a blended list.
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32).addTextureCoordinate(gr::VertexFormat::V2_32);
  lang::Ptr<gr::Primitive> list =
      ctx->createPrimitive(gr::Primitive::PRIM_TRI, format, 6 * sprites, 0, gr::Context::USAGE_DYNAMIC);
  // Factors from pixels to clip space, where the screen is 2 units wide and high. The corners must
  // round as the batcher's do, since the comparison allows no difference.
  const float kx = 2.f * 1.f / float(W), ky = 2.f * 1.f / float(H);
  // Corners 0 and 1 are the top left and right, 2 and 3 the bottom ones. The two triangles share
  // the diagonal from 1 to 2.
  static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < sprites; ++i) {
    float x, y, size;
    place(i, &x, &y, &size);
    const float lx[4] = {0.f, size, 0.f, size}, ly[4] = {0.f, 0.f, size, size};
    for (int k = 0; k < 6; ++k) {
      const int c = ORDER[k];
      const float sx = x + lx[c] + 0.f, sy = y + ly[c] + 0.f;
      // Screen y grows downwards and clip y upwards, hence the flip: sy = 0 gives 1 and sy = H
      // gives -1.
      const math::float3 pos(sx * kx - 1.f, 1.f - sy * ky, 0.001f);
      // The low bit of the corner number means right and the high bit bottom: corner 2 gets (0,
      // 1).
      const math::float2 uv(float(c & 1), float(c >> 1));
      list->setVertexData(gr::VertexFormat::DT_POSITION, i * 6 + k, &pos, gr::VertexFormat::V3_32, 1);
      list->setVertexData(gr::VertexFormat::DT_TEX0, i * 6 + k, &uv, gr::VertexFormat::V2_32, 1);
    }
  }
  ctx->clear(0xFF402010u, true, true, false);
  // The list doesn't pass through the batcher, so clip rectangle, projection and matrices are set
  // here by hand.
  ctx->setClipRect(ctx->getRenderState2D().m_clipRect);
  ctx->setOrthographicProjection();
  gr::Shader* shader = ctx->getSpriteAlphaShader();
  // With factor 1 and texel alpha 255, blending gives source × 1 + background × 0, which is why
  // the two pictures can be equal.
  shader->setFloat("ALPHA_FACTOR", 1.f);
  shader->setTexture("BASEMAP", image->getTexture());
  list->setShader(shader);
  const math::float4x4 identity(1.f);
  shader->setMatrix(gr::Shader::WORLDTM, identity);
  shader->setMatrix(gr::Shader::VIEWTM, identity);
  renderPasses(shader, list);
  std::vector<unsigned char> unbatched(W * H * 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, unbatched.data());
  int differing = 0;
  for (size_t i = 0; i < batched.size(); i += 4)
    differing += std::memcmp(&batched[i], &unbatched[i], 4) != 0;
  EXPECT_EQ(0, differing);
}

// The straight-alpha sprite template with a second texture draws as the
// programmable back end's masked effect: the first texture's own colour with
// the product of its alpha, the mask's alpha and the alpha factor, the mask's
// colour playing no part. Seen over black (colour × alpha) and over white
// (colour × alpha + 1 − alpha).
TEST_F(GL1Test, StraightAlphaTemplateMasksTheAlphaAndKeepsTheColour) {
  // The bytes of the image colour 0xCC8040C0 below: CC is 204, and 80, 40, C0 are 128, 64, 192.
  // The mask's alpha BF is 191.
  const int colour[3] = {128, 64, 192};
  const int imageAlpha = 204, maskAlpha = 191;
  const float alphaFactor = 0.75f;
  lang::Ptr<gr::Image> image = solidImage(ctx, 4, 4, 0xCC8040C0u);
  // The mask's colour differs from the image's in all three channels, so any trace of it in the
  // result would show.
  lang::Ptr<gr::Image> mask = solidImage(ctx, 4, 4, 0xBF28C85Au);

  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  lang::Ptr<gr::Primitive> quad = ctx->createPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0, gr::Context::USAGE_DYNAMIC);
  {
    const math::float4 corners[6] = {{-1.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 0.f, 1.f},  {-1.f, -1.f, 0.f, 1.f},
                                     {-1.f, -1.f, 0.f, 1.f}, {1.f, 1.f, 0.f, 1.f}, {1.f, -1.f, 0.f, 1.f}};
    const math::float4 uv[6] = {{0.f, 0.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f},
                                {0.f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 0.f}};
    // Held to the end of the inner block, so the vertices are unlocked before the quad is drawn.
    gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
    quad->setVertexPositions(0, corners, 6);
    quad->setVertexTextureCoordinates(0, 0, uv, 6);
    quad->setVertexTextureCoordinates(1, 0, uv, 6);
  }
  lang::Ptr<gr::Shader> shader = ctx->createShader("sprite-straightalpha", 0);
  shader->setTexture("BASEMAP", image->getTexture());
  shader->setTexture("BASEMAP1", mask->getTexture());
  shader->setFloat("ALPHA_FACTOR", alphaFactor);
  quad->setShader(shader);

  // 0.8 × 0.749 × 0.75, about 0.449. Red 128 should then give about 58 over black and 198 over
  // white.
  const float alpha = float(imageAlpha) / 255.f * float(maskAlpha) / 255.f * alphaFactor;
  // Black alone shows just the product of colour and alpha; white adds 255 × (1 − alpha), so
  // together they pin down both.
  for (const int background : {0, 255}) {
    ctx->clear(0xFF000000u | uint32_t(background) * 0x010101u, true, true, false);
    ctx->setOrthographicProjection();
    // Copies the context's projection, so it has to follow setOrthographicProjection.
    shader->setMatrix(gr::Shader::PROJTM, ctx->projectionTransform());
    const math::float4x4 identity(1.f);
    shader->setMatrix(gr::Shader::WORLDTM, identity);
    shader->setMatrix(gr::Shader::VIEWTM, identity);
    renderPasses(shader, quad);

    unsigned char px[4];
    readPixel(W / 2, H / 2, px);
    for (int c = 0; c < 3; ++c) {
      const float expected = float(colour[c]) * alpha + float(background) * (1.f - alpha);
      // The tolerance of 2 leaves room for rounding to bytes on the way.
      EXPECT_NEAR(float(px[c]), expected, 2.f) << "channel " << c << " over " << background;
    }
  }
}

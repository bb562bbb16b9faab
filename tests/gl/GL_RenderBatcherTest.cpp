// The 2D path: lines, fills, circles and sprites through the render batcher.
#include <gr/gl/GL_RenderBatcher.h>
#include <gr/gl/GL_Shader.h>
#include <gr/GraphicsException.h>

#include <cmath>

#include "GL_2DTestSupport.h"

namespace {

using gltest::rgba;
using gr::GL_RenderBatcher;

class GL_RenderBatcherTest : public gltest::GL2DTest {
protected:
  void SetUp() override { open2D(64, 32); }
};

TEST_F(GL_RenderBatcherTest, TwoSpritesOfOneImageAreOneBatchAndOneDrawCall) {
  lang::Ptr<gr::Image> image = solidImage(16, 16, 0xFFFF0000);
  image->draw(ctx, 2, 3, 0, 0, 16, 16, 16, 16);
  // Another place, rotation and scale: still the same batch.
  state().m_angle = 0.5f;
  state().m_axisX = math::float2(std::cos(0.5f), std::sin(0.5f));
  state().m_axisY = math::float2(-std::sin(0.5f), std::cos(0.5f));
  state().m_translation = math::float2(10, 4);
  state().m_scale = math::float2(0.5f, 2.f);
  image->draw(ctx, 20, 8, 0, 0, 8, 8, 8, 8);
  // Four corners a quad, drawn as two triangles through indices.
  EXPECT_EQ(8, batcher().positions().size());
  EXPECT_EQ(8, batcher().texCoords().size());
  EXPECT_EQ(0, batcher().colors().size());
  EXPECT_EQ(2, ctx->m_statistics.sprites);
  EXPECT_EQ(0, ctx->m_statistics.spriteBatches);
  EXPECT_EQ(image.ptr(), batcher().getImage());
  // Every texel opaque: drawn unblended.
  EXPECT_EQ(ctx->getSpriteShader(), batcher().getShader());

  ctx->present();
  EXPECT_EQ(1, gltest::presentCount());
  EXPECT_EQ(1, ctx->m_statistics.spriteBatches);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  // The counters see the two triangles of each quad: six vertices a quad, a list of 12 less 2 triangles.
  EXPECT_EQ(12, ctx->m_statistics.vertices);
  EXPECT_EQ(10, ctx->m_statistics.triangles);
  EXPECT_EQ(1, gltest::callCount("glDrawElements"));
  EXPECT_EQ(0, gltest::callCount("glDrawArrays"));
  EXPECT_EQ(0, batcher().positions().size());
  EXPECT_EQ(nullptr, batcher().getImage());
}

// 16-bit indices address at most 65536 vertices: a bigger batch is drawn in parts,
// and the counters still see one draw of its whole triangle list.
TEST_F(GL_RenderBatcherTest, BatchesBeyondTheIndexRangeAreDrawnInParts) {
  lang::Ptr<gr::Image> red = solidImage(4, 4, 0xFFFF0000);
  lang::Ptr<gr::Image> green = solidImage(4, 4, 0xFF00FF00);
  ctx->clear(0xFF000000, true, false, false);
  const int sprites = 25000;
  for (int i = 0; i < sprites; ++i) {
    // the last sprite of each colour covers the corner pixel last
    const bool last = i == sprites - 1;
    red->draw(ctx, last ? 60.f : float(i % 56), last ? 0.f : float(i % 24 + 8), 0, 0, 4, 4, 4, 4);
  }
  EXPECT_EQ(4 * sprites, batcher().positions().size());
  batcher().flush();
  EXPECT_EQ(1, ctx->m_statistics.spriteBatches);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  EXPECT_EQ(6 * sprites, ctx->m_statistics.vertices);
  EXPECT_EQ(6 * sprites - 2, ctx->m_statistics.triangles);
  EXPECT_EQ(3, gltest::callCount("glDrawElements"));
  green->draw(ctx, 0, 0, 0, 0, 4, 4, 4, 4);
  batcher().flush();
  const std::vector<uint32_t> f = frame(64, 32);
  EXPECT_EQ(rgba(255, 0, 0), f[1 * 64 + 62]);  // a sprite of the last part
  EXPECT_EQ(rgba(255, 0, 0), f[9 * 64 + 1]);   // a sprite of the first part
  EXPECT_EQ(rgba(0, 255, 0), f[1 * 64 + 1]);
}

TEST_F(GL_RenderBatcherTest, AlphaAndClipSplitTheBatchTranslationDoesNot) {
  lang::Ptr<gr::Image> image = solidImage(8, 8, 0xFF00FF00);
  image->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  state().m_translation = math::float2(5, 5);
  image->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(0, ctx->m_statistics.spriteBatches);
  state().m_alpha = 0.5f;
  image->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(1, ctx->m_statistics.spriteBatches);
  EXPECT_EQ(4, batcher().positions().size());
  state().m_clipRect = gr::Rect(0, 0, 10, 10);
  image->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(2, ctx->m_statistics.spriteBatches);
  // A second image splits too.
  lang::Ptr<gr::Image> other = solidImage(8, 8, 0xFF0000FF);
  other->draw(ctx, 0, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(3, ctx->m_statistics.spriteBatches);
  EXPECT_EQ(5, ctx->m_statistics.sprites);
}

TEST_F(GL_RenderBatcherTest, LinesBatchByWidthAndTypeChangesFlush) {
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  ctx->drawLine2D(0xFFFFFFFF, 0, 1, 10, 1, 1);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  ctx->drawLine2D(0xFFFFFFFF, 0, 5, 10, 5, 1);
  EXPECT_EQ(4, batcher().positions().size());
  ctx->drawLine2D(0xFFFFFFFF, 0, 9, 10, 9, 2);
  EXPECT_EQ(2, ctx->m_statistics.drawCalls);
  EXPECT_EQ(2, batcher().positions().size());
  EXPECT_EQ(2, batcher().lineWidth());
  ctx->present();
  EXPECT_EQ(3, ctx->m_statistics.drawCalls);
  EXPECT_EQ(2.f, gr::GL_State::sm_current.m_lineWidth);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(2.f, width);
  // Sprite batches only are counted as such.
  EXPECT_EQ(0, ctx->m_statistics.spriteBatches);
}

TEST_F(GL_RenderBatcherTest, OpaqueFillThenTranslucentFillIsOneBatchWithTheFirstShader) {
  ctx->fillRect2D(0xFFFF0000, 0, 0, 8, 8);
  ctx->fillRect2D(0x80FF0000, 8, 0, 8, 8);
  EXPECT_EQ(8, batcher().positions().size());
  EXPECT_EQ(ctx->getPlainShader(), batcher().getShader());
  ctx->present();
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);

  ctx->fillRect2D(0x80FF0000, 8, 0, 8, 8);
  EXPECT_EQ(ctx->getPlainAlphaShader(), batcher().getShader());
  batcher().reset();
  state().m_alpha = 0.99f;
  ctx->fillRect2D(0xFFFF0000, 8, 0, 8, 8);
  EXPECT_EQ(ctx->getPlainAlphaShader(), batcher().getShader());
  // Colours are 0..255 per channel.
  EXPECT_EQ(255.f, batcher().colors()[0].x);
  EXPECT_EQ(255.f, batcher().colors()[0].w);
}

TEST_F(GL_RenderBatcherTest, LineWidthsFollowTheScaleAcrossTheLine) {
  ctx->drawLine2D(0xFFFFFFFF, 5, 5, 5, 5, 3);
  EXPECT_EQ(0, batcher().positions().size());
  state().m_scale = math::float2(2.f, 0.5f);
  struct Case {
    int x1, y1, width, expected;
  };
  const Case cases[] = {
      {15, 5, 3, 1},  // horizontal: 3 * 0.5
      {5, 15, 3, 6},  // vertical: 3 * 2
      {15, 5, 1, 1},  // 0.5 truncates to 0, raised to 1
      {5, 15, 0, 1},  // width 0 drawn one pixel wide
      {5, 15, -4, 1},
      {5, 15, 2000000000, 2147483520},  // beyond int after scaling: kept within it
  };
  for (const Case& c : cases) {
    batcher().reset();
    ctx->drawLine2D(0xFFFFFFFF, 5, 5, c.x1, c.y1, c.width);
    EXPECT_EQ(c.expected, batcher().lineWidth()) << c.x1 << "," << c.y1 << " width " << c.width;
  }
}

TEST_F(GL_RenderBatcherTest, LineEndsFollowTheTransform) {
  state().m_translation = math::float2(4, 2);
  state().m_scale = math::float2(2, 2);
  ctx->drawLine2D(0xFF00FF00, 8, 4, 16, 4, 1);
  ASSERT_EQ(2, batcher().positions().size());
  const math::float3 a = batcher().positions()[0];
  const math::float3 b = batcher().positions()[1];
  EXPECT_FLOAT_EQ((8 + 4) * 2 * 2.f / 64 - 1, a.x);
  EXPECT_FLOAT_EQ(1 - (4 + 2) * 2 * 2.f / 32, a.y);
  EXPECT_FLOAT_EQ((16 + 4) * 2 * 2.f / 64 - 1, b.x);
  EXPECT_FLOAT_EQ(0.001f, a.z);
}

TEST_F(GL_RenderBatcherTest, CircleOutlinesNeverUseWidthZero) {
  ctx->drawCircle2D(0xFFFFFFFF, 32, 16, 10, 0);
  EXPECT_EQ(64, batcher().positions().size());
  EXPECT_EQ(1, batcher().lineWidth());
  ctx->present();
  EXPECT_EQ(1.f, gr::GL_State::sm_current.m_lineWidth);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  ctx->drawCircle2D(0xFFFFFFFF, 32, 16, 10, 3);
  EXPECT_EQ(3, batcher().lineWidth());
  // The first segment starts at angle 0: the point right of the centre.
  EXPECT_FLOAT_EQ((32 + 10) * 2.f / 64 - 1, batcher().positions()[0].x);
  // The circle does not turn with the state, only its centre moves.
  batcher().reset();
  ctx->drawCircle2D(0xFFFFFFFF, 32, 16, 10, 1);
  EXPECT_FLOAT_EQ(0.f, batcher().positions()[0].y);
}

TEST_F(GL_RenderBatcherTest, FilledCirclesAreFansOfSixteenQuads) {
  ctx->fillCircle2D(0xFFFFFFFF, 32, 16, 0);
  EXPECT_EQ(64, batcher().positions().size());
  for (int i = 0; i < 64; ++i) {
    EXPECT_FLOAT_EQ(0.f, batcher().positions()[i].x);
    EXPECT_FLOAT_EQ(0.f, batcher().positions()[i].y);
  }
  batcher().reset();
  ctx->fillCircle2D(0xFFFFFFFF, 32, 16, 8);
  // Quad vertices rim(a), centre, rim(a + step/2), rim(a + step); the next quad starts where this one ends.
  const auto& p = batcher().positions();
  EXPECT_FLOAT_EQ(8 * 2.f / 64, p[0].x);
  EXPECT_FLOAT_EQ(0.f, p[1].x);
  EXPECT_FLOAT_EQ(0.f, p[5].x);
  EXPECT_FLOAT_EQ(p[3].x, p[4].x);
  EXPECT_FLOAT_EQ(p[3].y, p[4].y);
  EXPECT_NE(p[2].y, p[3].y);
  // Off screen altogether: nothing.
  batcher().reset();
  ctx->fillCircle2D(0xFFFFFFFF, -40, 16, 8);
  EXPECT_EQ(0, batcher().positions().size());
}

TEST_F(GL_RenderBatcherTest, ItemsOffScreenAreDroppedWithoutFlushing) {
  lang::Ptr<gr::Image> image = solidImage(8, 8, 0xFFFFFFFF);
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  const gr::Shader* shader = batcher().getShader();
  image->draw(ctx, -20, 0, 0, 0, 8, 8, 8, 8);
  image->draw(ctx, 64, 0, 0, 0, 8, 8, 8, 8);
  image->draw(ctx, 0, 33, 0, 0, 8, 8, 8, 8);
  image->draw(ctx, 0, -8, 0, 0, 8, 8, 8, 8);
  ctx->drawLine2D(0xFFFFFFFF, -10, 0, -5, 40, 1);
  ctx->fillRect2D(0xFFFFFFFF, 70, 0, 4, 4);
  EXPECT_EQ(0, ctx->m_statistics.sprites);
  EXPECT_EQ(4, batcher().positions().size());
  EXPECT_EQ(shader, batcher().getShader());
  EXPECT_EQ(0, ctx->m_statistics.drawCalls);
  // An item whose far edge lies on the left or bottom border is still drawn; on the right or top border it is not.
  image->draw(ctx, 0, 32, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(1, ctx->m_statistics.sprites);
  image->draw(ctx, -8, 0, 0, 0, 8, 8, 8, 8);
  EXPECT_EQ(2, ctx->m_statistics.sprites);
}

// A shader whose passes fail, to see the batcher survive a failed flush.
class FailingShader : public gr::Shader {
public:
  int ends = 0;
  gr::Shader* clone() const override { return nullptr; }
  void setTechnique(const char*) override {}
  bool hasTechnique(const char*) override { return false; }
  void setTexture(ParamType, gr::BaseTexture*) override {}
  void setTexture(const char*, gr::BaseTexture*) override {}
  void setMatrix(ParamType, const math::float4x4&) override {}
  void setMatrix(const char*, const math::float4x4&) override {}
  void setMatrixArray(ParamType, math::float4x4**, int) override {}
  void setVector(ParamType, const math::float4&) override {}
  void setVector(const char*, const math::float4&) override {}
  void setFloat(ParamType, float) override {}
  void setFloat(const char*, float) override {}
  gr::BaseTexture* getTexture(const char*) override { return nullptr; }
  math::float4x4 getMatrix(const char*) override { return math::float4x4(0.f); }
  math::float4 getVector(const char*) override { return math::float4(); }
  float getFloat(const char*) override { return 0; }
  // One pass whose begin does not make a program current: the primitive refuses to draw.
  int begin() override { return 1; }
  void beginPass(int) override {}
  void endPass() override { ++ends; }
  void end() override { ++ends; }
  void setName(const lang::String&) override {}
  void setSort(SortType) override {}
  int priority() const override { return 0; }
  SortType sort() const override { return SORT_NONE; }
  bool enabled() const override { return true; }
  const lang::String& name() const override { return m_name; }

private:
  lang::String m_name;
};

TEST_F(GL_RenderBatcherTest, AFailedFlushLeavesTheBatcherUsable) {
  lang::Ptr<FailingShader> failing = new FailingShader;
  const math::float3 pos[4] = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
  const math::float4 col[4] = {};
  batcher().render(GL_RenderBatcher::TYPE_FILL, failing, pos, nullptr, col, nullptr, 1);
  EXPECT_THROW(batcher().flush(), gr::GraphicsException);
  // The pass and the shader were ended, the batch is gone and flushing works again.
  EXPECT_EQ(2, failing->ends);
  EXPECT_TRUE(batcher().flushingEnabled());
  EXPECT_EQ(0, batcher().positions().size());
  EXPECT_EQ(nullptr, batcher().getShader());
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  ctx->present();
  EXPECT_EQ(1, gltest::callCount("glDrawElements"));
}

TEST_F(GL_RenderBatcherTest, FlushPointsAndBlockedFlushing) {
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  ctx->clear(0xFF000000, true, false, false);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  ctx->setViewport(gr::Rect(0, 0, 64, 32));
  EXPECT_EQ(2, ctx->m_statistics.drawCalls);
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  ctx->flipWindingOrder();
  EXPECT_EQ(3, ctx->m_statistics.drawCalls);
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  // Another shader beginning draws what is pending first.
  ctx->getSpriteShader()->begin();
  ctx->getSpriteShader()->end();
  EXPECT_EQ(4, ctx->m_statistics.drawCalls);
  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  lang::Ptr<gr::Image> captured = ctx->capture(static_cast<gr::Image*>(nullptr));
  EXPECT_EQ(5, ctx->m_statistics.drawCalls);

  ctx->fillRect2D(0xFFFFFFFF, 0, 0, 4, 4);
  batcher().enableFlushing(false);
  ctx->present();
  EXPECT_EQ(5, ctx->m_statistics.drawCalls);
  EXPECT_EQ(4, batcher().positions().size());
  batcher().enableFlushing(true);
  ctx->present();
  EXPECT_EQ(6, ctx->m_statistics.drawCalls);
  EXPECT_EQ(2, gltest::presentCount());
  // After a 2D flush the projection is the orthographic one.
  EXPECT_EQ(1.f, ctx->projectionTransform()(0, 0));
}

TEST_F(GL_RenderBatcherTest, FillsAndLinesReachThePixels) {
  ctx->clear(0xFF000000, true, false, false);
  ctx->fillRect2D(0xFFFF0000, 2, 2, 10, 10);
  ctx->fillRect2D(0x80FF0000, 30, 2, 10, 10);  // drawn opaque: same batch as the opaque one
  ctx->present();
  ctx->fillRect2D(0x8000FF00, 30, 20, 10, 10);  // translucent alone: blended over black
  ctx->drawLine2D(0xFF0000FF, 50, 0, 50, 32, 1);
  ctx->present();
  // present swapped the buffers: draw the frame again without presenting and read it.
  ctx->clear(0xFF000000, true, false, false);
  ctx->fillRect2D(0xFFFF0000, 2, 2, 10, 10);
  ctx->fillRect2D(0x80FF0000, 30, 2, 10, 10);
  batcher().flush();
  ctx->fillRect2D(0x8000FF00, 30, 20, 10, 10);
  ctx->drawLine2D(0xFF0000FF, 50, 0, 50, 32, 1);
  batcher().flush();
  const std::vector<uint32_t> f = frame(64, 32);
  EXPECT_EQ(rgba(255, 0, 0), f[5 * 64 + 5]);
  EXPECT_EQ(rgba(255, 0, 0, 128), f[5 * 64 + 35]);
  const uint32_t blended = f[25 * 64 + 35];
  EXPECT_NEAR(128, int(blended >> 8 & 255), 2);
  EXPECT_EQ(0u, blended & 255);
  // A one-pixel line on a pixel border lands on one of its two neighbours.
  EXPECT_TRUE(f[16 * 64 + 49] == rgba(0, 0, 255) || f[16 * 64 + 50] == rgba(0, 0, 255));
  EXPECT_EQ(rgba(0, 0, 0), f[16 * 64 + 52]);
}

// The logical rectangle r in device pixels (top-down rows) for an orientation, W and H the logical size.
gr::Rect toDevice(const gr::Rect& r, int o, int W, int H) {
  switch (o) {
    case 1: return gr::Rect(H - r.m_y1, r.m_x0, H - r.m_y0, r.m_x1);
    case 2: return gr::Rect(W - r.m_x1, H - r.m_y1, W - r.m_x0, H - r.m_y0);
    case 3: return gr::Rect(r.m_y0, W - r.m_x1, r.m_y1, W - r.m_x0);
    default: return r;
  }
}

class GL_RenderBatcherOrientationTest : public gltest::GL2DTest,
                                        public ::testing::WithParamInterface<int> {};

TEST_P(GL_RenderBatcherOrientationTest, ClippedFillsLandWhereTheOrientationMapsThem) {
  const int o = GetParam();
  // The window size of the other tests: the window is not reopened.
  const int devW = 64, devH = 32;
  open2D(devW, devH, gr::Context::OrientationType(o));
  const int W = ctx->width(), H = ctx->height();
  ctx->clear(0xFF000000, true, false, false);
  state().m_clipRect = gr::Rect(10, 0, W, H);
  ctx->fillRect2D(0xFFFF0000, 4, 6, 14, 8);
  batcher().flush();
  const gr::Rect d = toDevice(gr::Rect(10, 6, 18, 14), o, W, H);
  const std::vector<uint32_t> f = frame(devW, devH);
  int wrong = 0;
  for (int y = 0; y < devH; ++y)
    for (int x = 0; x < devW; ++x) {
      const bool inside = x >= d.m_x0 && x < d.m_x1 && y >= d.m_y0 && y < d.m_y1;
      if (f[size_t(y) * devW + x] != (inside ? rgba(255, 0, 0) : rgba(0, 0, 0)))
        ++wrong;
    }
  EXPECT_EQ(0, wrong) << "orientation " << o << ", expected red at (" << d.m_x0 << "," << d.m_y0 << ")-(" << d.m_x1
                      << "," << d.m_y1 << ")";
}

INSTANTIATE_TEST_SUITE_P(Orientations, GL_RenderBatcherOrientationTest, ::testing::Values(0, 1, 2, 3));

}  // namespace

/*
 * Checks the OpenGL 2 device behind gr::Context by comparing up to three views of one state: what
 * the context's getters say, what the GL_State shadow remembers having sent, and what OpenGL
 * itself answers or has drawn. Apart from the GLSL version rule and the colour conversion, which
 * call static functions, each test first calls open() to make ctx. The call counters in gltest
 * show whether a call reached OpenGL or was held back by the shadow; they accumulate, so a test
 * either counts from open() or resets them just before the step it measures.
 */
#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Primitive.h>
#include <gr/gl/GL_Texture.h>
#include <lang/Debug.h>

#include <cmath>

#include "GLTestSupport.h"

using gr::Context;
using gr::GL_Context;
using gr::GL_State;
using gr::Rect;

// The lowest accepted version is 1.20, and text after the number is ignored. "120" passes as a
// number far above it, while "-1.5" counts as too low. An empty or null string is accepted, so a
// driver that reports no version is not turned away.
TEST(GLContextVersion, GLSLVersionRule) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"1.20", true},  {"1.20 Vendor", true}, {"2.0", true},  {"4.50", true}, {"120", true},
      {"1.30", true},  {"4.10", true},        {"", true},     {nullptr, true},
      {"1.19", false}, {"1.10", false},       {"0.9", false}, {"-1.5", false}, {"1.0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.ok, GL_Context::isGLSLVersionSupported(c.text)) << (c.text ? c.text : "(null)");
}

class GLContext : public gltest::GLContextTest {};

// OpenGL's own default front face is GL_CCW, so reading GL_CW back proves that creation really
// sent it and did not only record it. The viewport starts as a huge rectangle that matches no real
// size until one is set.
TEST_F(GLContext, CreationLeavesAKnownState) {
  open(64, 32);
  EXPECT_EQ(Context::PLATFORM_GL2, ctx->platform());
  EXPECT_STREQ("gl2", ctx->platformString());
  EXPECT_TRUE(ctx->ready());
  EXPECT_EQ(gr::SurfaceFormat::R5G6B5, ctx->surfaceFormat().type());
  EXPECT_EQ(Rect(-32000, -32000, 32000, 32000), ctx->viewport());
  EXPECT_EQ(unsigned(GL_CW), ctx->frontFace());
  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(GL_CW, face);
  EXPECT_EQ(math::float4x4(1.f), ctx->projectionTransform());
  EXPECT_EQ(math::float2(1.f, 0.f), ctx->getFovScaleBias());
  EXPECT_EQ(0.f, ctx->time());
  EXPECT_FALSE(ctx->customModelTransformEnabled());

  // Through the wrapper, the exported factory gives the same kind of device.
  lang::Ptr<Context> other = gr::GL_createContext(64, 32, Context::ORIENTATION_0, &gltest::swapBuffers);
  EXPECT_EQ(Context::PLATFORM_GL2, other->platform());
}

TEST_F(GLContext, CreationLogsTheDriverStrings) {
  static std::string s_log;
  s_log.clear();
  // The sink is a plain function pointer, so the lambda cannot capture a local; that is why the
  // log is static, and why it is cleared first in case the test runs more than once in a process.
  // The sink is removed again before the checks.
  lang::Debug::setSink([](const char* text, void*) { s_log += text; }, nullptr);
  open(64, 32);
  lang::Debug::setSink(nullptr, nullptr);
  EXPECT_EQ(0u, s_log.find("Vendor: ")) << s_log;
  EXPECT_NE(std::string::npos, s_log.find("\nRenderer: ")) << s_log;
  EXPECT_NE(std::string::npos, s_log.find("\nVersion: ")) << s_log;
}

// At 90 degrees a 64x32 device is 32 wide and 64 high to the caller. A change of orientation also
// sets the viewport to the whole logical area.
TEST_F(GLContext, SizesExchangeForSidewaysOrientations) {
  open(64, 32, Context::ORIENTATION_90);
  EXPECT_EQ(32, ctx->width());
  EXPECT_EQ(64, ctx->height());
  ctx->setOrientation(Context::ORIENTATION_180);
  EXPECT_EQ(64, ctx->width());
  EXPECT_EQ(32, ctx->height());
  EXPECT_EQ(Rect(0, 0, 64, 32), ctx->viewport());
}

// One orientation with the boxes OpenGL should then report, each as x, y, width, height in device
// pixels with y counted from the bottom.
struct OrientedCase {
  Context::OrientationType orientation;
  GLint viewport[4];
  GLint scissor[4];
};

TEST_F(GLContext, ViewportAndScissorInEveryOrientation) {
  // A 480 by 320 device; the logical rectangles (0, 0, W, H) and (0, 0, 100, 50).
  const OrientedCase cases[] = {
      {Context::ORIENTATION_0, {0, 0, 480, 320}, {0, 270, 100, 50}},
      {Context::ORIENTATION_90, {0, 0, 480, 320}, {430, 220, 50, 100}},
      {Context::ORIENTATION_180, {0, 0, 480, 320}, {380, 0, 100, 50}},
      {Context::ORIENTATION_270, {0, 0, 480, 320}, {0, 0, 50, 100}},
  };
  open(480, 320);
  for (const OrientedCase& c : cases) {
    SCOPED_TRACE(c.orientation);
    ctx->setOrientation(c.orientation);
    // setOrientation may already have set this same viewport, and the shadow would then swallow
    // the call counted below. Forgetting the shadow first, and zeroing the counters after it,
    // makes exactly one call of each kind the right answer.
    GL_State::reset();
    gltest::resetCallCounts();
    ctx->setViewport(Rect(0, 0, ctx->width(), ctx->height()));
    ctx->setClipRect(Rect(0, 0, 100, 50));
    EXPECT_EQ(1, gltest::callCount("glViewport"));
    EXPECT_EQ(1, gltest::callCount("glScissor"));
    GLint v[4], s[4];
    glGetIntegerv(GL_VIEWPORT, v);
    glGetIntegerv(GL_SCISSOR_BOX, s);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c.viewport[i], v[i]) << i;
      EXPECT_EQ(c.scissor[i], s[i]) << i;
    }
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The same rectangles again reach OpenGL no more.
    gltest::resetCallCounts();
    ctx->setViewport(Rect(0, 0, ctx->width(), ctx->height()));
    ctx->setClipRect(Rect(0, 0, 100, 50));
    EXPECT_EQ(0, gltest::totalCallCount()) << gltest::callCountSummary();
  }
}

// The enable goes out together with each scissor box that reaches OpenGL: a repeated rectangle
// adds no call, a changed one adds one.
TEST_F(GLContext, ScissorTestIsSwitchedOnAfterEveryShadowReset) {
  open(64, 32);
  ctx->setClipRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(1, gltest::callCount("glEnable"));
  ctx->setClipRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(1, gltest::callCount("glEnable"));
  ctx->setClipRect(Rect(0, 0, 20, 10));
  EXPECT_EQ(2, gltest::callCount("glEnable"));
  // A new OpenGL context behind a reset shadow starts with the test off.
  glDisable(GL_SCISSOR_TEST);
  // The rectangle set next is the same as the last one, so only this reset lets it through to
  // switch the test on again.
  GL_State::reset();
  ctx->setClipRect(Rect(0, 0, 20, 10));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

// Right lies left of left (10 < 20) and bottom above top (2 < 5). The size stops at 0 instead of
// going negative, which glScissor would refuse with an error and so keep the old box. The shadow
// holds edges counted from below: y = 32 - 2 = 30, with right equal to left and bottom equal to
// top.
TEST_F(GLContext, InvertedClipGivesAnEmptyScissor) {
  open(64, 32);
  ctx->setClipRect(Rect(20, 5, 10, 2));
  GLint s[4];
  glGetIntegerv(GL_SCISSOR_BOX, s);
  EXPECT_EQ(20, s[0]);
  EXPECT_EQ(0, s[2]);
  EXPECT_EQ(0, s[3]);
  EXPECT_EQ(Rect(20, 30, 20, 30), GL_State::sm_current.m_scissor);
}

// An unchanged size returns before the viewport is touched, so the huge initial rectangle
// survives; only a real change replaces it with the full area.
TEST_F(GLContext, UnchangedSizeAndOrientationCostNothing) {
  open(64, 32);
  ctx->reset(64, 32);
  ctx->setOrientation(Context::ORIENTATION_0);
  EXPECT_EQ(0, gltest::totalCallCount()) << gltest::callCountSummary();
  EXPECT_EQ(Rect(-32000, -32000, 32000, 32000), ctx->viewport());
  ctx->reset(32, 16);
  EXPECT_EQ(Rect(0, 0, 32, 16), ctx->viewport());
  EXPECT_EQ(1, gltest::callCount("glViewport"));
}

TEST_F(GLContext, ProjectionTurnsWithTheOrientation) {
  open(64, 32);
  math::float4x4 p(1.f);
  p.m[0][3] = 0.5f;  // a translation, to see the order of the product
  // The rotation must stand on the left. At 90 degrees it turns the translation of 0.5 along x
  // into -0.5 along y; with the factors exchanged it would stay along x.
  for (int o = 0; o < 4; ++o) {
    ctx->setOrientation(Context::OrientationType(o));
    ctx->setProjection(p);
    EXPECT_EQ(Context::orientationRotation(Context::OrientationType(o)) * p, ctx->projectionTransform()) << o;
  }
  ctx->setOrientation(Context::ORIENTATION_90);
  ctx->setOrthographicProjection();
  const math::float4x4& r = ctx->projectionTransform();
  // -pi/2 about z: x goes to -y.
  EXPECT_NEAR(0.f, r.m[0][0], 1e-6f);
  EXPECT_NEAR(-1.f, r.m[1][0], 1e-6f);
  // The argument orders differ: the context takes the 2 second, the matrix takes it last.
  ctx->setPerspectiveProjection(1.f, 2.f, 1.f, 100.f);
  math::float4x4 persp;
  persp.setPerspectiveProjection(1.f, 1.f, 100.f, 2.f);
  EXPECT_EQ(Context::orientationRotation(Context::ORIENTATION_90) * persp, ctx->projectionTransform());
}

// The colour is packed as alpha, red, green, blue, so 0xFF00FF00 is opaque green. The second clear
// repeats glClear but not glClearColor, as the colour is already set.
TEST_F(GLContext, ClearUsesTheCacheAndLeavesDepthWritesOff) {
  open(64, 32);
  ctx->clear(0xFF00FF00u, true, false, false);
  ctx->clear(0xFF00FF00u, true, false, false);
  EXPECT_EQ(1, gltest::callCount("glClearColor"));
  EXPECT_EQ(2, gltest::callCount("glClear"));
  // Starts as the value that would fail, so a query that writes nothing cannot pass for success.
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(GL_FALSE, mask);
  EXPECT_FALSE(GL_State::sm_current.m_depthMask);
  std::vector<unsigned char> px = pixel(10, 10);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(255, px[1]);
  EXPECT_EQ(0, px[2]);
  EXPECT_EQ(0.f, GL_State::sm_current.m_red);
  EXPECT_EQ(1.f, GL_State::sm_current.m_green);
  EXPECT_EQ(1.f, GL_State::sm_current.m_alpha);

  // Depth alone: writes on for the clear, off after it.
  gltest::resetCallCounts();
  ctx->clear(0, false, true, false);
  // glClear obeys the depth write mask, so with writes left off the depth buffer would keep its
  // old contents; hence one call to open the mask and one to close it.
  EXPECT_EQ(2, gltest::callCount("glDepthMask"));
  EXPECT_EQ(1, gltest::callCount("glClear"));
  EXPECT_EQ(0, gltest::callCount("glClearColor"));

  // Nothing to clear: the scissor is set, nothing else.
  GL_State::sm_current.m_scissor = Rect();
  gltest::resetCallCounts();
  ctx->clear(0xFFFF0000u, false, false, false);
  EXPECT_EQ(0, gltest::callCount("glClear"));
  EXPECT_EQ(0, gltest::callCount("glDepthMask"));
  EXPECT_EQ(0, gltest::callCount("glClearColor"));
  // The shadow's scissor was emptied above so that it differs from the clip rectangle; otherwise
  // this call would be held back too.
  EXPECT_EQ(1, gltest::callCount("glScissor"));
}

TEST_F(GLContext, ClearStaysInsideTheClipRectangle) {
  open(64, 32);
  // Gives every pixel a known colour first, so that black at (40, 5) means the white clear stopped
  // at x = 32. The clear takes its limits from the 2D render state's clip rectangle.
  ctx->clear(0xFF000000u, true, true, true);
  ctx->getRenderState2D().m_clipRect = Rect(0, 0, 32, 32);
  ctx->clear(0xFFFFFFFFu, true, false, false);
  EXPECT_EQ(255, pixel(5, 5)[0]);
  EXPECT_EQ(0, pixel(40, 5)[0]);
}

TEST_F(GLContext, PresentCallsTheCallbackOnce) {
  open(64, 32);
  ctx->present();
  EXPECT_EQ(1, gltest::presentCount());
}

TEST_F(GLContext, ColorConversion) {
  float rgba[4];
  // The top bit makes this int negative, so the alpha check also catches a shift that carries the
  // sign along: 0x80 must give 128/255. The output order is red, green, blue, alpha.
  GL_Context::getColorF(int(0x80FF4000u), rgba);
  EXPECT_FLOAT_EQ(1.f, rgba[0]);
  EXPECT_FLOAT_EQ(64.f / 255.f, rgba[1]);
  EXPECT_FLOAT_EQ(0.f, rgba[2]);
  EXPECT_FLOAT_EQ(128.f / 255.f, rgba[3]);
}

TEST_F(GLContext, CaptureOfATwoColourFrame) {
  open(64, 32);
  // Top half red, bottom half blue (logical rows, y downwards).
  ctx->getRenderState2D().m_clipRect = Rect(0, 0, 64, 16);
  ctx->clear(0x80FF0000u, true, false, false);
  ctx->getRenderState2D().m_clipRect = Rect(0, 16, 64, 32);
  ctx->clear(0x400000FFu, true, false, false);

  lang::Ptr<gr::Image> image = ctx->capture(nullptr);
  ASSERT_TRUE(image);
  EXPECT_EQ(64, image->width());
  EXPECT_EQ(32, image->height());
  EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, image->format().type());

  gr::GL_Texture* t = static_cast<gr::GL_Texture*>(image->getTexture());
  std::vector<unsigned char> data(64 * 32 * 4);
  glBindTexture(GL_TEXTURE_2D, t->textureObject());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
  // The raw bind above went past the shadow; this puts back the texture that the shadow believes
  // is bound, or later binds could be wrongly skipped.
  glBindTexture(GL_TEXTURE_2D, GL_State::sm_current.m_bindedTexture[0]);
  // Row 3, column 7, four bytes a pixel: byte (3 * 64 + 7) * 4 = 796. Red here shows that the
  // captured image starts with the top row, although OpenGL counts frame buffer rows from the
  // bottom.
  const unsigned char* top = &data[(3 * 64 + 7) * 4];
  const unsigned char* bottom = &data[(28 * 64 + 7) * 4];
  EXPECT_EQ(255, top[0]);
  EXPECT_EQ(0, top[2]);
  EXPECT_EQ(255, top[3]);  // opaque whatever the frame buffer's alpha
  EXPECT_EQ(0, bottom[0]);
  EXPECT_EQ(255, bottom[2]);
  EXPECT_EQ(255, bottom[3]);

  // Into an existing image.
  lang::Ptr<gr::Image> again = ctx->capture(image);
  EXPECT_EQ(image.ptr(), again.ptr());
}

// Capacities round up to multiples of 32: 33 vertices give 64 and 65 give 96, while 0 indices stay
// 0. A request reuses an entry only if type and format match and both counts fit.
TEST_F(GLContext, DynamicPrimitivePoolGrowsInStepsOf32) {
  open(64, 32);
  gr::VertexFormat f;
  f.setDataFormat(gr::VertexFormat::DT_POSITION, gr::VertexFormat::V3_32);
  gr::Primitive* a = ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 33, 0);
  EXPECT_EQ(64, a->vertices());
  EXPECT_EQ(0, a->indices());
  EXPECT_EQ(gr::Primitive::PRIM_TRI, a->type());
  EXPECT_EQ(a, ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 60, 0));
  gr::Primitive* b = ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 65, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(96, b->vertices());
  // Another type, another format, or indices beyond the capacity: new entries.
  gr::Primitive* c = ctx->getDynamicPrimitive(gr::Primitive::PRIM_LINE, f, 2, 0);
  EXPECT_NE(a, c);
  gr::VertexFormat g = f;
  g.setDataFormat(gr::VertexFormat::DT_TEX0, gr::VertexFormat::V2_32);
  EXPECT_NE(a, ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, g, 4, 0));
  // The vertices would fit the first entry, but that one has no room for indices.
  gr::Primitive* d = ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 4, 1);
  EXPECT_EQ(32, d->indices());
  // The two triangle entries without indices, the line, the one with texture coordinates and the
  // indexed one.
  EXPECT_EQ(5, ctx->dynamicPrimitives());
  // The first fitting entry is handed out again.
  EXPECT_EQ(a, ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 1, 0));
  // Counts that cannot be rounded up are refused, not wrapped.
  EXPECT_THROW(ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 0x7FFFFFF0, 0), gr::GraphicsException);
  EXPECT_THROW(ctx->getDynamicPrimitive(gr::Primitive::PRIM_POINT, f, -1, 0), gr::GraphicsException);
}

TEST_F(GLContext, WindingOrderFlips) {
  open(64, 32);
  ctx->flipWindingOrder();
  EXPECT_EQ(unsigned(GL_CCW), ctx->frontFace());
  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(GL_CCW, face);
  ctx->flipWindingOrder();
  EXPECT_EQ(unsigned(GL_CW), ctx->frontFace());
}

TEST_F(GLContext, UnsupportedOperationsSayWhy) {
  open(64, 32);
  try {
    ctx->createCubeTexture("sky.dds");
    // Reached only when nothing was thrown; without it a call that quietly succeeded would pass.
    FAIL();
  } catch (const gr::GraphicsException& e) {
    EXPECT_STREQ("Cube textures not supported", e.getMessage().format().c_str());
  }
}

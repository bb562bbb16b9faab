/*
 * Drives the OpenGL 1.4 context through the engine's interface and checks the outcome in the
 * engine's getters, in GL's own state and pixels, and in the number of GL calls made. The counts
 * show that repeated values stop at the state cache, GL1_State::sm_current, which is static and so
 * not tied to one context object. A test that counts calls therefore brings the cache to a known
 * state first, then resets the counters, then acts. Results are also read back from GL, because
 * the cache could agree with itself while the driver holds something else.
 */
#include "GL1TestBase.h"

#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/gl1/GL1_Primitive.h>
#include <gr/gl1/GL1_Shader.h>
#include <gr/gl1/GL1_Texture.h>
#include <lang/Debug.h>
#include <math/float3x3.h>

#include <cstring>
#include <vector>

namespace {

// Log sink that appends each piece to the std::string passed as user. That string must outlive the
// time the sink is installed.
void captureLog(const char* text, void* user) { static_cast<std::string*>(user)->append(text); }

std::string messageOf(const lang::Exception& e) { return e.getMessage().format().c_str(); }

GLboolean isEnabled(GLenum cap) { return glIsEnabled(cap); }

}  // namespace

TEST_F(GL1Test, StartsWithItsOwnDefaults) {
  EXPECT_EQ(gr::Context::PLATFORM_GL1, ctx->platform());
  EXPECT_STREQ("gl1", ctx->platformString());
  EXPECT_STREQ("OpenGL 1.4", gr::Context::getDescription(ctx->platform()));
  EXPECT_EQ(gr::SurfaceFormat::R5G6B5, ctx->surfaceFormat().type());
  EXPECT_TRUE(ctx->ready());
  // GL itself starts with counter-clockwise front faces, so the context has to send this value.
  // Getter, driver and cache are all compared, since a cache that disagreed with GL would swallow
  // later changes.
  EXPECT_EQ(unsigned(GL_CW), ctx->frontFace());
  EXPECT_EQ(12, ctx->shaderTemplates());
  EXPECT_EQ(gr::Rect(-32000, -32000, 32000, 32000), ctx->viewport());

  GLint face = 0;
  glGetIntegerv(GL_FRONT_FACE, &face);
  EXPECT_EQ(GL_CW, face);
  EXPECT_EQ(unsigned(GL_CW), gr::GL1_State::sm_current.m_frontFace);
  EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(gr::GL1_State::sm_current.isEnabled(GL_DEPTH_TEST));

  {  // state defaults and key order
    // A fresh state object, separate from the live cache, so these are the values before any
    // context has changed them.
    gr::GL1_State s;
    // The size has to be checked before the isEnabled() call on an unknown capability below,
    // because that query adds an entry.
    EXPECT_EQ(40, s.m_caps.size());
    EXPECT_TRUE(s.isEnabled(GL_MULTISAMPLE));
    EXPECT_FALSE(s.isEnabled(GL_BLEND));
    EXPECT_FALSE(s.m_caps.containsKey(GL_POLYGON_SMOOTH));
    EXPECT_FALSE(s.isEnabled(GL_POLYGON_SMOOTH));  // inserted as false
    EXPECT_TRUE(s.m_caps.containsKey(GL_POLYGON_SMOOTH));
    EXPECT_EQ(gr::Rect(-10000, -10000, 10000, 10000), s.m_viewport);
    EXPECT_EQ(0u, s.m_depthFunc);
    EXPECT_EQ(unsigned(GL_CCW), s.m_frontFace);
    // 64 bytes are the 16 floats of one matrix.
    EXPECT_EQ(0, std::memcmp(s.m_matrices[9], gr::GL1_State::IDENTITY, 64));
    EXPECT_TRUE(s.m_depthMask);
    EXPECT_EQ(1.f, s.m_lineWidth);
  }

  {  // flip winding order goes through the cache
    // Flipped twice, which checks both directions and leaves the winding as the test found it.
    ctx->flipWindingOrder();
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(GL_CCW, face);
    ctx->flipWindingOrder();
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(GL_CW, face);
  }
}

TEST_F(GL1Test, ShaderByBaseNameIsACloneOfTheTemplate) {
  // Folder and suffix are dropped, so this path and the plain "sprite" below find the same
  // template, yet each call returns its own object.
  lang::Ptr<gr::Shader> a = ctx->createShader("data/shaders/GL2/sprite.fx", 0);
  lang::Ptr<gr::Shader> b = ctx->createShader("sprite", 7);
  EXPECT_EQ("sprite", std::string(a->name().c_str()));
  EXPECT_NE(a.ptr(), b.ptr());
  EXPECT_EQ(0x1C000, static_cast<gr::GL1_Shader*>(a.ptr())->flags());
  try {
    // The lookup is case-sensitive: Sprite does not match sprite. The message repeats the name as
    // it was passed in, folder and suffix included.
    ctx->createShader("fx/Sprite.fx", 0);
    FAIL();
  } catch (const gr::GraphicsException& e) {
    EXPECT_EQ("Shader template fx/Sprite.fx not found", messageOf(e));
  }

  {  // cube textures are refused
    try {
      ctx->createCubeTexture("sky.dds");
      FAIL();
    } catch (const gr::GraphicsException& e) {
      EXPECT_EQ("Cube textures not supported", messageOf(e));
    }
  }
}

TEST_F(GL1Test, TextureFormatsAreMadeCompatible) {
  struct Case {
    // Formats with red and blue in the other order are stored swapped, palette images are expanded
    // to full colour, and the last two are kept as they are.
    gr::SurfaceFormat::SurfaceFormatType asked, stored;
  } cases[] = {
      {gr::SurfaceFormat::R8G8B8, gr::SurfaceFormat::B8G8R8},
      {gr::SurfaceFormat::A8R8G8B8, gr::SurfaceFormat::A8B8G8R8},
      {gr::SurfaceFormat::P8, gr::SurfaceFormat::A8B8G8R8},
      {gr::SurfaceFormat::R5G6B5, gr::SurfaceFormat::R5G6B5},
      {gr::SurfaceFormat::L8, gr::SurfaceFormat::L8},
  };
  int bytes = 0;
  for (const Case& c : cases) {
    lang::Ptr<gr::Texture> t = ctx->createTexture(64, 32, 0, c.asked, nullptr, 0);
    EXPECT_EQ(c.stored, t->format().type()) << gr::SurfaceFormat(c.asked).toString();
    // The statistics count the stored format, not the one asked for: the 64 by 32 P8 texture takes
    // 8192 bytes at four bytes a pixel.
    bytes += gr::SurfaceFormat(c.stored).getMemoryUsage(64, 32);
  }
  EXPECT_EQ(5, ctx->m_statistics.textures);
  EXPECT_EQ(bytes, ctx->m_statistics.textureBytes);
  // Each texture is released at the end of its loop round, so none is alive, while the two totals
  // above only add up and do not fall on release.
  EXPECT_EQ(0, ctx->liveTextures());
}

TEST_F(GL1Test, IdenticalMatrixReachesTheDriverOnce) {
  math::float4x4 m(1.f);
  m.setTranslation(math::float3(1.f, 2.f, 3.f));
  // Done before the counters are reset. The first load must then find model-view already active in
  // the driver, or the glMatrixMode count below would not be zero.
  gr::GL1_State::sm_current.setMatrixMode(GL_MODELVIEW);
  gltest::resetCallCounts();
  gr::GL1_State::loadMatrixf(&m.m[0][0]);
  gr::GL1_State::loadMatrixf(&m.m[0][0]);
  EXPECT_EQ(1, gltest::callCount("glLoadMatrixf"));
  EXPECT_EQ(0, gltest::callCount("glMatrixMode"));

  // Engine matrices are row-major: GL gets the transpose, so the translation is in elements 12..14.
  GLfloat gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  EXPECT_EQ(1.f, gl[12]);
  EXPECT_EQ(2.f, gl[13]);
  EXPECT_EQ(3.f, gl[14]);

  // Proposing another mode alone makes no call; the next load switches it.
  gltest::resetCallCounts();
  gr::GL1_State::sm_current.setMatrixMode(GL_PROJECTION);
  EXPECT_EQ(0, gltest::totalCallCount());
  // The same matrix was already sent for model-view, but the cache keeps one matrix per mode, so
  // it must be sent again for projection.
  gr::GL1_State::loadMatrixf(&m.m[0][0]);
  EXPECT_EQ(1, gltest::callCount("glMatrixMode"));
  EXPECT_EQ(1, gltest::callCount("glLoadMatrixf"));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(GL_PROJECTION, mode);
}

TEST_F(GL1Test, ProjectionIsTurnedForTheOrientationOnScreenOnly) {
  math::float4x4 p(1.f);
  // One element off the diagonal makes the matrix differ from its transpose, so a missing or
  // doubled transposition shows up.
  p(0, 1) = 0.5f;
  ctx->setOrientation(gr::Context::ORIENTATION_180);
  ctx->setProjection(p);
  EXPECT_TRUE(gr::Context::orientationRotation(gr::Context::ORIENTATION_180) * p == ctx->projectionTransform());
  GLfloat gl[16];
  glGetFloatv(GL_PROJECTION_MATRIX, gl);
  const math::float4x4& stored = ctx->projectionTransform();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_FLOAT_EQ(stored(r, c), gl[c * 4 + r]);

  lang::Ptr<gr::Texture> target = ctx->createTexture(32, 32, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 8);
  ctx->setRenderTarget(target);
  // The projection is set again while a texture is the target and must now be stored unturned,
  // although the orientation is still 180.
  ctx->setProjection(p);
  EXPECT_TRUE(p == ctx->projectionTransform());
  // Goes back to the screen before the local texture pointer ends.
  ctx->setRenderTarget(nullptr);
}

TEST_F(GL1Test, ModelViewFoldsScaleAndBias) {
  math::float4x4 view(1.f);
  view.setTranslation(math::float3(0.f, 0.f, -5.f));
  // A rotation together with a translation gives the columns different values, so a scale or bias
  // applied to the wrong column is noticed.
  math::float4x4 world(math::float3x3(math::float3(0.f, 0.f, 1.f), 0.5f), math::float3(1.f, 2.f, 3.f));
  ctx->setViewMatrix(view);
  ctx->setWorldMatrix(world);
  // The view stands on the left because points are column vectors: the world matrix acts on them
  // first.
  const math::float4x4 mv = view * world;

  struct Case {
    math::float4 sb;
  } cases[] = {{math::float4(1.f, 0.f, 0.f, 0.f)}, {math::float4(2.f, 0.f, 0.f, 0.f)}, {math::float4(1.f, 1.f, 0.f, 0.f)},
               {math::float4(3.f, -1.f, 2.f, 0.5f)}};
  // x is a uniform scale and y, z, w are an offset, both applied to a point before the model-view
  // matrix. With (3, -1, 2, 0.5) a point p becomes 3p + (-1, 2, 0.5). So three columns are
  // multiplied by the scale, and the fourth is the matrix applied to the offset.
  for (const Case& c : cases) {
    ctx->applyModelViewMatrix(c.sb);
    math::float4x4 expected = mv;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 3; ++k)
        expected(r, k) = mv(r, k) * c.sb.x;
    expected.setColumn(3, mv.transform(math::float4(c.sb.y, c.sb.z, c.sb.w, 1.f)));
    GLfloat gl[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(expected(r, k), gl[k * 4 + r], 1e-5f) << "scale " << c.sb.x << " bias " << c.sb.y;
  }
  // (1, 1, 0, 0) adds the first column to the fourth.
  ctx->applyModelViewMatrix(math::float4(1.f, 1.f, 0.f, 0.f));
  GLfloat gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  // Element 12 is row 0 of the fourth column, since 3 * 4 + 0 = 12.
  EXPECT_NEAR(mv(0, 3) + mv(0, 0), gl[12], 1e-5f);
}

TEST_F(GL1Test, ClearLeavesDepthWritesOffAndCachesTheColour) {
  ctx->clear(0xFF336699u, true, true, false);
  EXPECT_FALSE(gr::GL1_State::sm_current.m_depthMask);
  // Starts as true so that only a real answer from GL can pass the check.
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(GL_FALSE, mask);

  gltest::resetCallCounts();
  // The first clear of this test already sent this colour, so neither call needs glClearColor, but
  // each must still clear.
  ctx->clear(0xFF336699u, true, false, false);
  ctx->clear(0xFF336699u, true, false, false);
  EXPECT_EQ(0, gltest::callCount("glClearColor"));
  EXPECT_EQ(2, gltest::callCount("glClear"));

  gltest::resetCallCounts();
  // With all three flags off the call must do nothing in GL, even though its colour is new.
  ctx->clear(0xFF000000u, false, false, false);
  EXPECT_EQ(0, gltest::callCount("glClear"));
  EXPECT_EQ(0, gltest::callCount("glDepthMask"));

  unsigned char px[4];
  // The black passed to the call without flags must not show here. The colour is packed as alpha,
  // red, green, blue, so 0x336699 reads back as 0x33, 0x66, 0x99.
  ctx->clear(0xFF336699u, true, false, false);
  readPixel(3, 3, px);
  EXPECT_EQ(0x33, px[0]);
  EXPECT_EQ(0x66, px[1]);
  EXPECT_EQ(0x99, px[2]);
}

TEST_F(GL1Test, ViewportAndScissorFollowTheOrientation) {
  ctx->reset(480, 320);
  ctx->setOrientation(gr::Context::ORIENTATION_180);
  ctx->setViewport(gr::Rect(0, 0, 480, 320));
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(0, v[0]);
  EXPECT_EQ(0, v[1]);
  EXPECT_EQ(480, v[2]);
  EXPECT_EQ(320, v[3]);

  // Turned by 180 degrees, the top left corner of the screen becomes the bottom right: x is 480 -
  // 100 = 380, and y is 0 because GL counts rows from the bottom.
  ctx->setClipRect(gr::Rect(0, 0, 100, 50));
  glGetIntegerv(GL_SCISSOR_BOX, v);
  EXPECT_EQ(380, v[0]);
  EXPECT_EQ(0, v[1]);
  EXPECT_EQ(100, v[2]);
  EXPECT_EQ(50, v[3]);
  EXPECT_TRUE(isEnabled(GL_SCISSOR_TEST));

  gltest::resetCallCounts();
  // Repeats the values already in force, so each of the three calls must end at the cache.
  ctx->setClipRect(gr::Rect(0, 0, 100, 50));
  ctx->reset(480, 320);
  ctx->setOrientation(gr::Context::ORIENTATION_180);
  EXPECT_EQ(0, gltest::totalCallCount()) << gltest::callCountSummary();

  ctx->setOrientation(gr::Context::ORIENTATION_0);
  // The rectangle is given as left, top, right, bottom, so its right edge 40 lies before its left
  // edge 50. The width of -10 must become 0, because glScissor rejects negative sizes.
  ctx->setClipRect(gr::Rect(50, 10, 40, 20));
  glGetIntegerv(GL_SCISSOR_BOX, v);
  EXPECT_EQ(0, v[2]);

  ctx->setOrientation(gr::Context::ORIENTATION_90);
  // A quarter turn swaps the reported size: 480 by 320 becomes 320 by 480.
  EXPECT_EQ(320, ctx->width());
  EXPECT_EQ(480, ctx->height());
}

TEST_F(GL1Test, DynamicPrimitivesArePooledInStepsOf32) {
  gr::VertexFormat f;
  f.addPosition();
  // Capacity is rounded up to a multiple of 32: 33 vertices give 64, and 65 give 96. A later
  // request for 60 fits the first primitive and gets the same object back.
  gr::Primitive* a = ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 33, 0);
  EXPECT_EQ(64, a->vertices());
  EXPECT_EQ(a, ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 60, 0));
  gr::Primitive* b = ctx->getDynamicPrimitive(gr::Primitive::PRIM_TRI, f, 65, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(96, b->vertices());
  // Ten lines' vertices would fit the existing triangle primitives, but the primitive type is part
  // of the match, so a third one is made.
  EXPECT_NE(a, ctx->getDynamicPrimitive(gr::Primitive::PRIM_LINE, f, 10, 0));
  EXPECT_EQ(4, static_cast<gr::GL1_Primitive*>(a)->usage());
  EXPECT_EQ(3, ctx->dynamicPrimitives());
}

TEST_F(GL1Test, HibernationWithShadowingRebuildsTextures) {
  // Must be on before the upload below, since the replay after hibernation uses the uploads
  // recorded until then.
  ctx->enableTextureShadowing(true);
  lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  std::vector<unsigned char> pixels(4 * 4 * 4);
  // Multiplying by 7 gives 64 different bytes even after wrapping at 256, so a shifted or swapped
  // pixel cannot go unnoticed.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>(i * 7);
  // The row pitch of 16 is four pixels of four bytes. The source is declared in the texture's own
  // stored format, so the bytes read back can be compared directly.
  t->blt(0, 0, pixels.data(), 16, 0, 4, 4, t->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  gr::GL1_Texture* gt = static_cast<gr::GL1_Texture*>(t.ptr());
  EXPECT_EQ(1, gt->surfaces().size());

  ctx->hibernateContext();
  // Hibernation deletes the GL object but not the engine's texture, which gets a GL name again on
  // resume.
  EXPECT_EQ(0u, gt->glTexture());
  ctx->resumeContext();
  ASSERT_NE(0u, gt->glTexture());
  EXPECT_EQ(1, gt->surfaces().size());  // the replay is not recorded again

  std::vector<unsigned char> back(pixels.size());
  glBindTexture(GL_TEXTURE_2D, gt->glTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(pixels, back);

  {  // hibernation without shadowing only logs
    ctx->enableTextureShadowing(false);
    std::string log;
    lang::Debug::setSink(&captureLog, &log);
    gltest::resetCallCounts();
    ctx->hibernateContext();
    // The sink holds a pointer to the local log string, so it must be removed before this block
    // ends.
    lang::Debug::setSink(nullptr, nullptr);
    EXPECT_EQ("Before release:\nAfter release:\n", log);
    EXPECT_EQ(0, gltest::totalCallCount());
  }
}

TEST_F(GL1Test, CaptureReturnsTheFrameTopRowFirst) {
  ctx->clear(0xFF0000FFu, true, false, false);
  // A red stripe on the top four rows over blue makes the row order visible: GL reads images
  // bottom row first, so an unturned capture would not have red in row 0.
  ctx->fillRect2D(0xFFFF0000u, 0, 0, W, 4);
  // The cast picks the overload that takes an image; a bare nullptr would not say which one is
  // meant.
  lang::Ptr<gr::Image> image = ctx->capture(static_cast<gr::Image*>(nullptr));
  ASSERT_TRUE(image);
  EXPECT_EQ(W, image->width());
  EXPECT_EQ(H, image->height());
  gr::Texture* t = image->getTexture();
  std::vector<unsigned char> px(t->width() * t->height() * 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<gr::GL1_Texture*>(t)->glTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // Row 0 is red (top), row 20 blue, and every alpha is opaque.
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[2]);
  EXPECT_EQ(255, px[3]);
  // The offset uses the texture's width, which need not equal the image's width. Row 20 lies well
  // below the red stripe.
  const size_t row20 = size_t(20) * t->width() * 4;
  EXPECT_EQ(0, px[row20]);
  EXPECT_EQ(255, px[row20 + 2]);
  EXPECT_EQ(255, px[row20 + 3]);
}

TEST_F(GL1Test, PresentFlushesAndCallsTheCallback) {
  // Static so that the callback can count without capturing anything. It is set to zero on each
  // run because it keeps its value if the test is repeated in one process.
  static int presented = 0;
  presented = 0;
  lang::Ptr<gr::Context> own = gr::GL1_createContext(W, H, gr::Context::ORIENTATION_0, [] { ++presented; });
  own->fillRect2D(0xFFFFFFFFu, 0, 0, 4, 4);
  own->present();
  EXPECT_EQ(1, presented);
  // The fill and the present together must give exactly one draw call, so the rectangle is neither
  // lost nor drawn twice.
  EXPECT_EQ(1, own->m_statistics.drawCalls);
}

/*
 * Checks GL_State, a set of render states that is filled from defaults or from text and sent to
 * OpenGL as a difference. The plain tests need no context: they look at the defaults, at the text
 * keys and values parse accepts, at its error messages and at the tables behind it. The
 * GLStateBegin tests open a context and count calls, because begin(false) compares the state with
 * the shared GL_State::sm_current and sends only what differs, while begin(true) sends everything.
 * That works only as long as sm_current matches OpenGL.
 */
#include <gr/GraphicsException.h>
#include <gr/gl/GL_State.h>

#include "GLTestSupport.h"

using gr::GL_State;

TEST(GLState, DefaultsAndReset) {
  GL_State s;
  EXPECT_TRUE(s.m_culling);
  EXPECT_EQ(GL_BACK, s.m_cullFace);
  EXPECT_TRUE(s.m_depthTest);
  EXPECT_TRUE(s.m_depthMask);
  EXPECT_EQ(GL_LESS, s.m_depthFunc);
  EXPECT_FALSE(s.m_blending);
  EXPECT_EQ(GL_FUNC_ADD, s.m_blendEquation);
  EXPECT_EQ(GL_ONE, s.m_blendFuncSrc);
  EXPECT_EQ(GL_ZERO, s.m_blendFuncDst);
  EXPECT_EQ(0u, s.m_programObject);
  // Eight units are cached, and 0 stands for no texture, as in OpenGL.
  for (unsigned t : s.m_bindedTexture) EXPECT_EQ(0u, t);
  EXPECT_EQ(unsigned(GL_TEXTURE0), s.m_activeTexture);
  EXPECT_EQ(1.0f, s.m_lineWidth);
  EXPECT_EQ(gr::Rect(-10000, -10000, 10000, 10000), s.m_viewport);
  EXPECT_EQ(gr::Rect(-10000, -10000, 10000, 10000), s.m_scissor);
  EXPECT_EQ(0.f, s.m_red + s.m_green + s.m_blue + s.m_alpha);

  // Dirties a flag, an array element and a rectangle, so that reset has to restore fields of
  // different kinds.
  GL_State::sm_current.m_blending = true;
  GL_State::sm_current.m_bindedTexture[3] = 7;
  GL_State::sm_current.m_viewport = gr::Rect(1, 2, 3, 4);
  GL_State::reset();
  EXPECT_FALSE(GL_State::sm_current.m_blending);
  EXPECT_EQ(0u, GL_State::sm_current.m_bindedTexture[3]);
  EXPECT_EQ(gr::Rect(-10000, -10000, 10000, 10000), GL_State::sm_current.m_viewport);
}

TEST(GLState, ParseKeysAndValues) {
  GL_State s;
  s.parse("EnableBlending", "TRUE");
  EXPECT_TRUE(s.m_blending);
  // Only blending changed: everything else keeps its default.
  GL_State d;
  EXPECT_EQ(d.m_culling, s.m_culling);
  EXPECT_EQ(d.m_cullFace, s.m_cullFace);
  EXPECT_EQ(d.m_depthTest, s.m_depthTest);
  EXPECT_EQ(d.m_depthMask, s.m_depthMask);
  EXPECT_EQ(d.m_depthFunc, s.m_depthFunc);
  EXPECT_EQ(d.m_blendEquation, s.m_blendEquation);
  EXPECT_EQ(d.m_blendFuncSrc, s.m_blendFuncSrc);
  EXPECT_EQ(d.m_blendFuncDst, s.m_blendFuncDst);

  s.parse("EnableCulling", "FALSE");
  EXPECT_FALSE(s.m_culling);
  s.parse("EnableDepthTest", "FALSE");
  EXPECT_FALSE(s.m_depthTest);
  s.parse("EnableDepthMask", "FALSE");
  EXPECT_FALSE(s.m_depthMask);
  s.parse("CullFace", "FRONT_AND_BACK");
  EXPECT_EQ(GL_FRONT_AND_BACK, s.m_cullFace);
  s.parse("DepthFunc", "GEQUAL");
  EXPECT_EQ(GL_GEQUAL, s.m_depthFunc);
  s.parse("BlendEquation", "FUNC_REVERSE_SUBTRACT");
  EXPECT_EQ(GL_FUNC_REVERSE_SUBTRACT, s.m_blendEquation);
  s.parse("BlendFuncSrc", "SRC_ALPHA_SATURATE");
  EXPECT_EQ(GL_SRC_ALPHA_SATURATE, s.m_blendFuncSrc);
  s.parse("BlendFuncDst", "ONE_MINUS_SRC_COLOR");
  EXPECT_EQ(GL_ONE_MINUS_SRC_COLOR, s.m_blendFuncDst);
}

// Keys and values are matched exactly, including case. The rows cover a key or value in the wrong
// case, an empty value, an unknown key and names that belong only to the other blend list.
TEST(GLState, ParseErrorsCarryTheExactMessages) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"enableblending", "TRUE", "Unsupported key \"enableblending\""},
      {"EnableBlending", "true", "Unsupported value \"true\""},
      {"EnableBlending", "", "Unsupported value \"\""},
      {"CullFace", "back", "Unsupported value \"back\""},
      // The source list has no SRC_COLOR, the destination list no DST_COLOR.
      {"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
      {"BlendFuncDst", "DST_COLOR", "Unsupported value \"DST_COLOR\""},
      {"BlendFuncDst", "SRC_ALPHA_SATURATE", "Unsupported value \"SRC_ALPHA_SATURATE\""},
      {"Priority", "1", "Unsupported key \"Priority\""},
  };
  for (const Case& c : cases) {
    // A fresh state per row keeps the rows independent of each other.
    GL_State s;
    try {
      s.parse(c.key, c.value);
      ADD_FAILURE() << c.key << "=" << c.value << " was accepted";
    } catch (const gr::GraphicsException& e) {
      EXPECT_STREQ(c.message, e.getMessage().format().c_str());
    }
  }
}

// Each list of names ends with a null pointer and runs parallel to a table of OpenGL values, so
// name n must parse to value n. An entry added to one of the two alone would shift the pairs.
TEST(GLState, ValueTablesMapEveryName) {
  const char* const* lists[] = {gr::CullFaceStrings, gr::DepthFuncStrings, gr::BlendEquationStrings,
                                gr::BlendFuncSrcStrings, gr::BlendFuncDstStrings};
  const unsigned short* values[] = {gr::CullFaceValues, gr::DepthFuncValues, gr::BlendEquationValues,
                                    gr::BlendFuncSrcValues, gr::BlendFuncDstValues};
  const int counts[] = {3, 8, 3, 9, 8};
  for (int l = 0; l < 5; ++l) {
    int n = 0;
    while (lists[l][n]) {
      EXPECT_EQ(values[l][n], gr::parseValue(lists[l][n], const_cast<const char**>(lists[l]), values[l]));
      ++n;
    }
    // The count catches a name that was added or lost, which the loop alone would accept.
    EXPECT_EQ(counts[l], n);
  }
  EXPECT_EQ(GL_ONE_MINUS_DST_ALPHA, gr::parseValue("ONE_MINUS_DST_ALPHA",
                                                   const_cast<const char**>(gr::BlendFuncSrcStrings),
                                                   gr::BlendFuncSrcValues));
}

// Needs a real context, since these tests read the state back from OpenGL as well as count calls.
class GLStateBegin : public gltest::GLContextTest {};

TEST_F(GLStateBegin, CallsOpenGLOnlyForChanges) {
  open();
  // Creation forced a default state into OpenGL: the cache and OpenGL agree.
  GLboolean mask = GL_FALSE;
  // These queries happen before the counters are reset and so do not add to the totals below.
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(GL_TRUE, mask);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  GL_State pass;
  pass.parse("EnableBlending", "TRUE");
  pass.parse("BlendFuncSrc", "SRC_ALPHA");
  pass.parse("BlendFuncDst", "ONE_MINUS_SRC_ALPHA");
  gltest::resetCallCounts();
  pass.begin(false);
  // One glEnable for blending and one glBlendFunc that carries both factors make the two calls in
  // total.
  EXPECT_EQ(1, gltest::callCount("glEnable"));
  EXPECT_EQ(1, gltest::callCount("glBlendFunc"));
  EXPECT_EQ(2, gltest::totalCallCount()) << gltest::callCountSummary();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));

  // The same state again: nothing reaches OpenGL.
  gltest::resetCallCounts();
  // begin(false) above has brought sm_current up to date, so an equal state finds no difference.
  GL_State same = pass;
  same.begin(false);
  EXPECT_EQ(0, gltest::totalCallCount()) << gltest::callCountSummary();

  // Only the destination factor differs: glBlendFunc still gets both.
  GL_State dst = pass;
  dst.parse("BlendFuncDst", "ONE");
  dst.begin(false);
  EXPECT_EQ(1, gltest::callCount("glBlendFunc"));
  GLint src = 0, d = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &d);
  // The source factor was not changed, but it must survive the call that changes the destination.
  EXPECT_EQ(GL_SRC_ALPHA, src);
  EXPECT_EQ(GL_ONE, d);

  // Equation and program.
  gltest::resetCallCounts();
  // Starts from the state now in effect, so the equation is the only difference.
  GL_State eq = dst;
  eq.parse("BlendEquation", "FUNC_REVERSE_SUBTRACT");
  eq.begin(false);
  EXPECT_EQ(1, gltest::callCount("glBlendEquation"));
  GLint mode = 0;
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &mode);
  EXPECT_EQ(GL_FUNC_REVERSE_SUBTRACT, mode);

  // Forcing sends everything.
  gltest::resetCallCounts();
  eq.begin(true);
  // Nothing differs from the cache here, so the nine calls come from the force flag alone.
  EXPECT_EQ(9, gltest::totalCallCount()) << gltest::callCountSummary();
}

TEST_F(GLStateBegin, AfterResetDefaultsCostNothing) {
  open();
  // Blending is switched on only in the cache, never in OpenGL. reset takes that back, the cache
  // matches OpenGL again, and a default state has nothing to send.
  GL_State::sm_current.m_blending = true;
  GL_State::reset();
  gltest::resetCallCounts();
  GL_State().begin(false);
  EXPECT_EQ(0, gltest::totalCallCount()) << gltest::callCountSummary();
}

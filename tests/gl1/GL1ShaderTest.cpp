/*
 * Runs the fixed-function shader templates through begin, beginPass(0) and end, and compares the
 * GL state they leave with expected values. State is read back from GL itself, from the shadow in
 * GL1_State, or as call counts where the point is that no call is made. Blend and sort settings
 * are shared between the shaders of one template, so a test that changes them puts them back,
 * while parameters such as the colour belong to one shader.
 */
#include "GL1TestBase.h"

#include <gr/Texture.h>
#include <gr/gl1/GL1_Shader_Default.h>
#include <gr/gl1/GL1_Texture.h>

#include <cmath>

namespace {

// The pair GL_ONE, GL_ZERO stands for blending off. The depth flag covers both the depth test and
// the depth mask.
struct Expect {
  const char* name;
  int flags;
  GLenum src, dst;
  bool colorMaterial, lighting, texturing, depth, cull;
  // The rgb part is DIFFUSEC where colorMaterial is set and white where it is not. The pair
  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA also scales it by the alpha, so sprite-alpha has 1 * 0.5 = 0.5.
  // Alpha is 1 * 0.5 in all rows.
  float color[4];  // with DIFFUSEC (0.8, 0.6, 0.4, 1) and ALPHA_FACTOR 0.5
};

// Every template after beginPass(0), with BASEMAP set.
const Expect kTemplates[] = {
    {"unlit-plain", 0x1000, GL_ONE, GL_ZERO, true, false, false, true, true, {0.8f, 0.6f, 0.4f, 0.5f}},
    {"unlit-tex", 0x4000, GL_ONE, GL_ZERO, false, false, true, true, true, {1.f, 1.f, 1.f, 0.5f}},
    {"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, true, false, true, {1.f, 1.f, 1.f, 0.5f}},
    {"diff-plain", 0x3000, GL_ONE, GL_ZERO, true, true, false, true, true, {0.8f, 0.6f, 0.4f, 0.5f}},
    {"diff-tex", 0x6000, GL_ONE, GL_ZERO, false, true, true, true, true, {1.f, 1.f, 1.f, 0.5f}},
    {"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, true, false, false, true, {0.8f, 0.6f, 0.4f, 0.5f}},
    {"sprite", 0x1C000, GL_ONE, GL_ZERO, false, false, true, false, false, {1.f, 1.f, 1.f, 0.5f}},
    {"sprite-alpha", 0x1C000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false, false, true, false, false, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, true, false, false, {1.f, 1.f, 1.f, 0.5f}},
    {"sprite-plain", 0x19000, GL_ONE, GL_ZERO, true, false, false, false, false, {0.8f, 0.6f, 0.4f, 0.5f}},
    {"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, false, false, false, false, {0.8f, 0.6f, 0.4f, 0.5f}},
    {"lines-debug", 0x9000, GL_ONE, GL_ZERO, true, false, false, false, true, {0.8f, 0.6f, 0.4f, 0.5f}},
};

// For GL_TEXTURE_2D the answer is that of the active texture unit, so the caller must select the
// unit first.
bool on(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

}  // namespace

// Rows are matched to templates by index, so the table must keep the context's order. The
// templates run one after another in one context, so a pass must also undo what the previous
// template left behind.
TEST_F(GL1Test, EveryTemplateSetsItsStateInAPass) {
  // The loop indexes both the table and the context's templates up to 12; a different count stops
  // the test here.
  ASSERT_EQ(12, ctx->shaderTemplates());
  lang::Ptr<gr::Texture> tex = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  const GLint texName = GLint(static_cast<gr::GL1_Texture*>(tex.ptr())->glTexture());
  for (int i = 0; i < 12; ++i) {
    const Expect& e = kTemplates[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(std::string(e.name), ctx->getShaderTemplate(i)->name().c_str());
    lang::Ptr<gr::Shader> s = ctx->createShader(e.name, 0);
    EXPECT_EQ(e.flags, static_cast<gr::GL1_Shader*>(s.ptr())->flags());
    // Parameters are set before the pass because beginPass turns them into the current colour and
    // the binding of unit 0.
    s->setVector("DIFFUSEC", math::float4(0.8f, 0.6f, 0.4f, 1.f));
    s->setFloat("ALPHA_FACTOR", 0.5f);
    s->setTexture("BASEMAP", tex);
    EXPECT_EQ(1, s->begin());
    s->beginPass(0);

    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(e.color[k], c[k], 1e-6f) << "component " << k;
    // For example, sprite has GL_ONE, GL_ZERO and expects blending off, while sprite-alpha has
    // GL_ONE, GL_ONE_MINUS_SRC_ALPHA and expects it on.
    const bool blend = !(e.src == GL_ONE && e.dst == GL_ZERO);
    EXPECT_EQ(blend, on(GL_BLEND));
    // With blending off the factors have no effect and may still be those of an earlier template.
    if (blend) {
      GLint src = 0, dst = 0;
      glGetIntegerv(GL_BLEND_SRC, &src);
      glGetIntegerv(GL_BLEND_DST, &dst);
      EXPECT_EQ(GLint(e.src), src);
      EXPECT_EQ(GLint(e.dst), dst);
    }
    EXPECT_EQ(e.colorMaterial, on(GL_COLOR_MATERIAL));
    EXPECT_EQ(e.lighting, on(GL_LIGHTING));
    EXPECT_EQ(e.depth, on(GL_DEPTH_TEST));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(e.depth, mask == GL_TRUE);
    // The depth function matters only while the test is enabled, so it is not compared otherwise.
    if (e.depth) {
      GLint func = 0;
      glGetIntegerv(GL_DEPTH_FUNC, &func);
      EXPECT_EQ(GL_LESS, func);
    }
    EXPECT_EQ(e.cull, on(GL_CULL_FACE));
    EXPECT_TRUE(on(GL_NORMALIZE));
    // The shadow starts with GL_DITHER recorded as off, so the pass's disable needs no call.
    EXPECT_FALSE(gr::GL1_State::sm_current.isEnabled(GL_DITHER));

    // After a pass the active unit is 1; unit 0 holds BASEMAP only when texturing.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(GL_TEXTURE1, active);
    EXPECT_FALSE(on(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(e.texturing, on(GL_TEXTURE_2D));
    // No texture has the name -1, so a query that writes nothing cannot pass for unit 0 being
    // empty.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(e.texturing ? texName : 0, bound);
    // The switches here are plain GL calls that the shadow does not see. Unit 1 must be active
    // again before endPass, or the shadow and GL would disagree about the unit in the next pass.
    glActiveTexture(GL_TEXTURE1);

    s->endPass();
    s->end();
    EXPECT_FALSE(static_cast<gr::GL1_Shader_Default*>(s.ptr())->inPass());
  }
}

TEST_F(GL1Test, RepeatedPassMakesNoStateCalls) {
  lang::Ptr<gr::Shader> s = ctx->createShader("diff-tex", 0);
  // The first run brings GL and the shadow to the template's state; the calls counted after the
  // reset are those of the second run alone.
  s->begin();
  s->beginPass(0);
  s->end();
  gltest::resetCallCounts();
  s->begin();
  s->beginPass(0);
  s->end();
  // Counts cannot be negative, so a sum of 0 means that none of these functions was called.
  EXPECT_EQ(0, gltest::callCount("glEnable") + gltest::callCount("glDisable") + gltest::callCount("glBlendFunc") +
                   gltest::callCount("glDepthMask") + gltest::callCount("glDepthFunc") +
                   gltest::callCount("glBindTexture") + gltest::callCount("glLoadMatrixf") +
                   gltest::callCount("glLineWidth"))
      << gltest::callCountSummary();
  // A pass visits unit 0 and ends on unit 1, so the next one switches twice.
  EXPECT_EQ(2, gltest::callCount("glActiveTexture"));
}

// A change made through a must show in b, in the template, and in c, which is created afterwards.
TEST_F(GL1Test, ClonesShareTheirBlendSetting) {
  lang::Ptr<gr::Shader> a = ctx->createShader("sprite", 0);
  lang::Ptr<gr::Shader> b = ctx->createShader("sprite", 0);
  static_cast<gr::GL1_Shader_Default*>(a.ptr())->setBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  auto* bd = static_cast<gr::GL1_Shader_Default*>(b.ptr());
  // Index 6 is "sprite", as in kTemplates.
  auto* tmpl = static_cast<gr::GL1_Shader_Default*>(ctx->getShaderTemplate(6));
  EXPECT_EQ(GL_SRC_ALPHA, bd->sourceBlend());
  EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, tmpl->destBlend());
  a->setSort(gr::Shader::SORT_BACKTOFRONT);
  lang::Ptr<gr::Shader> c = ctx->createShader("sprite", 0);
  EXPECT_EQ(gr::Shader::SORT_BACKTOFRONT, c->sort());
  // Parameters belong to each shader alone.
  a->setFloat("ALPHA_FACTOR", 0.25f);
  // b still has the factor it was created with, although a now has 0.25.
  EXPECT_EQ(1.f, bd->alphaFactor());
  // Put the template back for the other tests of this context.
  tmpl->setBlend(GL_ONE, GL_ZERO);
  tmpl->setSort(gr::Shader::SORT_NONE);
}

// The same red with factor 0.5 goes through two blend pairs. GL_ONE, GL_ZERO keeps red at 1;
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA gives 1 * 0.5 = 0.5. Alpha is 0.5 both times.
TEST_F(GL1Test, PremultipliedPairScalesTheMaterialColour) {
  lang::Ptr<gr::Shader> s = ctx->createShader("unlit-plain", 0);
  s->setVector("DIFFUSEC", math::float4(1.f, 0.f, 0.f, 1.f));
  s->setFloat("ALPHA_FACTOR", 0.5f);
  s->begin();
  s->beginPass(0);
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_FLOAT_EQ(1.f, c[0]);
  EXPECT_FLOAT_EQ(0.5f, c[3]);
  s->end();
  auto* d = static_cast<gr::GL1_Shader_Default*>(s.ptr());
  d->setBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The colour is worked out again in the new pass, so a blend change between passes takes effect
  // without setting the parameters again.
  s->begin();
  s->beginPass(0);
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_FLOAT_EQ(0.5f, c[0]);
  EXPECT_FLOAT_EQ(0.f, c[1]);
  EXPECT_FLOAT_EQ(0.5f, c[3]);
  s->end();
  // The pair is shared with the template, so it goes back to the one unlit-plain starts with.
  d->setBlend(GL_ONE, GL_ZERO);
}

// Some parameters go on to the context (camera position, world and view matrix), others stay in
// the shader (line width, scale and bias).
TEST_F(GL1Test, ParametersByTypeAndName) {
  lang::Ptr<gr::Shader> s = ctx->createShader("diff-tex", 0);
  auto* d = static_cast<gr::GL1_Shader_Default*>(s.ptr());
  const math::float4 before = ctx->cameraPos();
  s->setVector(gr::Shader::CAMERAP, math::float4(9.f, 9.f, 9.f, 1.f));
  EXPECT_EQ(before.x, ctx->cameraPos().x);  // sort mode none: camera untouched
  s->setSort(gr::Shader::SORT_FRONTTOBACK);
  s->setVector(gr::Shader::CAMERAP, math::float4(9.f, 8.f, 7.f, 1.f));
  EXPECT_EQ(8.f, ctx->cameraPos().y);
  // The sort mode is shared like the blend pair, so it is put back as well.
  s->setSort(gr::Shader::SORT_NONE);

  math::float4x4 w(1.f);
  w.setTranslation(math::float3(4.f, 5.f, 6.f));
  s->setMatrix(gr::Shader::WORLDTM, w);
  EXPECT_TRUE(w == ctx->worldMatrix());
  s->setMatrix(gr::Shader::VIEWTM, w);
  EXPECT_TRUE(w == ctx->viewMatrix());

  s->setFloat("LINE_WIDTH", 3.f);
  // An unknown name is ignored without an exception, and the line width set just before stays 3.
  s->setFloat("NOT_A_PARAM", 3.f);
  s->setVector("SCALEBIAS", math::float4(2.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(3.f, d->lineWidth());
  EXPECT_EQ(2.f, d->scaleBias().x);
  EXPECT_EQ(nullptr, s->getTexture("BASEMAP"));
  // The getter does not give back what was set: it returns 0 although the line width is 3, which
  // is why the values above are read through d.
  EXPECT_EQ(0.f, s->getFloat("LINE_WIDTH"));
  EXPECT_TRUE(s->hasTechnique("anything"));
}

TEST_F(GL1Test, SecondTextureUnitCombines) {
  lang::Ptr<gr::Texture> t0 = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  lang::Ptr<gr::Texture> t1 = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  lang::Ptr<gr::Shader> s = ctx->createShader("diff-tex", 0);
  s->setTexture("BASEMAP", t0);
  s->setTexture("BASEMAP1", t1);
  s->begin();
  s->beginPass(0);
  EXPECT_TRUE(on(GL_TEXTURE_2D));  // unit 1 is active
  // Unit 1 passes unit 0's colour on and multiplies its alpha by the mask's.
  const struct {
    GLenum name;
    GLint value;
  } env[] = {
      {GL_TEXTURE_ENV_MODE, GL_COMBINE},  {GL_COMBINE_RGB, GL_REPLACE},      {GL_SOURCE0_RGB, GL_PREVIOUS},
      {GL_OPERAND0_RGB, GL_SRC_COLOR},    {GL_COMBINE_ALPHA, GL_MODULATE},   {GL_SOURCE0_ALPHA, GL_PREVIOUS},
      {GL_OPERAND0_ALPHA, GL_SRC_ALPHA},  {GL_SOURCE1_ALPHA, GL_TEXTURE},    {GL_OPERAND1_ALPHA, GL_SRC_ALPHA},
  };
  for (const auto& e : env) {
    GLint v = 0;
    // The query answers for the active unit, so it relies on the pass having ended on unit 1.
    glGetTexEnviv(GL_TEXTURE_ENV, e.name, &v);
    EXPECT_EQ(e.value, v) << std::hex << e.name;
  }
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLint(static_cast<gr::GL1_Texture*>(t1.ptr())->glTexture()), bound);
  s->end();

  {  // texturing template without basemap draws untextured
    // The previous pass left t0 on unit 0. A template that textures but has no BASEMAP must
    // disable that unit and unbind t0.
    lang::Ptr<gr::Shader> s = ctx->createShader("unlit-tex", 0);
    s->begin();
    s->beginPass(0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(on(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(0, bound);
    glActiveTexture(GL_TEXTURE1);
    s->end();
  }
}

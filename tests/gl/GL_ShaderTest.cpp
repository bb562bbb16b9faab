// Effect shaders on a real context: compiling, techniques, parameters, passes and the built-in 2D effects.
#include <gr/gl/GL_Pass.h>
#include <gr/gl/GL_Shader.h>
#include <gr/gl/GL_Texture.h>
#include <gr/GraphicsException.h>

#include "GLTestSupport.h"
#include "GL_TestFiles.h"

#include <functional>

namespace {

using gltest::TempDir;

// Runs f and returns the formatted text of the lang::Exception it throws; other exception types
// pass through. With no throw the result is "", so a check for an expected message fails by itself
// when the error never comes.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const lang::Exception& e) {
    return e.getMessage().format().c_str();
  }
  return "";
}

class GL_ShaderTest : public gltest::GLContextTest {
protected:
  // The test framework builds a new fixture object for each test, so each gets its own folder, and
  // files of the same name in two tests never meet.
  TempDir dir;

  void SetUp() override {
    // The two shader files must be written before the first load(), because each block made by
    // pass() refers to them by bare name and they are looked up beside the effect file.
    open(64, 32);
    dir.write("plain.vert", gltest::plainVertexShader());
    dir.write("plain.frag", gltest::plainPixelShader());
  }

  // A pass block using the plain GLSL files, with extra lines inside it.
  static std::string pass(const std::string& name, const std::string& extra = "") {
    // The extra text lands after the two shader lines and before the closing brace, so it must
    // bring its own line break; directives such as #define work here as well as state lines.
    return "  pass " + name + " {\n    VertexShader = plain.vert;\n    PixelShader = plain.frag;\n" + extra + "  }\n";
  }

  // Writes name.fx but asks the context for the path without the suffix. Once a name has loaded,
  // the context answers it with a clone of the cached shader and not from the new text, so a
  // second effect in one test needs another name. The downcast holds because the fixture's context
  // is a GL one.
  lang::Ptr<gr::GL_Shader> load(const std::string& text, const std::string& name = "e") {
    dir.write(name + ".fx", text);
    gr::Shader* s = ctx->createShader(dir.file(name).c_str(), 0);
    return static_cast<gr::GL_Shader*>(s);
  }
};

TEST_F(GL_ShaderTest, PassesLinkTheirProgramsAndTakeTheirStates) {
  lang::Ptr<gr::GL_Shader> s =
      load("technique Default {\n" + pass("A", "    EnableBlending = TRUE;\n") + pass("B") + "}\n");
  // The counts are asserted, not just expected, because the lines below dereference the technique
  // and its passes.
  ASSERT_EQ(1, s->techniques());
  gr::GL_Technique* t = s->getTechnique(0);
  ASSERT_EQ(2, t->passes());
  EXPECT_STREQ("A", t->getPass(0)->name().c_str());
  for (int i = 0; i < 2; ++i) {
    gr::GL_Pass* p = t->getPass(i);
    // A non-zero program shows that the pass was linked. The pass state and the platform shader
    // must carry the same program name.
    EXPECT_NE(0u, p->getState().m_programObject);
    EXPECT_EQ(p->getPlatform()->getProgramObject(), p->getState().m_programObject);
    EXPECT_NE(-1, p->getPlatform()->getAttribLocation(gr::VertexFormat::DT_POSITION));
  }
  // Only pass A asks for blending, so the false value in B shows that a state line does not carry
  // over into the next pass.
  EXPECT_TRUE(t->getPass(0)->getState().m_blending);
  EXPECT_FALSE(t->getPass(1)->getState().m_blending);
  // An index equal to the pass count gives null here, whereas beginPass() throws for an index out
  // of range.
  EXPECT_EQ(nullptr, t->getPass(2));
  EXPECT_EQ(2, s->begin());
}

TEST_F(GL_ShaderTest, CompileAndLinkErrorsAreWrapped) {
  dir.write("broken.frag", "void main() { gl_FragColor = undefinedThing; }\n");
  dir.write("other.frag", "varying vec3 v_notWritten;\nvoid main() { gl_FragColor = vec4(v_notWritten, 1.0); }\n");
  const std::string path = dir.file("e.fx");
  const std::string compile = messageOf([&] {
    load("technique T {\n  pass P {\n    VertexShader = plain.vert;\n    PixelShader = broken.frag;\n  }\n}\n");
  });
  // Only the start of the message is compared, since the driver's own compile log follows and its
  // wording differs between systems.
  EXPECT_EQ(0u, compile.find("Error in effect: " + path + "\n\nFailed to compile fragment shader: " +
                             dir.file("broken.frag") + "\n\n"))
      << compile;
  const std::string missing = messageOf([&] {
    load("technique T {\n  pass P {\n    VertexShader = none.vert;\n  }\n}\n");
  });
  EXPECT_EQ(0u, missing.find("Error in effect: " + path + "\n\n")) << missing;
  EXPECT_NE(std::string::npos, missing.find("none.vert")) << missing;
  const std::string pixelMissing = messageOf([&] {
    load("technique T {\n  pass P {\n    VertexShader = plain.vert;\n\n  }\n}\n");
  });
  EXPECT_EQ("Error in effect: " + path + "\n\nLine 5: Pass missing pixel shader!", pixelMissing);
  // Nothing was cached for the failed name: a good file under it loads afterwards.
  EXPECT_EQ(1, load("technique T {\n" + pass("P") + "}\n")->techniques());
}

TEST_F(GL_ShaderTest, LinkErrorIsWrapped) {
  // This file compiles on its own because it declares v_missing. The fault shows only at linking,
  // when plain.vert turns out not to supply that varying, which is why the expected message names
  // no single GLSL file.
  dir.write("needs.frag", "varying vec3 v_missing;\nvoid main() { gl_FragColor = vec4(v_missing, 1.0); }\n");
  const std::string link = messageOf([&] {
    load("technique T {\n  pass P {\n    VertexShader = plain.vert;\n    PixelShader = needs.frag;\n  }\n}\n");
  });
  EXPECT_EQ(0u, link.find("Error in effect: " + dir.file("e.fx") + "\n\nFailed to link shader!\n\n")) << link;
}

TEST_F(GL_ShaderTest, DirectivesReachTheGlslFilesInOrder) {
  // The fragment shader compiles only when both names are defined and version 120 is the first line.
  dir.write("check.frag",
            "#ifndef FILE_LEVEL\n#error FILE_LEVEL missing\n#endif\n"
            "#ifndef TECHNIQUE_LEVEL\n#error TECHNIQUE_LEVEL missing\n#endif\n"
            "#ifdef PASS_ONE\n#error PASS_ONE leaked\n#endif\n"
            "void main() { gl_FragColor = vec4(1.0); }\n");
  // PASS_ONE is defined in the first pass only. If it leaked into the second, the #error in
  // check.frag would stop the compile and load() would throw before any check ran.
  lang::Ptr<gr::GL_Shader> s = load(
      "#version 120\n#define FILE_LEVEL\ntechnique T {\n#define TECHNIQUE_LEVEL\n"
      "  pass One {\n#define PASS_ONE\n    VertexShader = plain.vert;\n    PixelShader = plain.frag;\n  }\n"
      "  pass Two {\n    VertexShader = plain.vert;\n    PixelShader = check.frag;\n  }\n}\n");
  gr::GL_Pass* two = s->getTechnique(0)->getPass(1);
  // The driver cuts the source to fit and ends it with a zero. The compared start is 63 characters
  // long, so 256 bytes are enough.
  char source[256] = {0};
  GLsizei length = 0;
  glGetShaderSource(two->getPlatform()->getPixelShader(), sizeof(source), &length, source);
  // Position 0 matters: GLSL accepts #version only ahead of other code, so the collected
  // directives must go in front of the file's text, in the order in which they were met.
  EXPECT_EQ(0, std::string(source).find("#version 120\n#define FILE_LEVEL\n#define TECHNIQUE_LEVEL\n#ifndef")) << source;
}

TEST_F(GL_ShaderTest, ANameDefinedInAPassEndsWithThePass) {
  // The name is tested twice after its pass has ended, once inside the technique and once at file
  // level. If it survived, the technique would gain the pass Skipped, which has no shaders, and
  // the priority would be 3.
  lang::Ptr<gr::GL_Shader> s = load("technique T {\n" + pass("P", "#define IN_PASS\n") +
                                    "#ifdef IN_PASS\n  pass Skipped {\n  }\n#endif\n}\n"
                                    "#ifdef IN_PASS\npriority = 3;\n#else\npriority = 4;\n#endif\n");
  EXPECT_EQ(1, s->getTechnique(0)->passes());
  EXPECT_EQ(4, s->priority());
}

TEST_F(GL_ShaderTest, TechniqueSelection) {
  // First has one pass and Default has two, so the value returned by begin() also tells which
  // technique is selected. After loading it is index 0, even though a technique named Default
  // exists.
  lang::Ptr<gr::GL_Shader> s = load("technique First {\n" + pass("P") + "}\ntechnique Default {\n" + pass("P") +
                                    pass("Q") + "}\n");
  EXPECT_EQ(0, s->technique());
  EXPECT_EQ(1, s->begin());
  // Null asks for the technique named Default, here index 1.
  s->setTechnique(nullptr);
  EXPECT_EQ(1, s->technique());
  EXPECT_EQ(2, s->begin());
  s->setTechnique("First");
  EXPECT_EQ(0, s->technique());
  // Names are case-sensitive, so "default" matches nothing. A failed selection does not keep the
  // old technique: it disables the shader, the index becomes -1, begin() reports no passes and
  // beginPass() throws.
  s->setTechnique("default");
  EXPECT_FALSE(s->enabled());
  EXPECT_EQ(-1, s->technique());
  EXPECT_EQ(0, s->begin());
  EXPECT_THROW(s->beginPass(0), gr::GraphicsException);
  // An empty name works like null and also brings a disabled shader back.
  s->setTechnique("");
  EXPECT_TRUE(s->enabled());
  EXPECT_EQ(2, s->begin());
  EXPECT_TRUE(s->hasTechnique("First"));
  // Empty and null stand for the default only in setTechnique(); hasTechnique() looks for a
  // literal name and finds none.
  EXPECT_FALSE(s->hasTechnique(""));
  EXPECT_FALSE(s->hasTechnique(nullptr));
  EXPECT_FALSE(s->hasTechnique("first"));

  // Uses the name "f" because "e" is already cached in this test. Without a technique called
  // Default the empty name disables the shader and does not fall back on the first technique.
  lang::Ptr<gr::GL_Shader> noDefault = load("technique Only {\n" + pass("P") + "}\n", "f");
  noDefault->setTechnique("");
  EXPECT_FALSE(noDefault->enabled());
}

TEST_F(GL_ShaderTest, PassIndicesAreCheckedAgainstTheTechnique) {
  lang::Ptr<gr::GL_Shader> s = load("technique Default {\n" + pass("P") + "}\n");
  ASSERT_EQ(1, s->begin());
  // With one pass only index 0 is valid, so both neighbours are tried. The message carries the
  // shader's base name, not its path.
  EXPECT_EQ("Pass 1 is out of range for shader \"e\"", messageOf([&] { s->beginPass(1); }));
  EXPECT_EQ("Pass -1 is out of range for shader \"e\"", messageOf([&] { s->beginPass(-1); }));
  s->beginPass(0);
  EXPECT_NE(nullptr, s->currentPass());
  // The current platform shader is a static shared by all shaders: beginPass() sets it, and
  // endPass() must clear it together with the shader's own current pass.
  EXPECT_EQ(s->currentPass()->getPlatform(), gr::GL_Shader_Platform::sm_currentPlatformShader);
  s->endPass();
  EXPECT_EQ(nullptr, s->currentPass());
  EXPECT_EQ(nullptr, gr::GL_Shader_Platform::sm_currentPlatformShader);
  s->end();
}

TEST_F(GL_ShaderTest, ParametersAreNamedListsAndClonesOwnTheirs) {
  lang::Ptr<gr::GL_Shader> s = load("technique Default {\n" + pass("P") + "}\n");
  s->setFloat("ALPHA_FACTOR", 0.25f);
  // Set through the enum constant and read back by its name below, so both ways must reach the
  // same entry.
  s->setVector(gr::Shader::LIGHTC0, math::float4(1, 2, 3, 4));
  EXPECT_EQ(0.25f, s->getFloat("ALPHA_FACTOR"));
  EXPECT_EQ(3.f, s->getVector("LIGHTC0").z);
  // Reading a name that was never set is not an error: it yields zero, a matrix with zero in its
  // first element, or a null texture.
  EXPECT_EQ(0.f, s->getFloat("missing"));
  EXPECT_EQ(0.f, s->getMatrix("missing")(0, 0));
  EXPECT_EQ(nullptr, s->getTexture("missing"));

  lang::Ptr<gr::GL_Shader> c = static_cast<gr::GL_Shader*>(s->clone());
  c->setFloat("ALPHA_FACTOR", 0.5f);
  EXPECT_EQ(0.25f, s->getFloat("ALPHA_FACTOR"));
  EXPECT_EQ(0.5f, c->getFloat("ALPHA_FACTOR"));
  // Both draw with the same compiled program, each pass with its own state.
  gr::GL_Pass* a = s->getTechnique(0)->getPass(0);
  gr::GL_Pass* b = c->getTechnique(0)->getPass(0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->getPlatform(), b->getPlatform());

  // The pass pushes the values into the program.
  gltest::resetCallCounts();
  ASSERT_EQ(1, c->begin());
  c->beginPass(0);
  GLfloat v = 0;
  // Reads the value from the linked program and not from the clone's list, which proves that
  // beginPass() uploaded it. The clone's 0.5 must arrive although the program is shared with s,
  // which holds 0.25.
  glGetUniformfv(b->getState().m_programObject, glGetUniformLocation(b->getState().m_programObject, "ALPHA_FACTOR"), &v);
  EXPECT_EQ(0.5f, v);
  c->endPass();
  c->end();
  // The same values again cost no uniform call.
  gltest::resetCallCounts();
  c->begin();
  c->beginPass(0);
  c->endPass();
  c->end();
  // Zero calls for both means that the uploaded value is remembered with the program and that
  // endPass() leaves the program in use.
  EXPECT_EQ(0, gltest::callCount("glUniform1f"));
  EXPECT_EQ(0, gltest::callCount("glUseProgram"));
}

TEST_F(GL_ShaderTest, TextureParametersTakeUnitsInOrderAndStayAlive) {
  dir.write("tex.frag",
            "uniform sampler2D FIRST;\nuniform sampler2D SECOND;\nvarying vec4 v_color;\n"
            "void main() { gl_FragColor = texture2D(FIRST, v_color.xy) + texture2D(SECOND, v_color.xy); }\n");
  lang::Ptr<gr::GL_Shader> s = load(
      "technique Default {\n  pass P {\n    VertexShader = plain.vert;\n    PixelShader = tex.frag;\n  }\n}\n");
  const gr::SurfaceFormat fmt(gr::SurfaceFormat::A8R8G8B8);
  lang::Ptr<gr::Texture> t1 = ctx->createTexture(4, 4, 0, fmt, nullptr, 0);
  lang::Ptr<gr::Texture> t2 = ctx->createTexture(4, 4, 0, fmt, nullptr, 0);
  // The GL name is noted now because t2 is cleared below, and the later checks need it to
  // recognise the texture.
  const unsigned name2 = static_cast<gr::GL_Texture*>(t2.ptr())->textureObject();
  // Set second, but the parameter "SECOND" is first in the list: unit 0.
  s->setTexture("SECOND", t2);
  s->setTexture("FIRST", t1);
  // Counted while the test still holds t2, so an unchanged count afterwards shows that the
  // shader's own reference is enough.
  const int textures = ctx->textures();
  t2 = nullptr;
  // The shader keeps the texture it names alive.
  EXPECT_EQ(textures, ctx->textures());
  EXPECT_EQ(name2, static_cast<gr::GL_Texture*>(s->getTexture("SECOND"))->textureObject());

  ASSERT_EQ(1, s->begin());
  s->beginPass(0);
  EXPECT_EQ(name2, gr::GL_State::sm_current.m_bindedTexture[0]);
  GLint unit = -1;
  const unsigned program = s->currentPass()->getState().m_programObject;
  // A sampler uniform holds a texture unit number. FIRST was set after SECOND, so it gets unit 1
  // whatever the order of declaration in the GLSL file.
  glGetUniformiv(program, glGetUniformLocation(program, "FIRST"), &unit);
  EXPECT_EQ(1, unit);
  s->endPass();
  s->end();

  // Overwriting SECOND drops the last reference to the second texture, so the context's count
  // falls by one; the first texture now serves both parameters.
  s->setTexture("SECOND", t1);
  EXPECT_EQ(textures - 1, ctx->textures());
}

TEST_F(GL_ShaderTest, SortInputsReachTheContextOnlyWhenSorting) {
  lang::Ptr<gr::GL_Shader> s = load("technique Default {\n" + pass("P") + "}\n");
  const math::float4x4 before = ctx->m_worldTm;
  math::float4x4 m(2.f);
  s->setMatrix(gr::Shader::WORLDTM, m);
  s->setVector(gr::Shader::CAMERAP, math::float4(7, 8, 9, 1));
  // With sorting off the values stay in the shader's parameters and the context keeps its own.
  EXPECT_EQ(before(0, 0), ctx->m_worldTm(0, 0));
  EXPECT_NE(7.f, ctx->m_cameraPos.x);

  s->setSort(gr::Shader::SORT_INSIDEOUT);
  s->setMatrix(gr::Shader::WORLDTM, m);
  s->setVector(gr::Shader::CAMERAP, math::float4(7, 8, 9, 1));
  // Both entries point to the same matrix, since only the number of bones is checked. Inside-out
  // sorting leaves the context's bone list empty, while back-to-front sorting fills it with two.
  math::float4x4* bones[2] = {&m, &m};
  s->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 2);
  EXPECT_EQ(2.f, ctx->m_worldTm(0, 0));
  EXPECT_EQ(7.f, ctx->m_cameraPos.x);
  EXPECT_EQ(0, ctx->m_boneMatrices.size());

  s->setSort(gr::Shader::SORT_BACKTOFRONT);
  s->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 2);
  EXPECT_EQ(2, ctx->m_boneMatrices.size());
}

TEST_F(GL_ShaderTest, ContextCachesShadersByBaseName) {
  load("technique Default {\n" + pass("P") + "}\n", "same");
  lang::Ptr<gr::Shader> a = ctx->createShader(dir.file("same").c_str(), 0);
  // Another folder and a suffix: same base name, a clone, no file read.
  lang::Ptr<gr::Shader> b = ctx->createShader((dir.path() + "/nowhere/same.fx").c_str(), 0);
  EXPECT_NE(a.ptr(), b.ptr());
  // Two different shader objects with one platform shader: the clone shares the compiled program.
  EXPECT_EQ(static_cast<gr::GL_Shader*>(a.ptr())->getTechnique(0)->getPass(0)->getPlatform(),
            static_cast<gr::GL_Shader*>(b.ptr())->getTechnique(0)->getPass(0)->getPlatform());
  EXPECT_STREQ("same", b->name().c_str());
}

TEST_F(GL_ShaderTest, ReloadSelectsTheFirstTechniqueAgain) {
  lang::Ptr<gr::GL_Shader> s = load("technique A {\n" + pass("P") + "}\ntechnique B {\n" + pass("P") + "}\n");
  s->setTechnique("B");
  ASSERT_EQ(1, s->technique());
  // Taken as a number before the reload, and the pass is fetched anew afterwards, because
  // reloading replaces the compiled program.
  const unsigned oldProgram = s->getTechnique(0)->getPass(0)->getState().m_programObject;
  ctx->reloadShaders();
  EXPECT_EQ(0, s->technique());
  EXPECT_TRUE(s->enabled());
  EXPECT_EQ(2, s->techniques());
  EXPECT_NE(oldProgram, s->getTechnique(0)->getPass(0)->getState().m_programObject);
}

// Reuses the fixture for effects read from JU_GL2_SHADER_DIR instead of the scratch folder.
class GL_Builtin2DTest : public GL_ShaderTest {};

TEST_F(GL_Builtin2DTest, TwoDEffectsSwitchDepthAndCullingOffAndAlphaVariantsBlend) {
  ctx->setShaderPath(JU_GL2_SHADER_DIR);
  struct Case {
    const char* name;
    bool blending;
    bool sprite;
  };
  // The sprite flag decides the inputs: sprites need texture coordinates and BASEMAP and must have
  // no vertex colour, the other two effects the reverse.
  const Case cases[] = {
      {"2d-vertexcolor", false, false},
      {"2d-vertexcolor-alpha", true, false},
      {"2d-sprite", false, true},
      {"2d-sprite-alpha", true, true},
      {"2d-sprite-alpha-masked", true, true},
  };
  for (const Case& c : cases) {
    lang::Ptr<gr::Shader> shader = ctx->createShader((std::string(JU_GL2_SHADER_DIR) + "/" + c.name).c_str(), 0);
    gr::GL_Shader* s = static_cast<gr::GL_Shader*>(shader.ptr());
    ASSERT_EQ(1, s->begin()) << c.name;
    s->beginPass(0);
    // The state is read from GL between beginPass() and endPass(), so it is what a draw in this
    // pass would meet.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << c.name;
    EXPECT_EQ(c.blending, bool(glIsEnabled(GL_BLEND))) << c.name;
    // Starts as true so that a query that wrote nothing would fail the check.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_FALSE(depthMask) << c.name;
    gr::GL_Shader_Platform* p = s->currentPass()->getPlatform();
    EXPECT_NE(-1, p->getAttribLocation(gr::VertexFormat::DT_POSITION)) << c.name;
    EXPECT_EQ(c.sprite, p->getAttribLocation(gr::VertexFormat::DT_TEX0) != -1) << c.name;
    EXPECT_EQ(!c.sprite, p->getAttribLocation(gr::VertexFormat::DT_DIFFUSE) != -1) << c.name;
    EXPECT_NE(-1, p->getUniformLocation("PROJTM")) << c.name;
    EXPECT_NE(-1, p->getUniformLocation("ALPHA_FACTOR")) << c.name;
    EXPECT_EQ(c.sprite, p->getUniformLocation("BASEMAP") != -1) << c.name;
    char source[32] = {0};
    GLsizei length = 0;
    glGetShaderSource(p->getVertexShader(), sizeof(source), &length, source);
    EXPECT_EQ(0, std::string(source).find("#version 120\n")) << c.name;
    s->endPass();
    s->end();
  }
  // GL keeps an error until it is read, so this one check covers all five effects.
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GL_Builtin2DTest, TheMaskedEffectReadsTwoTexturesAndTwoCoordinateLayers) {
  lang::Ptr<gr::Shader> shader =
      ctx->createShader((std::string(JU_GL2_SHADER_DIR) + "/2d-sprite-alpha-masked").c_str(), 0);
  gr::GL_Shader* s = static_cast<gr::GL_Shader*>(shader.ptr());
  gr::GL_Shader_Platform* p = s->getTechnique(0)->getPass(0)->getPlatform();
  // The linker gives no location to inputs the program does not use, so these checks prove that
  // the second layer is really read and not merely declared.
  EXPECT_NE(-1, p->getAttribLocation(gr::VertexFormat::DT_TEX1));
  EXPECT_NE(-1, p->getUniformLocation("BASEMAP1"));
  EXPECT_EQ(GL_SRC_ALPHA, s->getTechnique(0)->getPass(0)->getState().m_blendFuncSrc);
}

}  // namespace

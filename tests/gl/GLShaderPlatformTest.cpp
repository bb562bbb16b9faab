/*
 * Exercises GL_Shader_Platform against a real OpenGL context and counts the calls that reach
 * OpenGL. The fixture compiles and links one vertex and one fragment shader, makes the program
 * current through a GL_State and then zeroes the counters, so a test sees just the calls made by
 * its own setters. The tests set uniforms and textures by name, compare the counts with what a
 * value cache should let through, and read values back from OpenGL or from GL_State::sm_current.
 * The last ones provoke compile and link failures and check the text of the exceptions.
 */
#include <gr/GraphicsException.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_Texture.h>

#include <cstring>
#include <functional>

#include "GLTestSupport.h"

using gr::GL_Shader_Platform;
using gr::GL_State;

namespace {

// Copies the terminating zero as well, so the array is one longer than the text: "ab" gives 3
// elements.
lang::Array<char> source(const char* text) {
  lang::Array<char> a;
  const int n = int(std::strlen(text)) + 1;
  a.resize(n);
  std::memcpy(a.begin(), text, size_t(n));
  return a;
}

// 41 characters long. It is a macro because adjacent string literals join, which lets the name be
// pasted into the shader text below.
#define LONG_NAME "UNIFORM_NAME_LONGER_THAN_THIRTY_TWO_CHARS"

// Every uniform and attribute is used in main, since a GLSL compiler may drop unused ones and the
// tests would then find fewer of them.
const char* kVertex =
    "#version 120\n"
    "attribute vec3 DT_POSITION;\n"
    "attribute vec2 DT_TEX0;\n"
    "uniform mat4 PROJTM;\n"
    "uniform mat4 BONES[3];\n"
    "uniform float ALPHA_FACTOR;\n"
    "uniform float " LONG_NAME ";\n"
    "uniform vec4 TEX0_OFFSET;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  uv = DT_TEX0 + TEX0_OFFSET.xy;\n"
    "  gl_Position = PROJTM * BONES[0] * BONES[1] * BONES[2] * vec4(DT_POSITION, ALPHA_FACTOR + " LONG_NAME ");\n"
    "}\n";

const char* kFragment =
    "#version 120\n"
    "uniform sampler2D BASEMAP;\n"
    "uniform sampler2D DETAILMAP;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(BASEMAP, uv) * texture2D(DETAILMAP, uv); }\n";

// Element [r][c] is base + r * 4 + c, so sample(100) holds 106 at [1][2]. No two elements are
// equal, which makes a transposed upload visible.
math::float4x4 sample(float base) {
  math::float4x4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m.m[r][c] = base + float(r * 4 + c);
  return m;
}

// Runs f and returns the message of the GraphicsException it throws. Exceptions of other types
// pass through, and when nothing is thrown the marker text makes the caller's comparison fail
// readably.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const gr::GraphicsException& e) {
    return e.getMessage().format().c_str();
  }
  return "(no exception)";
}

}  // namespace

// Holds one linked program per test. Tests that need it call build themselves; the failure tests
// only open the context and compile their own shaders.
class GLShaderPlatform : public gltest::GLContextTest {
protected:
  lang::Ptr<GL_Shader_Platform> program;

  void build() {
    open(64, 32);
    program = new GL_Shader_Platform;
    program->setVertexShader(GL_Shader_Platform::compileVertexShader(source(kVertex), "test.vert"));
    program->setPixelShader(GL_Shader_Platform::compilePixelShader(source(kFragment), "test.frag"));
    program->createShaderProgram(program->getVertexShader(), program->getPixelShader());
    ASSERT_NE(0u, program->getProgramObject());
    // A pass's state makes the program current.
    GL_State pass;
    // glUniform calls act on the current program, so it has to be current before any setter runs.
    // The counters are reset last to keep compiling, linking and this switch out of the tests'
    // counts.
    pass.m_programObject = program->getProgramObject();
    pass.begin(false);
    gltest::resetCallCounts();
  }
};

TEST_F(GLShaderPlatform, AttributesAndUniformsAreListed) {
  build();
  EXPECT_GE(program->getAttribLocation(gr::VertexFormat::DT_POSITION), 0);
  EXPECT_GE(program->getAttribLocation(gr::VertexFormat::DT_TEX0), 0);
  // kVertex declares neither a normal nor a diffuse attribute, and an absent one is reported as
  // -1.
  EXPECT_EQ(-1, program->getAttribLocation(gr::VertexFormat::DT_NORMAL));
  EXPECT_EQ(-1, program->getAttribLocation(gr::VertexFormat::DT_DIFFUSE));
  // Five uniforms come from the vertex shader and two samplers from the fragment shader; the array
  // BONES counts once.
  EXPECT_EQ(7, program->uniforms());
  // Arrays by their base name alone; names of 32 characters or more are cut to 31.
  EXPECT_NE(-1, program->getUniformLocation("BONES"));
  EXPECT_EQ(-1, program->getUniformLocation("BONES[0]"));
  // The stored name has been cut, so looking up the full 41 characters finds nothing.
  EXPECT_EQ(-1, program->getUniformLocation(LONG_NAME));
  EXPECT_NE(-1, program->getUniformLocation("PROJTM"));
  EXPECT_EQ(-1, program->getUniformLocation("projtm"));
  EXPECT_EQ(-1, program->getUniformLocation("MISSING"));
  // The sampler exists, but no texture has been set on it yet.
  EXPECT_EQ(nullptr, program->getTexture("BASEMAP"));
}

TEST_F(GLShaderPlatform, FloatsAndVectorsAreSentOnlyWhenChanged) {
  build();
  program->setFloat("ALPHA_FACTOR", 0.f);  // OpenGL's own initial value: nothing to send
  EXPECT_EQ(0, gltest::callCount("glUniform1f"));
  program->setFloat("ALPHA_FACTOR", 0.5f);
  program->setFloat("ALPHA_FACTOR", 0.5f);
  EXPECT_EQ(1, gltest::callCount("glUniform1f"));
  EXPECT_EQ(0.5f, program->getFloat("ALPHA_FACTOR"));
  // An unknown name and the location -1 are both ignored without an exception, and the count stays
  // at 1.
  program->setFloat("MISSING", 2.f);
  program->setFloat(-1, 2.f);
  EXPECT_EQ(1, gltest::callCount("glUniform1f"));

  program->setVector("TEX0_OFFSET", math::float4());  // the first vector is always sent
  program->setVector("TEX0_OFFSET", math::float4());
  EXPECT_EQ(1, gltest::callCount("glUniform4f"));
  program->setVector("TEX0_OFFSET", math::float4(1, 2, 3, 4));
  EXPECT_EQ(2, gltest::callCount("glUniform4f"));
  EXPECT_EQ(math::float4(1, 2, 3, 4), program->getVector("TEX0_OFFSET"));
}

TEST_F(GLShaderPlatform, MatricesAreSentTransposedAndArraysAsStored) {
  build();
  const math::float4x4 m = sample(1.f);
  // The constant and the name lead to the same cached value, so the second call sends nothing.
  program->setMatrix(gr::Shader::PROJTM, m);
  program->setMatrix("PROJTM", m);
  EXPECT_EQ(1, gltest::callCount("glUniformMatrix4fv"));
  EXPECT_EQ(m, program->getMatrix("PROJTM"));
  // OpenGL holds the engine's matrix: its column-major storage is the transpose of ours.
  float raw[16];
  glGetUniformfv(program->getProgramObject(), program->getUniformLocation("PROJTM"), raw);
  // With base 1, m[0][3] is 4 and must turn up at raw[12].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(m.m[r][c], raw[c * 4 + r]);

  math::float4x4 bones[3] = {sample(100.f), sample(200.f), sample(300.f)};
  gltest::resetCallCounts();
  program->setMatrixArray("BONES", bones, 3);
  program->setMatrixArray("BONES", bones, 3);  // no cache for arrays
  EXPECT_EQ(2, gltest::callCount("glUniformMatrix4fv"));
  glGetUniformfv(program->getProgramObject(),
                 glGetUniformLocation(program->getProgramObject(), "BONES[1]"), raw);
  // Array elements arrive in the engine's own memory order, unlike the single matrix above: raw[0]
  // is 200 and raw[1] is 201, so a plain byte comparison works.
  EXPECT_EQ(0, std::memcmp(raw, &bones[1].m[0][0], sizeof(raw)));
  program->setMatrixArray("NOPE", bones, 3);
  EXPECT_EQ(2, gltest::callCount("glUniformMatrix4fv"));
}

TEST_F(GLShaderPlatform, TexturesBindThroughTheStateCache) {
  build();
  lang::Ptr<gr::Texture> a = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
  lang::Ptr<gr::Texture> b = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
  gr::GL_Texture* ta = static_cast<gr::GL_Texture*>(a.ptr());
  gr::GL_Texture* tb = static_cast<gr::GL_Texture*>(b.ptr());
  gltest::resetCallCounts();
  program->setTexture("BASEMAP", ta, 0);
  // Unit 0 is already the active one, so only the bind is needed.
  EXPECT_EQ(0, gltest::callCount("glActiveTexture"));
  EXPECT_EQ(1, gltest::callCount("glBindTexture"));
  EXPECT_EQ(0, gltest::callCount("glUniform1i"));  // unit 0 is the sampler's initial value
  program->setTexture("DETAILMAP", tb, 1);
  EXPECT_EQ(1, gltest::callCount("glActiveTexture"));
  EXPECT_EQ(2, gltest::callCount("glBindTexture"));
  EXPECT_EQ(1, gltest::callCount("glUniform1i"));
  EXPECT_EQ(ta->textureObject(), GL_State::sm_current.m_bindedTexture[0]);
  EXPECT_EQ(tb->textureObject(), GL_State::sm_current.m_bindedTexture[1]);
  GLint bound = 0;
  // This query answers for the active unit, which is 1 after the second setTexture.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLint(tb->textureObject()), bound);

  // The same bindings again: only the unit switch back to 0 and to 1.
  gltest::resetCallCounts();
  program->setTexture("BASEMAP", ta, 0);
  program->setTexture("DETAILMAP", tb, 1);
  EXPECT_EQ(2, gltest::callCount("glActiveTexture"));
  EXPECT_EQ(0, gltest::callCount("glBindTexture"));
  EXPECT_EQ(0, gltest::callCount("glUniform1i"));
}

TEST_F(GLShaderPlatform, ATextureUnitBeyondTheCacheIsRefused) {
  build();
  lang::Ptr<gr::Texture> a = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
  // A full copy of the state cache, so that the comparison after the loop shows that a refused
  // unit changed no field.
  const GL_State before = GL_State::sm_current;
  gltest::resetCallCounts();
  // 8 is the first unit past the valid range, 9 lies further out and -1 lies below it.
  for (int unit : {8, 9, -1}) {
    EXPECT_EQ("Texture unit " + std::to_string(unit) + " is out of range (0..7)",
              messageOf([&] { program->setTexture("BASEMAP", static_cast<gr::GL_Texture*>(a.ptr()), unit); }));
    // Refused whether or not the program has the sampler.
    EXPECT_THROW(program->setTexture("MISSING", static_cast<gr::GL_Texture*>(a.ptr()), unit), gr::GraphicsException);
  }
  EXPECT_EQ(0, std::memcmp(&before, &GL_State::sm_current, sizeof(GL_State)));
  EXPECT_EQ(0, gltest::totalCallCount()) << gltest::callCountSummary();
  // Unit 7 is the last one accepted and becomes the active unit.
  program->setTexture("BASEMAP", static_cast<gr::GL_Texture*>(a.ptr()), 7);
  EXPECT_EQ(unsigned(GL_TEXTURE7), GL_State::sm_current.m_activeTexture);
}

TEST_F(GLShaderPlatform, SharersSeeOneCache) {
  build();
  // Both pointers refer to one object. The cached value belongs to the program, so setting it
  // through the second pointer sends nothing.
  lang::Ptr<GL_Shader_Platform> shared = program;
  program->setFloat("ALPHA_FACTOR", 0.25f);
  shared->setFloat("ALPHA_FACTOR", 0.25f);
  EXPECT_EQ(1, gltest::callCount("glUniform1f"));
}

TEST_F(GLShaderPlatform, BeginAndEndMarkTheCurrentProgram) {
  build();
  program->begin();
  EXPECT_EQ(program.ptr(), GL_Shader_Platform::sm_currentPlatformShader);
  program->end();
  EXPECT_EQ(nullptr, GL_Shader_Platform::sm_currentPlatformShader);
  // begin and end only move the static pointer; switching the program in OpenGL is left to
  // GL_State, as build does it.
  EXPECT_EQ(0, gltest::callCount("glUseProgram"));
}

TEST_F(GLShaderPlatform, DestructionDeletesTheObjects) {
  build();
  const unsigned p = program->getProgramObject();
  const unsigned v = program->getVertexShader();
  // OpenGL merely marks a program for deletion while it is current, and glIsProgram would stay
  // true. The cache is cleared along with it so that both agree.
  GL_State::sm_current.m_programObject = 0;
  glUseProgram(0);
  program = nullptr;
  EXPECT_FALSE(glIsProgram(p));
  // A deleted shader lives on while it is attached to a program, so this also depends on the
  // program being gone.
  EXPECT_FALSE(glIsShader(v));
}

TEST_F(GLShaderPlatform, CompileAndLinkFailuresCarryTheLog) {
  open(64, 32);
  const std::string vs = messageOf([] { GL_Shader_Platform::compileVertexShader(source("#version 120\nvoid main() { nope; }\n"), "bad.vert"); });
  // find returning 0 means the message starts with this text; the size check below shows that a
  // compiler log follows it.
  EXPECT_EQ(0u, vs.find("Failed to compile vertex shader: bad.vert\n\n")) << vs;
  EXPECT_GT(vs.size(), std::strlen("Failed to compile vertex shader: bad.vert\n\n"));
  const std::string fs = messageOf([] { GL_Shader_Platform::compilePixelShader(source("#version 120\nvoid main() { gl_FragColor = x; }\n"), "bad.frag"); });
  EXPECT_EQ(0u, fs.find("Failed to compile fragment shader: bad.frag\n\n")) << fs;

  // A varying the vertex shader never declares does not link.
  GL_Shader_Platform p;
  const unsigned v = GL_Shader_Platform::compileVertexShader(source("#version 120\nvoid main() { gl_Position = vec4(0.0); }\n"), "v");
  // Each shader compiles by itself. The fragment shader reads a varying that the vertex shader
  // does not write, so the error appears only at the link.
  const unsigned f = GL_Shader_Platform::compilePixelShader(
      source("#version 120\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n"), "f");
  p.setVertexShader(v);
  p.setPixelShader(f);
  const std::string link = messageOf([&] { p.createShaderProgram(v, f); });
  EXPECT_EQ(0u, link.find("Failed to link shader!\n\n")) << link;
  // A failed link leaves no program object behind in p.
  EXPECT_EQ(0u, p.getProgramObject());
}

namespace {
// GLEW's entry points are function pointer variables, so a test can swap in a replacement. These
// hold the real targets for the two replacements to forward to.
PFNGLGETSHADERIVPROC s_realGetShaderiv;
PFNGLGETPROGRAMIVPROC s_realGetProgramiv;
// Forwards the query and then changes only the log length to 0, so the compile status still
// reports the failure.
void GLAPIENTRY noShaderLog(GLuint s, GLenum n, GLint* v) {
  s_realGetShaderiv(s, n, v);
  if (n == GL_INFO_LOG_LENGTH)
    *v = 0;
}
// The same for programs: the link status passes through unchanged.
void GLAPIENTRY noProgramLog(GLuint s, GLenum n, GLint* v) {
  s_realGetProgramiv(s, n, v);
  if (n == GL_INFO_LOG_LENGTH)
    *v = 0;
}
}  // namespace

TEST_F(GLShaderPlatform, AnEmptyInfoLogStillGivesTheMessage) {
  open(64, 32);
  // Saved after open, which installs the call counters, and put back once the messages are
  // collected, because the pointers are shared by the whole process.
  s_realGetShaderiv = glGetShaderiv;
  s_realGetProgramiv = glGetProgramiv;
  glGetShaderiv = noShaderLog;
  glGetProgramiv = noProgramLog;
  const std::string vs = messageOf([] { GL_Shader_Platform::compileVertexShader(source("#version 120\nnope\n"), "empty.vert"); });
  GL_Shader_Platform p;
  const unsigned v = GL_Shader_Platform::compileVertexShader(source("#version 120\nvoid main() { gl_Position = vec4(0.0); }\n"), "v");
  const unsigned f = GL_Shader_Platform::compilePixelShader(
      source("#version 120\nvarying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n"), "f");
  p.setVertexShader(v);
  p.setPixelShader(f);
  const std::string link = messageOf([&] { p.createShaderProgram(v, f); });
  glGetShaderiv = s_realGetShaderiv;
  glGetProgramiv = s_realGetProgramiv;
  // With no log to append, the message ends right after the blank line.
  EXPECT_EQ("Failed to compile vertex shader: empty.vert\n\n", vs);
  EXPECT_EQ("Failed to link shader!\n\n", link);
}

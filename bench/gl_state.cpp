// OpenGL calls that reach the driver per frame when the same passes are drawn
// again and again: the render-state cache and the uniform caches should let
// nothing through for unchanged state. Run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <gr/gl/GL_Texture.h>
#include <lang/Ptr.h>

#include <cstring>
#include <string>

#include "gl/GLCallCounter.h"
#include "gl/GLTestWindow.h"

namespace {

const char* kVertex =
    "#version 120\n"
    "attribute vec3 DT_POSITION;\n"
    "attribute vec2 DT_TEX0;\n"
    "uniform mat4 PROJTM;\n"
    "uniform float ALPHA_FACTOR;\n"
    "varying vec2 uv;\n"
    "void main() { uv = DT_TEX0; gl_Position = PROJTM * vec4(DT_POSITION, ALPHA_FACTOR); }\n";

const char* kFragment =
    "#version 120\n"
    "uniform sampler2D BASEMAP;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(BASEMAP, uv); }\n";

lang::Array<char> source(const char* text) {
  lang::Array<char> a;
  a.resize(int(std::strlen(text)) + 1);
  std::memcpy(a.begin(), text, std::strlen(text) + 1);
  return a;
}

struct Scene {
  lang::Ptr<gr::GL_Context> ctx;
  lang::Ptr<gr::GL_Shader_Platform> program;
  lang::Ptr<gr::Texture> texture;
  gr::GL_State opaque, blended;

  bool open(benchmark::State& state) {
    std::string error;
    if (!gltest::openWindow(256, 256, &error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    gr::GL_State::reset();
    ctx = new gr::GL_Context(256, 256, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
    gltest::installGlewCounters();
    program = new gr::GL_Shader_Platform;
    program->setVertexShader(gr::GL_Shader_Platform::compileVertexShader(source(kVertex), "bench.vert"));
    program->setPixelShader(gr::GL_Shader_Platform::compilePixelShader(source(kFragment), "bench.frag"));
    program->createShaderProgram(program->getVertexShader(), program->getPixelShader());
    texture = ctx->createTexture(64, 64, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
    opaque.m_programObject = program->getProgramObject();
    blended = opaque;
    blended.parse("EnableBlending", "TRUE");
    blended.parse("BlendFuncSrc", "SRC_ALPHA");
    blended.parse("BlendFuncDst", "ONE_MINUS_SRC_ALPHA");
    return true;
  }

  // One pass as a shader draws it: state, then every parameter pushed again.
  void pass(gr::GL_State& s, float alpha) {
    s.begin(false);
    program->begin();
    program->setMatrix(gr::Shader::PROJTM, ctx->projectionTransform());
    program->setFloat("ALPHA_FACTOR", alpha);
    program->setTexture("BASEMAP", static_cast<gr::GL_Texture*>(texture.ptr()), 0);
    program->end();
  }
};

// Ten identical blended passes per frame: after the first frame nothing changes.
void BM_IdenticalPasses(benchmark::State& state) {
  Scene scene;
  if (!scene.open(state))
    return;
  scene.pass(scene.blended, 0.5f);
  gltest::resetCallCounts();
  for (auto _ : state)
    for (int i = 0; i < 10; ++i)
      scene.pass(scene.blended, 0.5f);
  state.counters["gl_calls_per_frame"] = double(gltest::totalCallCount()) / double(state.iterations());
}
BENCHMARK(BM_IdenticalPasses);

// The 2D frame's fixed part: viewport, clip rectangle and a colour clear of an unchanged colour.
// The clear itself costs glClear and the two depth-mask calls around it (three calls per frame).
void BM_FrameSetup(benchmark::State& state) {
  Scene scene;
  if (!scene.open(state))
    return;
  const gr::Rect all(0, 0, 256, 256);
  scene.ctx->getRenderState2D().m_clipRect = all;
  gltest::resetCallCounts();
  for (auto _ : state) {
    scene.ctx->setViewport(all);
    scene.ctx->setClipRect(all);
    scene.ctx->clear(0xFF202020u, true, false, false);
  }
  state.counters["gl_calls_per_frame"] = double(gltest::totalCallCount()) / double(state.iterations());
  state.SetLabel(gltest::callCountSummary());
}
BENCHMARK(BM_FrameSetup);

// Alternating an opaque and a blended pass: blending on and off, the blend factors twice and
// the changed alpha uniform twice per frame.
void BM_AlternatingPasses(benchmark::State& state) {
  Scene scene;
  if (!scene.open(state))
    return;
  gltest::resetCallCounts();
  for (auto _ : state) {
    scene.pass(scene.opaque, 1.f);
    scene.pass(scene.blended, 0.5f);
  }
  state.counters["gl_calls_per_frame"] = double(gltest::totalCallCount()) / double(state.iterations());
  state.SetLabel(gltest::callCountSummary());
}
BENCHMARK(BM_AlternatingPasses);

}  // namespace

// 2D sprites on the OpenGL 2 back end: submitting and flushing 10 000 sprites
// per frame, of one image (one batch, one draw call) and alternating between
// two images (a batch per sprite). Counters: draw calls per frame, heap
// allocations (operator new) per steady frame, and CPU time per sprite
// ("s/sprite", the submitting thread's time). Run under xvfb-run.
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <GL/glew.h>
#include <gl/GLTestWindow.h>
#include <gr/Image.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <lang/Ptr.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kSprites = 10000;

struct Scene {
  lang::Ptr<gr::GL_Context> ctx;
  lang::Ptr<gr::Image> images[2];

  bool open() {
    if (ctx)
      return true;
    std::string err;
    if (!gltest::openWindow(kWidth, kHeight, &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
    gr::GL_State::reset();
    gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
    ctx = new gr::GL_Context(kWidth, kHeight, gr::Context::ORIENTATION_0, nullptr);
    ctx->setShaderPath(JU_GL2_SHADER_DIR);
    ctx->setViewport(gr::Rect(0, 0, kWidth, kHeight));
    for (int k = 0; k < 2; ++k) {
      images[k] = ctx->createImage(32, 32, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr);
      std::vector<unsigned char> px(32 * 32 * 4, static_cast<unsigned char>(100 + 100 * k));
      images[k]->blt(0, 0, px.data(), 32 * 4, 0, 32, 32, images[k]->format(), nullptr, gr::SurfaceFormat());
    }
    return true;
  }
};

Scene* s_scene = nullptr;

Scene& scene() {
  if (!s_scene)
    s_scene = new Scene;
  return *s_scene;
}

// One frame: 10k sprites in different places, every fourth one rotated, then the flush.
void frame(Scene& sc, int images, int n) {
  gr::GL_Context* ctx = sc.ctx;
  gr::RenderState2D& s = ctx->getRenderState2D();
  for (int i = 0; i < kSprites; ++i) {
    const float a = (i & 3) == 0 ? float((i + n) % 628) * 0.01f : 0.f;
    s.m_angle = a;
    s.m_axisX = math::float2(std::cos(a), std::sin(a));
    s.m_axisY = math::float2(-s.m_axisX.y, s.m_axisX.x);
    sc.images[i % images]->draw(ctx, float((i * 37) % (kWidth - 32)), float((i * 53) % (kHeight - 32)), 0, 0, 32,
                                32, 32.f, 32.f);
  }
  s.m_angle = 0.f;
  s.m_axisX = math::float2(1.f, 0.f);
  s.m_axisY = math::float2(0.f, 1.f);
  ctx->present();
}

void run(benchmark::State& state, int images) {
  Scene& sc = scene();
  if (!sc.open()) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  // Warm-up frames: shaders, pooled primitive and vertex arrays reach their steady size.
  for (int i = 0; i < 2; ++i)
    frame(sc, images, i);
  glFinish();
  sc.ctx->m_statistics.reset();
  int n = 0;
  long steadyAllocations = 0;
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    frame(sc, images, n++);
    steadyAllocations += benchsupport::allocations() - before;
    state.PauseTiming();
    glFinish();  // the driver's rasterising is not the submitting thread's time
    state.ResumeTiming();
  }
  const double frames = n > 0 ? double(n) : 1.0;
  state.counters["drawCalls/frame"] = double(sc.ctx->m_statistics.drawCalls) / frames;
  state.counters["batches/frame"] = double(sc.ctx->m_statistics.spriteBatches) / frames;
  state.counters["allocs/frame"] = double(steadyAllocations) / frames;
  state.counters["s/sprite"] =
      benchmark::Counter(kSprites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_GL2_Sprites10k_OneImage(benchmark::State& state) { run(state, 1); }
BENCHMARK(BM_GL2_Sprites10k_OneImage)->Unit(benchmark::kMillisecond);

void BM_GL2_Sprites10k_TwoImagesAlternating(benchmark::State& state) { run(state, 2); }
BENCHMARK(BM_GL2_Sprites10k_TwoImagesAlternating)->Unit(benchmark::kMillisecond);

// The engine's share alone: 10k sprites transformed and collected, the batch then dropped undrawn.
void BM_GL2_Sprites10k_SubmitOnly(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.open()) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  sc.ctx->getBatcher().enableFlushing(false);
  frame(sc, 1, 0);
  long steadyAllocations = 0;
  int n = 0;
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    sc.ctx->getBatcher().reset();
    sc.ctx->getBatcher().enableFlushing(false);
    frame(sc, 1, n++);
    steadyAllocations += benchsupport::allocations() - before;
  }
  sc.ctx->getBatcher().reset();
  state.counters["allocs/frame"] = double(steadyAllocations) / (n > 0 ? n : 1);
  state.counters["s/sprite"] =
      benchmark::Counter(kSprites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_GL2_Sprites10k_SubmitOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// The context and its images go while the window and the driver still stand.
int main(int argc, char** argv) {
  // As the game's program does: freed memory stays with the process (see the Linux platform library).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  delete s_scene;
  s_scene = nullptr;
  gltest::closeWindow();
  benchmark::Shutdown();
  return 0;
}

// 10 000 sprites of one image per frame on the fixed-function back end: the
// CPU transform and batching of every sprite, one flush, and the driver's work
// (glFinish) per frame. Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <gl/GLTestWindow.h>
#include <gr/Image.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_createContext.h>
#include <lang/Ptr.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kSprites = 10000;

struct Scene {
  lang::Ptr<gr::Context> ctx;
  lang::Ptr<gr::Image> image;
  bool ok = false;

  Scene() {
    std::string err;
    if (!gltest::openWindow(kWidth, kHeight, &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return;
    }
    ctx = gr::GL1_createContext(kWidth, kHeight, gr::Context::ORIENTATION_0, nullptr);
    image = ctx->createImage(32, 32, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
    std::vector<unsigned char> px(32 * 32 * 4, 200);
    image->blt(0, 0, px.data(), 32 * 4, 0, 32, 32, image->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
    ok = true;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void drawFrame(gr::Context* ctx, gr::Image* image, int frame) {
  gr::RenderState2D& s = ctx->getRenderState2D();
  for (int i = 0; i < kSprites; ++i) {
    // Every fourth sprite rotated, the rest axis-aligned, spread over the screen.
    const float a = (i & 3) == 0 ? float((i + frame) % 628) * 0.01f : 0.f;
    s.m_angle = a;
    s.m_axisX = math::float2(std::cos(a), std::sin(a));
    s.m_axisY = math::float2(-s.m_axisX.y, s.m_axisX.x);
    image->draw(ctx, float((i * 37) % (kWidth - 32)), float((i * 53) % (kHeight - 32)), 0, 0, 32, 32, 32.f, 32.f);
  }
  s.m_angle = 0.f;
  s.m_axisX = math::float2(1.f, 0.f);
  s.m_axisY = math::float2(0.f, 1.f);
}

// CPU side: transform, batch and submit 10k sprites (one draw call).
void BM_GL1_Sprites10k_Submit(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.ok) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    drawFrame(sc.ctx, sc.image, frame++);
    sc.ctx->present();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["drawCalls/frame"] = double(sc.ctx->m_statistics.drawCalls) / double(frame);
  state.SetItemsProcessed(state.iterations() * kSprites);
  sc.ctx->m_statistics.reset();
}
BENCHMARK(BM_GL1_Sprites10k_Submit)->Unit(benchmark::kMillisecond);

// Whole frame: clear, 10k sprites, present, and wait for the driver to finish.
void BM_GL1_Sprites10k_Frame(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.ok) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    sc.ctx->clear(0xFF000000u, true, true, false);
    drawFrame(sc.ctx, sc.image, frame++);
    sc.ctx->present();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
  sc.ctx->m_statistics.reset();
}
BENCHMARK(BM_GL1_Sprites10k_Frame)->Unit(benchmark::kMillisecond);

}  // namespace

// As the game's program does: freed memory stays with the process (see the Linux platform library).
int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

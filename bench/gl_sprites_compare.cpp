// 10 000 sprites of one image per frame, drawn by the fixed-function back end
// and by the OpenGL 2 back end in the same run, each on a fresh GL context; the
// second benchmark reports its time per frame over the first's ("gl2/gl1").
// Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <gl/GLTestWindow.h>
#include <gr/Image.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_createContext.h>
#include <lang/Ptr.h>

#include <chrono>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kSprites = 10000;

double s_gl1FrameSeconds = 0.0;

struct Scene {
  lang::Ptr<gr::Context> ctx;
  lang::Ptr<gr::Image> image;

  // A fresh GL context for each back end, so that each one's state shadow matches GL.
  bool open(bool gl2) {
    image = nullptr;
    ctx = nullptr;
    gltest::closeWindow();
    gr::GL1_State::sm_current = gr::GL1_State();
    gr::GL_State::sm_current = gr::GL_State();
    std::string err;
    if (!gltest::openWindow(kWidth, kHeight, &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
    if (gl2) {
      ctx = gr::GL_createContext(kWidth, kHeight, gr::Context::ORIENTATION_0, nullptr);
      ctx->setShaderPath(JU_GL2_SHADER_DIR);
    } else {
      ctx = gr::GL1_createContext(kWidth, kHeight, gr::Context::ORIENTATION_0, nullptr);
    }
    image = ctx->createImage(32, 32, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
    std::vector<unsigned char> px(32 * 32 * 4, 200);
    image->blt(0, 0, px.data(), 32 * 4, 0, 32, 32, image->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
    return true;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void drawFrame(gr::Context* ctx, gr::Image* image, int frame) {
  gr::RenderState2D& s = ctx->getRenderState2D();
  for (int i = 0; i < kSprites; ++i) {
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

// One frame: clear, 10k sprites, present, wait for the driver.
double runFrames(benchmark::State& state, Scene& sc) {
  int frame = 0;
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    sc.ctx->clear(0xFF000000u, true, true, false);
    drawFrame(sc.ctx, sc.image, frame++);
    sc.ctx->present();
    glFinish();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["drawCalls/frame"] = frame ? double(sc.ctx->m_statistics.drawCalls) / frame : 0.0;
  state.SetItemsProcessed(state.iterations() * kSprites);
  sc.ctx->m_statistics.reset();
  return frame ? total / frame : 0.0;
}

void BM_Sprites10k_GL1(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.open(false)) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  s_gl1FrameSeconds = runFrames(state, sc);
}
BENCHMARK(BM_Sprites10k_GL1)->Unit(benchmark::kMillisecond);

void BM_Sprites10k_GL2(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.open(true)) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  const double gl2 = runFrames(state, sc);
  if (s_gl1FrameSeconds > 0.0)
    state.counters["gl2/gl1"] = gl2 / s_gl1FrameSeconds;
  sc.image = nullptr;
  sc.ctx = nullptr;
}
BENCHMARK(BM_Sprites10k_GL2)->Unit(benchmark::kMillisecond);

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

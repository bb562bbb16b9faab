// Uploading a 2048x2048 RGBA image into an OpenGL 2 texture, packed and with
// rows further apart than their pixels. Run under xvfb-run.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <gr/gl/GL_Context.h>
#include <gr/Texture.h>
#include <gr/gl/GL_State.h>
#include <lang/Ptr.h>

#include <string>
#include <vector>

#include "gl/GLTestWindow.h"

namespace {

// Each benchmark opens its own window, resets the cached GL state and creates a context before it
// makes a texture. The timed part ends in glFinish, so it covers the driver's completed work and
// not just queued commands. upload() writes into one texture again and again and varies only the
// row pitch, while the mip benchmark creates a texture in every iteration.
const int kSize = 2048;

void upload(benchmark::State& state, int pitch) {
  std::string error;
  if (!gltest::openWindow(64, 64, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  gr::GL_State::reset();
  lang::Ptr<gr::GL_Context> ctx = new gr::GL_Context(64, 64, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
  lang::Ptr<gr::Texture> t = ctx->createTexture(kSize, kSize, 0, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
  std::vector<unsigned char> pixels(size_t(pitch) * kSize);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>(i * 7);
  for (auto _ : state) {
    t->blt(0, 0, pixels.data(), pitch, 0, kSize, kSize, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
    glFinish();
  }
  // Counts pixel bytes only, 2048 * 2048 * 4 = 16,777,216 per iteration, so row padding does not
  // inflate the pitched result. The cast comes first because 128 iterations already reach 2^31.
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_Upload2048Packed(benchmark::State& state) { upload(state, kSize * 4); }
BENCHMARK(BM_Upload2048Packed)->Unit(benchmark::kMillisecond);

// 64 extra bytes make each row 8256 bytes apart instead of 8192.
void BM_Upload2048Pitched(benchmark::State& state) { upload(state, kSize * 4 + 64); }
BENCHMARK(BM_Upload2048Pitched)->Unit(benchmark::kMillisecond);

// Creating the texture (storage of every level of a full chain) and uploading level 0.
void BM_Create2048WithMips(benchmark::State& state) {
  std::string error;
  if (!gltest::openWindow(64, 64, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  gr::GL_State::reset();
  lang::Ptr<gr::GL_Context> ctx = new gr::GL_Context(64, 64, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
  std::vector<unsigned char> pixels(size_t(kSize) * kSize * 4, 0x80);
  for (auto _ : state) {
    // Halving 2048 eleven times gives 1.
    lang::Ptr<gr::Texture> t = ctx->createTexture(kSize, kSize, 11, gr::SurfaceFormat::A8B8G8R8, nullptr, 0);
    t->blt(0, 0, pixels.data(), kSize * 4, 0, kSize, kSize, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
    glFinish();
  }
}
BENCHMARK(BM_Create2048WithMips)->Unit(benchmark::kMillisecond);

}  // namespace

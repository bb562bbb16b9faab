// Whole frames of 10 000 sprites of 32x32 images on both OpenGL back ends, as a
// game draws them: clear, draw, swap, glFinish, in a 1024x768 window. Cases:
// one opaque image, one translucent image, two images alternating (a batch per
// sprite), and one image with every sprite rotated and scaled.
//
// BM_RAW_GL_ONE_IMAGE is the yardstick: the one-image frame drawn with bare
// OpenGL as cheaply as it can be drawn (the quads in buffer objects uploaded
// once, a shader that only samples, no blending, one draw call), so what is left
// is the driver's rasterising. Its pixels equal the engine's one-image frame.
//
// Time is wall-clock milliseconds per frame. Counters per frame: draw calls,
// sprite batches, triangles (the context's statistics), page faults of the
// whole process (getrusage: the driver's threads included), CPU milliseconds of
// the whole process and heap allocations through operator new. The label carries a checksum of the pixels of one fixed
// frame, drawn after the timed ones: equal labels across builds mean
// pixel-identical output. Run under xvfb-run (scripts/bench does).
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <GL/glew.h>
#include <gl/GLTestWindow.h>
#include <gr/Image.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_RenderBatcher.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_RenderBatcher.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_createContext.h>
#include <lang/Ptr.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

const int kWidth = 1024;
const int kHeight = 768;
const int kSprites = 10000;
const int kImageSize = 32;

enum Backend { GL2, GL1 };
enum Case { ONE_IMAGE, ONE_TRANSLUCENT_IMAGE, TWO_IMAGES, ROTATED_SCALED };

// The present callback: swaps, except while a frame is read back.
bool s_swap = true;
void present() {
  if (s_swap)
    gltest::swapBuffers();
}

// A 32x32 image in bytes red, green, blue, alpha with a pattern, so that
// texture coordinates and filtering show in the checksum. Translucent images
// carry premultiplied colours.
std::vector<unsigned char> pattern(int seed, bool translucent) {
  std::vector<unsigned char> px(kImageSize * kImageSize * 4);
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) {
      unsigned char* p = &px[(y * kImageSize + x) * 4];
      const int a = translucent ? 64 + ((x * 5 + y * 3) & 127) : 255;
      p[0] = static_cast<unsigned char>(((x * 8 + seed * 90) & 255) * a / 255);
      p[1] = static_cast<unsigned char>(((y * 8 + seed * 40) & 255) * a / 255);
      p[2] = static_cast<unsigned char>((((x ^ y) * 8) & 255) * a / 255);
      p[3] = static_cast<unsigned char>(a);
    }
  }
  return px;
}

struct Scene {
  int backend = -1;
  lang::Ptr<gr::Context> ctx;
  lang::Ptr<gr::Image> opaque[2];
  lang::Ptr<gr::Image> translucent;

  void close() {
    opaque[0] = opaque[1] = translucent = nullptr;
    ctx = nullptr;
    gltest::closeWindow();
    backend = -1;
  }

  // A fresh OpenGL context for each back end, so that each one's state cache matches OpenGL.
  bool open(Backend b, std::string* err) {
    if (backend == b)
      return true;
    close();
    gr::GL_State::reset();
    gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
    gr::GL1_State::sm_current = gr::GL1_State();
    if (!gltest::openWindow(kWidth, kHeight, err))
      return false;
    if (b == GL2) {
      ctx = gr::GL_createContext(kWidth, kHeight, gr::Context::ORIENTATION_0, present);
      ctx->setShaderPath(JU_GL2_SHADER_DIR);
    } else {
      ctx = gr::GL1_createContext(kWidth, kHeight, gr::Context::ORIENTATION_0, present);
    }
    ctx->setViewport(gr::Rect(0, 0, kWidth, kHeight));
    const gr::SurfaceFormat rgba(gr::SurfaceFormat::A8B8G8R8);
    for (int k = 0; k < 3; ++k) {
      gr::Image* image = ctx->createImage(kImageSize, kImageSize, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
      const std::vector<unsigned char> px = pattern(k, k == 2);
      image->blt(0, 0, px.data(), kImageSize * 4, 0, kImageSize, kImageSize, rgba, nullptr, gr::SurfaceFormat());
      if (k < 2)
        opaque[k] = image;
      else
        translucent = image;
    }
    backend = b;
    return true;
  }

  void flush() {
    if (backend == GL2)
      static_cast<gr::GL_Context*>(ctx.ptr())->getBatcher().flush();
    else
      static_cast<gr::GL1_Context*>(ctx.ptr())->getBatcher()->flush();
  }
};

Scene* s_scene = nullptr;

Scene& scene() {
  if (!s_scene)
    s_scene = new Scene;
  return *s_scene;
}

// Sprite i's top left corner.
float spriteX(int i) { return float((i * 37) % (kWidth - 32)); }
float spriteY(int i) { return float((i * 53) % (kHeight - 32)); }

// The sprites of frame n: spread over the screen at whole pixels (ROTATED_SCALED:
// every one turned about its centre and scaled by 0.5 to 2).
void drawSprites(Scene& sc, Case c, int n) {
  gr::Context* ctx = sc.ctx;
  gr::RenderState2D& s = ctx->getRenderState2D();
  for (int i = 0; i < kSprites; ++i) {
    gr::Image* image = c == ONE_TRANSLUCENT_IMAGE ? sc.translucent.ptr()
                       : c == TWO_IMAGES          ? sc.opaque[i & 1].ptr()
                                                  : sc.opaque[0].ptr();
    float size = float(kImageSize);
    float a = 0.f;
    if (c == ROTATED_SCALED) {
      a = float((i * 7 + n) % 628) * 0.01f;
      size = float(kImageSize) * (0.5f + float(i % 16) * 0.1f);
    }
    s.m_angle = a;
    s.m_axisX = math::float2(std::cos(a), std::sin(a));
    s.m_axisY = math::float2(-s.m_axisX.y, s.m_axisX.x);
    s.m_pivot = math::float2(size * 0.5f, size * 0.5f);
    image->draw(ctx, spriteX(i), spriteY(i), 0, 0, kImageSize,
                kImageSize, size, size);
  }
  s.m_angle = 0.f;
  s.m_axisX = math::float2(1.f, 0.f);
  s.m_axisY = math::float2(0.f, 1.f);
  s.m_pivot = math::float2(0.f, 0.f);
}

void frame(Scene& sc, Case c, int n) {
  sc.ctx->clear(0xFF203040u, true, true, false);
  drawSprites(sc, c, n);
  sc.ctx->present();
  glFinish();
}

long pageFaults() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

// CPU seconds of the whole process (all threads, the driver's included): less
// sensitive to a busy machine than the wall-clock time.
double processCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// FNV-1a over the pixels of frame 0, read back before it is swapped.
uint32_t frameChecksum(Scene& sc, Case c) {
  sc.ctx->clear(0xFF203040u, true, true, false);
  drawSprites(sc, c, 0);
  sc.flush();
  std::vector<unsigned char> px(size_t(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  s_swap = false;
  sc.ctx->present();
  s_swap = true;
  uint32_t h = 2166136261u;
  for (unsigned char b : px)
    h = (h ^ b) * 16777619u;
  return h;
}

void run(benchmark::State& state, Backend b, Case c) {
  Scene& sc = scene();
  std::string err;
  if (!sc.open(b, &err)) {
    state.SkipWithError(("no OpenGL window (run under xvfb-run): " + err).c_str());
    return;
  }
  // Warm-up: shaders, pooled primitives, vertex arrays and the driver's buffers reach their steady size.
  for (int i = 0; i < 3; ++i)
    frame(sc, c, i);
  sc.ctx->m_statistics.reset();
  int n = 0;
  long allocations = 0;
  const long faults0 = pageFaults();
  const double cpu0 = processCpuSeconds();
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    frame(sc, c, n++);
    allocations += benchsupport::allocations() - before;
  }
  const long faults = pageFaults() - faults0;
  const double cpu = processCpuSeconds() - cpu0;
  const double frames = n > 0 ? double(n) : 1.0;
  const gr::Context::Statistics& st = sc.ctx->m_statistics;
  state.counters["drawCalls"] = double(st.drawCalls) / frames;
  state.counters["batches"] = double(st.spriteBatches) / frames;
  state.counters["triangles"] = double(st.triangles) / frames;
  state.counters["faults"] = double(faults) / frames;
  state.counters["allocs"] = double(allocations) / frames;
  state.counters["cpuMs"] = cpu * 1e3 / frames;
  char label[32];
  std::snprintf(label, sizeof label, "pixels=%08x", frameChecksum(sc, c));
  state.SetLabel(label);
  sc.ctx->m_statistics.reset();
}

GLuint compileShader(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// The one-image frame in bare OpenGL 2, in a window of its own.
struct RawFrame {
  GLuint program = 0, texture = 0, buffers[2] = {0, 0};

  bool open(std::string* err) {
    scene().close();
    if (!gltest::openWindow(kWidth, kHeight, err))
      return false;
    if (glewInit() != GLEW_OK) {
      *err = "GLEW does not initialise";
      return false;
    }
    program = glCreateProgram();
    glAttachShader(program, compileShader(GL_VERTEX_SHADER,
                                          "uniform vec2 SCALE; attribute vec2 POS; attribute vec2 UV; varying vec2 v_uv;\n"
                                          "void main() { gl_Position = vec4(POS * SCALE + vec2(-1.0, 1.0), 0.0, 1.0); v_uv = UV; }"));
    glAttachShader(program, compileShader(GL_FRAGMENT_SHADER,
                                          "uniform sampler2D IMAGE; varying vec2 v_uv;\n"
                                          "void main() { gl_FragColor = texture2D(IMAGE, v_uv); }"));
    glBindAttribLocation(program, 0, "POS");
    glBindAttribLocation(program, 1, "UV");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      *err = "the yardstick's shaders do not link";
      return false;
    }
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "SCALE"), 2.f / kWidth, -2.f / kHeight);
    glUniform1i(glGetUniformLocation(program, "IMAGE"), 0);

    const std::vector<unsigned char> px = pattern(0, false);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kImageSize, kImageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());

    // Four corners and six 32-bit indices per sprite, uploaded once.
    std::vector<float> vertices;
    std::vector<GLuint> indices;
    for (int i = 0; i < kSprites; ++i) {
      const float x = spriteX(i), y = spriteY(i), s = float(kImageSize);
      const float corners[4][4] = {{x, y, 0, 0}, {x + s, y, 1, 0}, {x + s, y + s, 1, 1}, {x, y + s, 0, 1}};
      for (const auto& c : corners)
        vertices.insert(vertices.end(), c, c + 4);
      const GLuint b = GLuint(i * 4);
      for (GLuint k : {b, b + 1, b + 2, b, b + 2, b + 3})
        indices.push_back(k);
    }
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0x20 / 255.f, 0x30 / 255.f, 0x40 / 255.f, 1.f);
    return true;
  }

  void draw() {
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_INT, nullptr);
  }

  void close() {
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    gltest::closeWindow();
  }
};

void BM_RAW_GL_ONE_IMAGE(benchmark::State& state) {
  RawFrame raw;
  std::string err;
  if (!raw.open(&err)) {
    state.SkipWithError(("no OpenGL window (run under xvfb-run): " + err).c_str());
    return;
  }
  for (int i = 0; i < 3; ++i) {
    raw.draw();
    gltest::swapBuffers();
    glFinish();
  }
  const long faults0 = pageFaults();
  const double cpu0 = processCpuSeconds();
  long n = 0;
  for (auto _ : state) {
    raw.draw();
    gltest::swapBuffers();
    glFinish();
    ++n;
  }
  const double frames = n > 0 ? double(n) : 1.0;
  state.counters["drawCalls"] = 1;
  state.counters["faults"] = double(pageFaults() - faults0) / frames;
  state.counters["cpuMs"] = (processCpuSeconds() - cpu0) * 1e3 / frames;
  raw.draw();
  std::vector<unsigned char> px(size_t(kWidth) * kHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  uint32_t h = 2166136261u;
  for (unsigned char b : px)
    h = (h ^ b) * 16777619u;
  char label[32];
  std::snprintf(label, sizeof label, "pixels=%08x", h);
  state.SetLabel(label);
  raw.close();
}
BENCHMARK(BM_RAW_GL_ONE_IMAGE)->Unit(benchmark::kMillisecond)->UseRealTime();

#define JU_FRAME_BENCH(backend, c)                                             \
  void BM_##backend##_##c(benchmark::State& state) { run(state, backend, c); } \
  BENCHMARK(BM_##backend##_##c)->Unit(benchmark::kMillisecond)->UseRealTime()

JU_FRAME_BENCH(GL2, ONE_IMAGE);
JU_FRAME_BENCH(GL2, ONE_TRANSLUCENT_IMAGE);
JU_FRAME_BENCH(GL2, TWO_IMAGES);
JU_FRAME_BENCH(GL2, ROTATED_SCALED);
JU_FRAME_BENCH(GL1, ONE_IMAGE);
JU_FRAME_BENCH(GL1, ONE_TRANSLUCENT_IMAGE);
JU_FRAME_BENCH(GL1, TWO_IMAGES);
JU_FRAME_BENCH(GL1, ROTATED_SCALED);

}  // namespace

int main(int argc, char** argv) {
  // As the game's program does: freed memory stays with the process instead of
  // going back to the kernel at every frame (see the Linux platform library).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  // The context and its images go while the window and the driver still stand.
  if (s_scene)
    s_scene->close();
  delete s_scene;
  s_scene = nullptr;
  benchmark::Shutdown();
  return 0;
}

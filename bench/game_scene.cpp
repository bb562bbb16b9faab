// The game's world drawing on the OpenGL 2 back end: drawGameNative with 300
// objects (100 static ones through the masked batch, 150 moving blocks, 50
// birds) and both world particle lists at the hard limit (125 in-game
// particles drawn by it, 125 level particles drawn after it), then the flush.
// Counters: CPU time per frame (the submitting thread), draw calls and sprite
// batches per frame from the context statistics, heap allocations (operator
// new) per steady frame. Run under xvfb-run.
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include "GameLua.h"
#include "Particles.h"

#include <GL/glew.h>
#include <framework/FakeApp.h>
#include <framework/FakeOSInterface.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gl/GLTestWindow.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const int kWidth = 1024;
const int kHeight = 768;

const char* const kSceneScript =
    "function calculatePlaytime() end\n"
    "objects.world = {}\n"
    "for i = 0, 99 do\n"
    "  createBox('static' .. i, 'BLOCK', 1 + (i % 25) * 2, 30 + _G.math.floor(i / 25) * 1.5, 1.6, 0.8, 0, 0.5, 0.2, true, false, 1)\n"
    "  setTexture('static' .. i, 'material')\n"
    "end\n"
    "for i = 0, 149 do\n"
    "  createBox('block' .. i, 'BLOCK', 1 + (i % 25) * 2, 5 + _G.math.floor(i / 25) * 3, 1.6, 0.8, 1, 0.5, 0.2, true, false, 2)\n"
    "end\n"
    "for i = 0, 49 do\n"
    "  createCircle('bird' .. i, 'BIRD', 2 + (i % 25) * 2, 24 + _G.math.floor(i / 25) * 2, 0.4, 1, 0.5, 0.2, true, 3)\n"
    "end\n"
    "particleTable = { particles = { dust = { lifeTime = 100, sprites = {'P1', 'P2', 'P3'},\n"
    "  emitter_box = {minVelX = -5, maxVelX = 5, minVelY = -5, maxVelY = 5},\n"
    "  minAngleVel = -1, maxAngleVel = 1, minScaleBegin = 0.5, maxScaleBegin = 1.5, minScaleEnd = 1, maxScaleEnd = 1 } } }\n"
    "_G.particles.addParticles('dust', 125, 512, 380, 1000, 700, 0, true, false)\n"
    "_G.particles.addLevelParticles('dust', 125, 256, 190, 500, 350, 0, true)\n"
    "setTopLeft(0, 0)\n";

struct Scene {
  std::string root;
  frameworktest::FakeOSInterface os;
  std::unique_ptr<frameworktest::FakeApp> app;
  lang::Ptr<gr::GL_Context> ctx;
  lang::Ptr<lua::LuaState> state;
  lang::Ptr<game::LuaResources> res;
  lang::Ptr<GameLua> host;

  /** A sheet of one image with the sprites side by side. */
  void addSheet(const char* key, int width, int height, const std::vector<std::vector<int>>& sprites,
                const std::vector<const char*>& names) {
    const gr::SurfaceFormat format(gr::SurfaceFormat::A8R8G8B8);
    lang::Ptr<gr::Image> image = ctx->createImage(width, height, 0, format, nullptr);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF80C080u);
    image->blt(0, 0, pixels.data(), width * 4, 0, width, height, format, nullptr, gr::SurfaceFormat());
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
    for (size_t i = 0; i < sprites.size(); ++i)
      sheet->createSprite(names[i], sprites[i][0], sprites[i][1], sprites[i][2], sprites[i][3], sprites[i][4],
                          sprites[i][5]);
    res->getResources()->addSpriteSheet(key, sheet);
  }

  bool open() {
    if (host)
      return true;
    std::string err;
    if (!gltest::openWindow(kWidth, kHeight, &err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
    char pattern[] = "/tmp/bench-game-scene-XXXXXX";
    if (!mkdtemp(pattern))
      return false;
    root = pattern;
    io::AppDataInputStream::setRootPath(root.c_str());
    io::AppDataOutputStream::setRootPath(root.c_str());
    os.setDefaultDataPath(root);
    app.reset(new frameworktest::FakeApp(&os));

    gr::GL_State::reset();
    gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
    ctx = new gr::GL_Context(kWidth, kHeight, gr::Context::ORIENTATION_0, nullptr);
    ctx->setShaderPath(JU_GL2_SHADER_DIR);
    ctx->setViewport(gr::Rect(0, 0, kWidth, kHeight));

    state = new lua::LuaState;
    res = new game::LuaResources(state, ctx);
    host = new GameLua(app.get(), res->getResources(), state, ctx);
    addSheet("objects", 128, 64,
             {{0, 0, 32, 16, 16, 8}, {32, 0, 16, 16, 8, 8}, {48, 0, 8, 8, 4, 4}, {56, 0, 8, 8, 4, 4},
              {64, 0, 8, 8, 4, 4}},
             {"BLOCK", "BIRD", "P1", "P2", "P3"});
    addSheet("material", 64, 64, {}, {});
    try {
      state->compile(kSceneScript, int(std::char_traits<char>::length(kSceneScript)), "scene.lua", host);
    } catch (const lang::Exception& e) {
      std::fprintf(stderr, "%s\n", e.getMessage().format().c_str());
      return false;
    }
    return true;
  }

  void close() {
    host = nullptr;
    res = nullptr;
    state = nullptr;
    ctx = nullptr;
    app.reset();
    io::AppDataInputStream::setRootPath("");
    io::AppDataOutputStream::setRootPath("");
    std::error_code ignored;
    if (!root.empty())
      std::filesystem::remove_all(root, ignored);
  }
};

Scene* s_scene = nullptr;

Scene& scene() {
  if (!s_scene)
    s_scene = new Scene;
  return *s_scene;
}

void frame(Scene& sc) {
  sc.host->drawGame();
  sc.host->drawLevelParticles(0.f);
  sc.ctx->clear(0, false, false, false);  // flushes the 2D batch
}

void BM_GL2_DrawGame300Objects250Particles(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.open()) {
    state.SkipWithError("no OpenGL window (run under xvfb-run)");
    return;
  }
  // Warm-up frames: shaders, pooled primitives, the batch and the masked arrays reach their steady size.
  for (int i = 0; i < 3; ++i)
    frame(sc);
  glFinish();
  sc.ctx->m_statistics.reset();
  long steadyAllocations = 0;
  int n = 0;
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    frame(sc);
    steadyAllocations += benchsupport::allocations() - before;
    ++n;
    state.PauseTiming();
    glFinish();  // the driver's rasterising is not the submitting thread's time
    state.ResumeTiming();
  }
  const double frames = n > 0 ? double(n) : 1.0;
  state.counters["drawCalls/frame"] = double(sc.ctx->m_statistics.drawCalls) / frames;
  state.counters["batches/frame"] = double(sc.ctx->m_statistics.spriteBatches) / frames;
  state.counters["sprites/frame"] = double(sc.ctx->m_statistics.sprites) / frames;
  state.counters["allocs/frame"] = double(steadyAllocations) / frames;
}
BENCHMARK(BM_GL2_DrawGame300Objects250Particles)->Unit(benchmark::kMicrosecond);

}  // namespace

// The host, the cache and the context go while the window and the driver still stand.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (s_scene)
    s_scene->close();
  delete s_scene;
  s_scene = nullptr;
  gltest::closeWindow();
  benchmark::Shutdown();
  return 0;
}

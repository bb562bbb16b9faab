// The overlay console's render (hgr::Console::render) of 2,000 characters over
// two font pages on the recording fake context with its logging off: the page
// list, the glyph quads written into the pooled primitive and one draw per
// page. Counters: CPU time per character ("s/char") and heap allocations
// (operator new) per frame after the first ("allocs/frame"; the primitive
// comes from the context's pool and the page list keeps its capacity, so a
// steady console draws without allocating).
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <hgr/Console.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

const int kChars = 2000;

void BM_Console_Render2000CharsTwoPages(benchmark::State& state) {
  lang::Ptr<testgr::FakeContext> ctx = new testgr::FakeContext(1024, 768);
  ctx->m_logging = false;
  const gr::SurfaceFormat format(gr::SurfaceFormat::A8R8G8B8);
  lang::Ptr<gr::Texture> page0 = ctx->createTexture(256, 256, 0, format, nullptr, 0);
  lang::Ptr<gr::Texture> page1 = ctx->createTexture(256, 256, 0, format, nullptr, 0);
  lang::Ptr<hgr::Console> console = new hgr::Console(ctx, page0, 8, 12, 1, "console");
  console->addPage(page1, 1);

  // 25 lines of 80 characters, alternating between ASCII letters (page 0) and
  // Latin Extended-A letters (page 1, two bytes each in UTF-8).
  std::string line;
  for (int i = 0; i < 80; ++i) {
    if (i % 2 == 0) {
      line += char('a' + i % 26);
    } else {
      const int code = 0x100 + i;
      line += char(0xC0 | (code >> 6));
      line += char(0x80 | (code & 0x3F));
    }
  }
  for (int row = 0; row < kChars / 80; ++row)
    console->put(0.f, float(row * 12), line.c_str());
  if (console->chars().size() != kChars) {
    state.SkipWithError("unexpected character count");
    return;
  }

  // The first frame sizes the pooled primitive and the page list.
  console->render(ctx);
  long steadyAllocations = 0;
  long frames = 0;
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    console->render(ctx);
    steadyAllocations += benchsupport::allocations() - before;
    ++frames;
  }
  state.counters["allocs/frame"] = double(steadyAllocations) / double(frames > 0 ? frames : 1);
  state.counters["s/char"] =
      benchmark::Counter(kChars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_Console_Render2000CharsTwoPages)->Unit(benchmark::kMicrosecond);

}  // namespace

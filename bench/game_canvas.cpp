// The canvas painter's software path on the recording fake context (logging
// off): paint() of a 64 x 64 brush on a 512 x 512 canvas, which blends the
// brush and uploads the whole canvas ("brush px/s" counts the brush's pixels),
// and the blit alone over the same block ("items_per_second": pixels).
#include <benchmark/benchmark.h>

#include "CanvasPainter.h"

#include <gr/FakeContext.h>
#include <gr/RenderState2D.h>
#include <img/Fixtures.h>
#include <lang/Ptr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

const int CANVAS = 512;
const int BRUSH = 64;

/** A brush with every kind of alpha: transparent edges, a soft ring and an opaque core. */
uint32_t brushPixel( int x, int y )
{
	const int dx = x - BRUSH / 2;
	const int dy = y - BRUSH / 2;
	const int d2 = dx * dx + dy * dy;
	uint32_t alpha = 0;
	if (d2 < 16 * 16)
		alpha = 255;
	else if (d2 < 32 * 32)
		alpha = uint32_t(255 - (d2 - 256) * 255 / (1024 - 256));
	return alpha << 24 | 0x00C02010u;
}

/** A folder holding <folder>/c/brush_red.pvr, removed at the end. */
class BrushFolder
{
public:
	BrushFolder()
	{
		char pattern[] = "/tmp/bench-canvas-XXXXXX";
		if (!mkdtemp(pattern))
			std::abort();
		m_dir = pattern;
		fixtures::PvrOptions o;
		o.width = BRUSH;
		o.height = BRUSH;
		fixtures::Bytes data;
		for (int y = 0; y < BRUSH; ++y)
			for (int x = 0; x < BRUSH; ++x)
				fixtures::put32(data, brushPixel(x, y));
		const fixtures::Bytes file = fixtures::pvr(o, data);
		std::filesystem::create_directories(m_dir + "/c");
		std::ofstream out(m_dir + "/c/brush_red.pvr", std::ios::binary);
		out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
	}

	~BrushFolder()
	{
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}

	std::string base() const	{return m_dir + "/";}

private:
	std::string	m_dir;
};

void BM_CanvasPaint( benchmark::State& state )
{
	BrushFolder folder;
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext(1024, 768);
	context->m_logging = false;
	lang::String base = folder.base().c_str();
	lang::Ptr<CanvasPainter> painter = new CanvasPainter(context, nullptr, base, false);
	painter->initialize("c", CANVAS, CANVAS);
	painter->clearCanvas(0.2f, 0.4f, 0.6f, 1.f);
	int i = 0;
	for (auto _ : state)
	{
		// Positions spread over the canvas, some of them cut at its edges.
		const float x = float(i % 9) / 8.f;
		const float y = float(i / 9 % 9) / 8.f;
		painter->paint(CanvasPainter::BRUSH_RED, x, y, 0.f, 0.f, game::Anchor());
		++i;
	}
	benchmark::DoNotOptimize(painter->pixels());
	state.counters["brush px/s"] = benchmark::Counter(double(state.iterations()) * BRUSH * BRUSH,
		benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasPaint);

void BM_CanvasBlit( benchmark::State& state )
{
	const int size = int(state.range(0));
	std::vector<uint32_t> src(size_t(size) * size);
	for (int y = 0; y < size; ++y)
		for (int x = 0; x < size; ++x)
			src[size_t(y) * size + x] = brushPixel(x * BRUSH / size, y * BRUSH / size);
	std::vector<uint32_t> dst(size_t(CANVAS) * CANVAS, 0xFF996633u);
	gr::RenderState2D blend;
	blend.m_srcBlend = state.range(1) ? gr::RenderState2D::BLEND_SRCALPHA : gr::RenderState2D::BLEND_ONE;
	blend.m_dstBlend = gr::RenderState2D::BLEND_INVSRCALPHA;
	for (auto _ : state)
	{
		CanvasPainter::bitBltA8R8G8B8toA8B8G8R8(blend, dst.data() + 7 * CANVAS + 9, CANVAS * 4, src.data(), size * 4,
			size, size);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * size * size);
	state.SetLabel(state.range(1) ? "straight alpha" : "premultiplied");
}
BENCHMARK(BM_CanvasBlit)->Args({BRUSH, 1})->Args({BRUSH, 0})->Args({CANVAS - 16, 1});

} // namespace

// Pixel conversion, block decoding and triangle sorting.
#include <benchmark/benchmark.h>
#include <gr/DIPrimitive.h>
#include <gr/SortBuffer.h>
#include <gr/SurfaceFormat.h>
#include <lang/Ptr.h>
#include <cstdlib>
#include <vector>

using gr::SurfaceFormat;

namespace
{

// Times CPU work on reproducible pseudo-random data: noise() fills images from fixed seeds, and
// copyPixels, called on the destination format, converts them. Inputs are built before the timed
// loop, so only the conversion or the sort is measured. The sort benchmark builds one indexed mesh
// and sorts it for a camera that changes sides.
const int SIZE = 1024;

std::vector<uint8_t> noise(size_t bytes, unsigned seed)
{
	std::vector<uint8_t> v(bytes);
	for (size_t i = 0; i < bytes; ++i)
	{
		// Unsigned arithmetic wraps, which this generator needs. The byte comes from bits 16 to 23
		// because the lowest bits of such a sequence repeat after very few steps.
		seed = seed * 1103515245u + 12345u;
		v[i] = uint8_t(seed >> 16);
	}
	return v;
}

void BM_B8G8R8toA8B8G8R8(benchmark::State& state)
{
	const std::vector<uint8_t> src = noise(size_t(SIZE) * SIZE * 3, 1);
	std::vector<uint8_t> dst(size_t(SIZE) * SIZE * 4);
	for (auto _ : state)
	{
		SurfaceFormat(SurfaceFormat::A8B8G8R8).copyPixels(dst.data(), SIZE * 4, SurfaceFormat(), nullptr,
			SurfaceFormat::B8G8R8, src.data(), SIZE * 3, SurfaceFormat(), nullptr, SIZE, SIZE);
		benchmark::DoNotOptimize(dst.data());
	}
	state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}
BENCHMARK(BM_B8G8R8toA8B8G8R8)->Unit(benchmark::kMillisecond);

void BM_A8R8G8B8toP8(benchmark::State& state)
{
	const std::vector<uint8_t> src = noise(size_t(SIZE) * SIZE * 4, 2);
	const std::vector<uint8_t> palette = noise(256 * 4, 3);
	std::vector<uint8_t> dst(size_t(SIZE) * SIZE);
	for (auto _ : state)
	{
		// The palette belongs to the destination, so it goes in the first format and palette pair;
		// the source has none.
		SurfaceFormat(SurfaceFormat::P8).copyPixels(dst.data(), SIZE, SurfaceFormat::A8R8G8B8, palette.data(),
			SurfaceFormat::A8R8G8B8, src.data(), SIZE * 4, SurfaceFormat(), nullptr, SIZE, SIZE);
		benchmark::DoNotOptimize(dst.data());
	}
	state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}
BENCHMARK(BM_A8R8G8B8toP8)->Unit(benchmark::kMillisecond);

void BM_DXT5Decode(benchmark::State& state)
{
	const SurfaceFormat dxt5(SurfaceFormat::DXT5);
	const std::vector<uint8_t> src = noise(size_t(dxt5.getMemoryUsage(SIZE, SIZE)), 4);
	std::vector<uint8_t> dst(size_t(SIZE) * SIZE * 4);
	for (auto _ : state)
	{
		// The source pitch spans a row of 4x4 blocks, not of pixels: 256 blocks of 16 bytes, 4096
		// in all. Noise is valid input, since any 16 bytes decode as a DXT5 block.
		SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(dst.data(), SIZE * 4, SurfaceFormat(), nullptr,
			dxt5, src.data(), dxt5.getMemoryUsage(SIZE, 1), SurfaceFormat(), nullptr, SIZE, SIZE);
		benchmark::DoNotOptimize(dst.data());
	}
	state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}
BENCHMARK(BM_DXT5Decode)->Unit(benchmark::kMillisecond);

class BenchPrimitive : public gr::DIPrimitive
{
public:
	void setShader(gr::Shader*) override {}
	void render() override {}
	PrimType type() const override { return PRIM_TRI; }
	gr::Shader* shader() const override { return nullptr; }
};

void BM_SortTriangles20k(benchmark::State& state)
{
	const int triangles = 20000;
	lang::Ptr<BenchPrimitive> p = new BenchPrimitive;
	gr::VertexFormat f;
	f.addPosition(gr::VertexFormat::V3_32);
	// 20 000 triangles need 60 000 indices; vertices are shared in a grid
	const int vertices = 30000;
	p->setFormat(f, vertices, triangles * 3);
	std::vector<math::float4> pos(vertices);
	unsigned seed = 5;
	for (auto& v : pos)
	{
		seed = seed * 1103515245u + 12345u;
		v = math::float4(float(seed % 1000), float((seed >> 10) % 1000), float((seed >> 20) % 1000), 1.f);
	}
	p->setVertexPositions(0, pos.data(), vertices);
	std::vector<int> idx(size_t(triangles) * 3);
	for (size_t i = 0; i < idx.size(); ++i)
	{
		seed = seed * 1103515245u + 12345u;
		// The shift leaves 24 bits, so the cast cannot go negative and the index stays below the
		// vertex count.
		idx[i] = int((seed >> 8) % vertices);
	}
	p->setIndices(0, idx.data(), int(idx.size()));
	gr::SortBuffer buffer;
	bool flip = false;
	for (auto _ : state)
	{
		// Positions lie between 0 and 999, so the camera stands beyond alternate ends of the cloud
		// and the wanted order roughly reverses each time: x = 900 is 1900 away along x from -1000
		// but 1100 from 2000.
		const math::float3 camera(flip ? 2000.f : -1000.f, 500.f, 500.f);
		flip = !flip;
		p->sortBackToFront(camera, math::float4x4(1.f), nullptr, 0, buffer);
	}
	state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK(BM_SortTriangles20k)->Unit(benchmark::kMillisecond);

} // namespace

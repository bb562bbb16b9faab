// Loading 2048x2048 PNG, run-length TGA and NTX images; PNG loading against
// libpng's simplified API on the same file (compare BM_LoadPng with BM_LibpngSimplified).
#include <benchmark/benchmark.h>
#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <png.h>
#include <cstring>
#include <vector>

namespace
{

// Encodes one synthetic picture in memory as PNG, run-length TGA and NTX, then times decoding each
// form back to 32-bit pixels. Each encoder keeps its result in a function static and is called
// before the timed loop, so encoding is never measured and both PNG benchmarks read the same
// bytes. The three ImageReader benchmarks share load(). Throughput counts decoded bytes rather
// than file bytes, which keeps the formats comparable.
const int SIZE = 2048;
typedef std::vector<uint8_t> Bytes;

// A picture with smooth areas and some noise, RGBA.
Bytes picture()
{
	Bytes px(size_t(SIZE) * SIZE * 4);
	unsigned seed = 7;
	for (int y = 0; y < SIZE; ++y)
	{
		for (int x = 0; x < SIZE; ++x)
		{
			// The generator steps for every pixel from a fixed seed, so the picture is identical
			// on each run.
			seed = seed * 1103515245u + 12345u;
			uint8_t* p = &px[(size_t(y) * SIZE + x) * 4];
			// Noise covers the 64-pixel tiles whose column and row add up to a multiple of 5, such
			// as (0,0) and (1,4).
			const bool noisy = ((x / 64) + (y / 64)) % 5 == 0;
			// The divisors keep the ramps within a byte: 2047 / 8 and 4094 / 16 are both 255. Red
			// changes every 8 pixels, so runs in smooth areas are at most 8 pixels long.
			p[0] = uint8_t(x / 8);
			p[1] = uint8_t(y / 8);
			p[2] = noisy ? uint8_t(seed >> 16) : uint8_t((x + y) / 16);
			p[3] = 255;
		}
	}
	return px;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
	Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, but the function is needed: given a null one, libpng's stdio build
// falls back to a flush that treats the io pointer as a FILE.
void pngFlush(png_structp) {}

const Bytes& pngFile()
{
	static Bytes file;
	if (file.empty())
	{
		const Bytes px = picture();
		png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(p);
		png_set_write_fn(p, &file, pngWrite, pngFlush);
		png_set_IHDR(p, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_write_info(p, info);
		for (int y = 0; y < SIZE; ++y)
			png_write_row(p, const_cast<png_bytep>(&px[size_t(y) * SIZE * 4]));
		png_write_end(p, info);
		png_destroy_write_struct(&p, &info);
	}
	return file;
}

const Bytes& tgaFile()
{
	static Bytes file;
	if (file.empty())
	{
		const Bytes px = picture();
		// Type 10 is run-length true colour. Sizes are little-endian, 2048 giving 0x00, 0x08, and
		// 0x20 puts the origin at the top left, so rows are stored top down.
		const uint8_t header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
			uint8_t(SIZE & 0xFF), uint8_t(SIZE >> 8), uint8_t(SIZE & 0xFF), uint8_t(SIZE >> 8), 32, 0x20};
		file.assign(header, header + 18);
		for (int y = 0; y < SIZE; ++y)
		{
			int x = 0;
			while (x < SIZE)
			{
				const uint8_t* p = &px[(size_t(y) * SIZE + x) * 4];
				int run = 1;
				// A packet holds its count less one in seven bits, hence the limit of 128.
				// Stopping at SIZE keeps packets from crossing rows.
				while (x + run < SIZE && run < 128 && !std::memcmp(p, p + run * 4, 4))
					++run;
				if (run > 1)
				{
					// The high bit marks a run: 5 equal pixels become 0x84 and a single BGRA
					// pixel.
					file.push_back(uint8_t(0x80 | (run - 1)));
					file.insert(file.end(), {p[2], p[1], p[0], p[3]});
				}
				else
				{
					int lit = 1;
					// Literals extend while neighbours differ, so the first pixel of a following
					// run joins them: A B B gives the literal A B, then B starts the next packet.
					while (x + lit < SIZE && lit < 128 && std::memcmp(p + (lit - 1) * 4, p + lit * 4, 4))
						++lit;
					file.push_back(uint8_t(lit - 1));
					for (int i = 0; i < lit; ++i)
						file.insert(file.end(), {p[i * 4 + 2], p[i * 4 + 1], p[i * 4], p[i * 4 + 3]});
					run = lit;
				}
				x += run;
			}
		}
	}
	return file;
}

const Bytes& ntxFile()
{
	static Bytes file;
	if (file.empty())
	{
		const Bytes px = picture();
		const uint16_t header[7] = {260, SIZE, SIZE, uint16_t(gr::SurfaceFormat::A8B8G8R8), 0, 0, 0};
		file.resize(14);
		std::memcpy(file.data(), header, 14);
		file.insert(file.end(), px.begin(), px.end());
	}
	return file;
}

void load(benchmark::State& state, const Bytes& file, io::FileFormat format)
{
	Bytes out(size_t(SIZE) * SIZE * 4);
	for (auto _ : state)
	{
		// Reading uses up the stream, so each iteration makes a new one. The reader points to it
		// and is declared later, so its reference is dropped first.
		io::ByteArrayInputStream in(file.data(), int(file.size()));
		lang::Ptr<img::ImageReader> r = new img::ImageReader(&in, format);
		r->readSurface(out.data(), SIZE * 4, SIZE, SIZE, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}

void BM_LoadPng(benchmark::State& state) { load(state, pngFile(), io::FILEFORMAT_PNG); }
void BM_LoadTgaRle(benchmark::State& state) { load(state, tgaFile(), io::FILEFORMAT_TGA); }
void BM_LoadNtx(benchmark::State& state) { load(state, ntxFile(), io::FILEFORMAT_NTX); }

void BM_LibpngSimplified(benchmark::State& state)
{
	const Bytes& file = pngFile();
	Bytes out(size_t(SIZE) * SIZE * 4);
	for (auto _ : state)
	{
		png_image image;
		// libpng requires a zeroed structure with its version set before the read begins.
		std::memset(&image, 0, sizeof(image));
		image.version = PNG_IMAGE_VERSION;
		if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
			state.SkipWithError("begin_read failed");
		// Set after the begin call, which fills in the file's own format; the finish call then
		// converts to this one. Its row stride of 0 means tightly packed rows.
		image.format = PNG_FORMAT_RGBA;
		if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
			state.SkipWithError("finish_read failed");
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}

BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNtx)->Unit(benchmark::kMillisecond);

} // namespace

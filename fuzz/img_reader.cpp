// Every image reader through img::ImageReader. The first byte chooses the
// file format (BMP, TGA, PNG, PVR, NTX); the rest is the file. Every surface
// is read both in the file's own format and as A8R8G8B8.
#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	static const io::FileFormat formats[5] = {
		io::FILEFORMAT_BMP, io::FILEFORMAT_TGA, io::FILEFORMAT_PNG, io::FILEFORMAT_PVR, io::FILEFORMAT_NTX};
	const io::FileFormat format = formats[data[0] % 5];
	const bool ownFormat = (data[0] / 5) & 1;
	io::ByteArrayInputStream in(data + 1, int(size - 1));
	try
	{
		lang::Ptr<img::ImageReader> reader = new img::ImageReader(&in, format);
		for (int s = 0; s < reader->surfaces() && s < 64; ++s)
		{
			const int w = reader->surfaceWidth();
			const int h = reader->surfaceHeight();
			// keep the fuzzer's memory bounded; the readers allow far larger images
			if (int64_t(w) * h > (1 << 22))
				break;
			const gr::SurfaceFormat target = ownFormat ? reader->format() : gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8);
			const int pitch = target.getMemoryUsage(w, 1);
			const int64_t bytes = int64_t(pitch) * h > target.getMemoryUsage(w, h) ? int64_t(pitch) * h : target.getMemoryUsage(w, h);
			std::vector<uint8_t> dst(size_t(bytes > 0 ? bytes : 1));
			uint32_t palette[256];
			std::memset(palette, 0, sizeof(palette));
			const bool paletted = target.paletteEntries() > 0;
			reader->readSurface(dst.data(), pitch, w, h, target, paletted ? palette : nullptr,
				paletted ? gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8) : gr::SurfaceFormat());
		}
	}
	catch (const lang::Throwable&)
	{
	}
	return 0;
}

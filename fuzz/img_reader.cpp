// Every image reader through img::ImageReader, called exactly as its users call
// it. The first byte chooses the file format (BMP, TGA, PNG, PVR, NTX) and the
// caller; the rest is the file.
//   - as the OpenGL contexts load textures and images: every mip level into a
//     buffer of the texture format's getMemoryUsage(w, h) bytes, rows
//     getMemoryUsage(w, 1) apart, in the format the texture gets;
//   - as img::Image loads pixels: A8R8G8B8 rows of w x 4 bytes.
// Buffers are exactly that large, so a reader that writes past what its
// callers allocate is caught.
#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <cstdint>
#include <vector>

namespace
{

// The format both OpenGL contexts give a texture created in format f.
gr::SurfaceFormat textureFormat(const gr::SurfaceFormat& f)
{
	switch (f.type())
	{
	case gr::SurfaceFormat::R8G8B8:		return gr::SurfaceFormat::B8G8R8;
	case gr::SurfaceFormat::A8R8G8B8:
	case gr::SurfaceFormat::P8:			return gr::SurfaceFormat::A8B8G8R8;
	default:							return f;
	}
}

void readLikeTheContexts(img::ImageReader& reader)
{
	const gr::SurfaceFormat f = textureFormat(reader.format());
	for (int i = 0; i < reader.mipLevels(); ++i)
	{
		const int w = reader.surfaceWidth();
		const int h = reader.surfaceHeight();
		std::vector<uint8_t> buffer(size_t(f.getMemoryUsage(w, h)));
		reader.readSurface(buffer.data(), f.getMemoryUsage(w, 1), w, h, f, nullptr, gr::SurfaceFormat());
	}
}

void readLikeImage(img::ImageReader& reader)
{
	const int w = reader.surfaceWidth();
	const int h = reader.surfaceHeight();
	std::vector<uint32_t> pixels(size_t(w) * size_t(h));
	reader.readSurface(pixels.data(), w * 4, w, h, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	static const io::FileFormat formats[5] = {
		io::FILEFORMAT_BMP, io::FILEFORMAT_TGA, io::FILEFORMAT_PNG, io::FILEFORMAT_PVR, io::FILEFORMAT_NTX};
	const io::FileFormat format = formats[data[0] % 5];
	const bool asImage = (data[0] / 5) & 1;
	io::ByteArrayInputStream in(data + 1, int(size - 1));
	try
	{
		lang::Ptr<img::ImageReader> reader = new img::ImageReader(&in, format);
		if (asImage)
			readLikeImage(*reader);
		else
			readLikeTheContexts(*reader);
	}
	catch (const lang::Throwable&)
	{
	}
	return 0;
}

#ifndef TESTS_IMG_SUPPORT_H
#define TESTS_IMG_SUPPORT_H

#include "Fixtures.h"
#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <memory>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <string>

namespace support
{

// A stream over bytes that counts reads and may fail at a position. With
// lengthKnown false it cannot tell how many bytes remain, as a socket cannot.
class MemoryStream : public io::InputStream
{
public:
	fixtures::Bytes	data;
	size_t			pos = 0;
	int				reads = 0;
	int64_t			failAt = -1;
	bool			lengthKnown = true;
	std::string		name = "mem";

	explicit MemoryStream(const fixtures::Bytes& d) : data(d) {}
	int read(void* buffer, int size) override
	{
		++reads;
		if (failAt >= 0 && int64_t(pos + size) > failAt)
			lang::throwError(io::IOException(lang::Format("Disk on fire in {0}", name.c_str())));
		const size_t n = std::min(size_t(size), data.size() - pos);
		memcpy(buffer, data.data() + pos, n);
		pos += n;
		return int(n);
	}
	bool seek(int offset, SeekMode) override { pos = size_t(offset); return true; }
	int available() const override { return lengthKnown ? int(data.size() - pos) : -1; }
	lang::String toString() const override { return lang::String(name.c_str()); }
};

// The message of the exception of type E that f throws, or "" when it throws nothing.
template <class E, class F>
std::string messageOf(F f)
{
	try
	{
		f();
	}
	catch (const E& e)
	{
		return e.getMessage().format().c_str();
	}
	return "";
}

// Reads the first surface of an image as 0xAARRGGBB pixels.
inline std::vector<uint32_t> readArgb(const fixtures::Bytes& file, io::FileFormat format, int* width = nullptr, int* height = nullptr,
	bool lengthKnown = true)
{
	MemoryStream in(file);
	in.lengthKnown = lengthKnown;
	lang::Ptr<img::ImageReader> r = new img::ImageReader(&in, format);
	std::vector<uint32_t> px(size_t(r->surfaceWidth()) * r->surfaceHeight());
	r->readSurface(px.data(), r->surfaceWidth() * 4, r->surfaceWidth(), r->surfaceHeight(), gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	if (width)
		*width = r->surfaceWidth();
	if (height)
		*height = r->surfaceHeight();
	return px;
}

} // namespace support

#endif

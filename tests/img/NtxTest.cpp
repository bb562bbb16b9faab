/*
 * Checks how img::ImageReader handles NTX files: raw, with a palette, Huffman-compressed and in
 * block-compressed formats. ntx() builds each file from an NtxOptions and a payload of palette
 * bytes followed by pixel rows. Successful reads are compared byte for byte or as ARGB, and
 * in.reads shows how many stream reads a surface took. The error tests compare exact messages,
 * which also tell whether a limit was hit in the file, named mem, or in the decoded data, named
 * ByteArrayInputStream.
 */
#include "Support.h"
#include <io/DataCorruptedException.h>
#include <io/IOException.h>

using namespace fixtures;
using support::MemoryStream;
using support::messageOf;

namespace
{

// The values run 1, 8, 15, 22 and repeat only after 256 bytes, so a shifted or swapped row shows
// up in a comparison.
Bytes pixels(int n, int bytesPerPixel)
{
	Bytes b;
	for (int i = 0; i < n * bytesPerPixel; ++i)
		b.push_back(uint8_t(i * 7 + 1));
	return b;
}

// Only the constructor runs inside, so the failures tested through this must appear before any
// readSurface() call.
std::string ntxError(const NtxOptions& o, const Bytes& payload)
{
	Bytes f = ntx(o, payload);
	return messageOf<io::IOException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_NTX); });
}

} // namespace

TEST(NtxReader, OwnFormatInOneRead)
{
	NtxOptions o;
	o.width = 3;
	o.height = 2;
	const Bytes data = pixels(6, 4);
	MemoryStream in(ntx(o, data));
	img::ImageReader r(&in, io::FILEFORMAT_NTX);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::A8B8G8R8);
	EXPECT_EQ(r.surfaces(), 1);
	// Counted after construction so that header reads are left out.
	const int readsBefore = in.reads;
	uint8_t out[24];
	// The pitch of 12 equals one row of 3 pixels, so the rows touch and both can arrive in a
	// single 24-byte read.
	r.readSurface(out, 12, 3, 2, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(in.reads - readsBefore, 1);
	EXPECT_EQ(0, memcmp(out, data.data(), 24));
}

TEST(NtxReader, LargerPitchGoesRowByRow)
{
	NtxOptions o;
	o.width = 3;
	o.height = 2;
	const Bytes data = pixels(6, 4);
	MemoryStream in(ntx(o, data));
	img::ImageReader r(&in, io::FILEFORMAT_NTX);
	const int readsBefore = in.reads;
	// Rows are 16 bytes apart but hold 12. The 4 bytes between must keep their 0xEE, which rules
	// out one read for both rows.
	uint8_t out[32];
	memset(out, 0xEE, sizeof(out));
	r.readSurface(out, 16, 3, 2, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(in.reads - readsBefore, 2);
	EXPECT_EQ(0, memcmp(out, data.data(), 12));
	EXPECT_EQ(out[12], 0xEE);
	EXPECT_EQ(0, memcmp(out + 16, data.data() + 12, 12));
	// and into another format
	MemoryStream in2(ntx(o, data));
	img::ImageReader r2(&in2, io::FILEFORMAT_NTX);
	uint32_t argb[6];
	r2.readSurface(argb, 12, 3, 2, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	// File bytes are red, green, blue, alpha. The first four are 1, 8, 15 and 22, which gives
	// 0x1601080F.
	EXPECT_EQ(argb[0], uint32_t(data[3]) << 24 | uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2]);
}

TEST(NtxReader, PaletteExpansion)
{
	NtxOptions o;
	o.width = 20;
	o.height = 18;	// two blocks of rows: 16 and 2
	o.format = gr::SurfaceFormat::B8G8R8;
	o.paletteEntries = 3;
	// Three entries of 3 bytes; the indices follow straight after these nine bytes.
	Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	Bytes idx;
	for (int i = 0; i < 20 * 18; ++i)
		idx.push_back(uint8_t(i % 3));
	payload.insert(payload.end(), idx.begin(), idx.end());
	MemoryStream in(ntx(o, payload));
	img::ImageReader r(&in, io::FILEFORMAT_NTX);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::P8);
	EXPECT_EQ(r.paletteFormat(), gr::SurfaceFormat::B8G8R8);
	std::vector<uint8_t> out(20 * 18 * 3);
	// The target has the palette's own format, so each index is replaced by its 3-byte entry:
	// index 1 yields 4, 5, 6.
	r.readSurface(out.data(), 60, 20, 18, gr::SurfaceFormat::B8G8R8, nullptr, gr::SurfaceFormat());
	for (int i = 0; i < 20 * 18; ++i)
	{
		ASSERT_EQ(out[3 * i], payload[3 * (i % 3)]) << i;
		ASSERT_EQ(out[3 * i + 2], payload[3 * (i % 3) + 2]) << i;
	}
	// converted through the palette
	MemoryStream in2(ntx(o, payload));
	img::ImageReader r2(&in2, io::FILEFORMAT_NTX);
	std::vector<uint32_t> argb(20 * 18);
	r2.readSurface(argb.data(), 80, 20, 18, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(argb[1], 0xFF040506u);	// B8G8R8 entries hold red, green, blue
}

TEST(NtxReader, HuffmanCompressed)
{
	NtxOptions o;
	o.width = 5;
	o.height = 3;
	o.format = gr::SurfaceFormat::R5G6B5;
	o.compress = true;
	Bytes data;
	for (int i = 0; i < 15; ++i)
		put16(data, (i % 4) * 0x1111);
	int w = 0;
	auto px = support::readArgb(ntx(o, data), io::FILEFORMAT_NTX, &w);
	EXPECT_EQ(w, 5);
	// Blue 17 shifted left by 3 is 0x88, green 8 shifted by 2 is 0x20, and red 2 shifted by 3 is
	// 0x10.
	EXPECT_EQ(px[1], 0xFF102088u);	// 0x1111: r 2, g 8, b 17 shifted up
	EXPECT_EQ(px[4], 0xFF000000u);
	// with a palette
	o = NtxOptions();
	o.width = 3;
	o.height = 1;
	o.format = gr::SurfaceFormat::A8R8G8B8;
	o.paletteEntries = 2;
	o.compress = true;
	// Two 4-byte entries and three indices make 11 bytes, so ntx() adds a padding byte and
	// declares 6 values. The reader has to accept that spare byte.
	Bytes payload;
	put32(payload, 0x11223344);
	put32(payload, 0xAABBCCDD);
	payload.push_back(1);
	payload.push_back(0);
	payload.push_back(1);
	px = support::readArgb(ntx(o, payload), io::FILEFORMAT_NTX);
	// The palette format has alpha, and it must survive: 0xAA, not 0xFF.
	EXPECT_EQ(px[0], 0xAABBCCDDu);
	EXPECT_EQ(px[1], 0x11223344u);
}

TEST(NtxReader, Errors)
{
	NtxOptions o;
	// 258 and 261 lie just outside the accepted range on either side.
	o.version = 258;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has incorrect version (258, expected to be from 259 to 260");
	o.version = 261;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has incorrect version (261, expected to be from 259 to 260");

	// a unit count smaller than the palette and rows need: the read from the decoded data fails
	o = NtxOptions();
	o.format = gr::SurfaceFormat::A8R8G8B8;
	o.paletteEntries = 4;
	o.compress = true;
	// Four values are 8 bytes, but the palette alone needs 4 * 4 = 16. The message names the
	// stream over the decoded data, not the file.
	o.unitCount = 4;
	Bytes payload = pixels(4, 4);
	payload.insert(payload.end(), {0, 1, 2, 3});
	EXPECT_EQ(ntxError(o, payload), "Failed to read 16 bytes from ByteArrayInputStream");
	// a unit count larger than the image
	o.unitCount = 1000000;
	EXPECT_EQ(ntxError(o, payload), "NTX file mem has compressed size 1000000 that does not match the image");
	// bad Huffman data
	o.unitCount = -1;
	Bytes f = ntx(o, payload);
	// Cuts the end of the packed data. Only the exception type and a non-empty text are checked.
	f.resize(f.size() - 2);
	std::string msg = messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_NTX); });
	EXPECT_FALSE(msg.empty());

	o = NtxOptions();
	// An 8-bit index reaches 256 entries at most.
	o.paletteEntries = 300;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid palette (300 entries of 32 bits)");
	o.paletteEntries = 2;
	// This format has 64 bits per entry, so the entry size is refused although a count of 2 is
	// fine.
	o.format = gr::SurfaceFormat::A16B16G16R16F;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid palette (2 entries of 64 bits)");
	o = NtxOptions();
	o.format = 44;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid pixel format (44)");
	o = NtxOptions();
	// At 16 bytes per pixel this would be more than 68 GB, so the size has to be refused before
	// anything is allocated.
	o.width = 65535;
	o.height = 65535;
	o.format = gr::SurfaceFormat::A32B32G32R32F;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "Image size 65535x65535 of mem is too large");
	// too short, on a stream that cannot tell its length: the row read fails
	o = NtxOptions();
	// Three pixels give 12 of the 16 bytes: the first row is complete, the second finds 4 of its
	// 8.
	EXPECT_EQ(messageOf<io::IOException>([&] { support::readArgb(ntx(o, pixels(3, 4)), io::FILEFORMAT_NTX, nullptr, nullptr, false); }),
		"Failed to read 8 bytes from mem");
}

TEST(NtxReader, BlockCompressedFormatsAreReadWhole)
{
	// Read as the contexts do: a buffer of the format's memory usage, rows
	// getMemoryUsage(width, 1) apart. The data must land in it whole, never
	// row by row past its end.
	struct Case { gr::SurfaceFormat::SurfaceFormatType format; int width; int height; };
	const Case cases[] = {
		{gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP, 4, 4},
		{gr::SurfaceFormat::RGB_PVRTC_GL_2BPP, 16, 8},
		{gr::SurfaceFormat::ETC1_RGB_4BPP, 8, 8},
		{gr::SurfaceFormat::ETC1_RGB_4BPP, 6, 2},
		{gr::SurfaceFormat::DXT1, 4, 4},
		{gr::SurfaceFormat::DXT5, 12, 4},
	};
	for (const Case& c : cases)
	{
		const gr::SurfaceFormat f(c.format);
		NtxOptions o;
		o.format = c.format;
		o.width = c.width;
		o.height = c.height;
		// Taken from the format, not from width times height, because these formats store whole
		// blocks. Even the 6x2 case occupies full blocks.
		const int bytes = f.getMemoryUsage(c.width, c.height);
		const Bytes data = pixels(bytes, 1);
		MemoryStream in(ntx(o, data));
		img::ImageReader r(&in, io::FILEFORMAT_NTX);
		EXPECT_EQ(r.format(), f);
		std::vector<uint8_t> buffer(size_t(bytes), 0);
		r.readSurface(buffer.data(), f.getMemoryUsage(c.width, 1), c.width, c.height, f, nullptr, gr::SurfaceFormat());
		EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), data) << f.toString();
		// the same Huffman-compressed
		o.compress = true;
		MemoryStream cin(ntx(o, data));
		img::ImageReader cr(&cin, io::FILEFORMAT_NTX);
		std::vector<uint8_t> cbuffer(size_t(bytes), 0);
		cr.readSurface(cbuffer.data(), f.getMemoryUsage(c.width, 1), c.width, c.height, f, nullptr, gr::SurfaceFormat());
		EXPECT_EQ(Bytes(cbuffer.begin(), cbuffer.end()), data) << f.toString();
	}
	// a 22-byte 4x4 PVRTC file holds 8 of the 32 bytes its size needs
	NtxOptions o;
	o.format = gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP;
	o.width = 4;
	o.height = 4;
	// Sixteen pixels at 4 bits would be 8 bytes, but PVRTC at this rate needs at least 8x8 pixels'
	// worth, 32 bytes. With the 14-byte header the file is 22 bytes. Both checks below fail while
	// constructing, so this data is read there and not in readSurface().
	const Bytes f = ntx(o, pixels(8, 1));
	EXPECT_EQ(f.size(), 22u);
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_NTX); }),
		"Image data of mem is shorter than its header declares (32 bytes, 8 available)");
	// and on a stream that cannot tell its length, the whole read fails
	EXPECT_EQ(messageOf<io::IOException>([&] { MemoryStream in(f); in.lengthKnown = false; img::ImageReader r(&in, io::FILEFORMAT_NTX); }),
		"Failed to read 32 bytes from mem");
}

TEST(NtxReader, HeaderSizesAreCheckedBeforeAllocating)
{
	// 8192x8192 A32B32G32R32F, Huffman-compressed, declaring 0x20000000 values in a 35-byte file
	NtxOptions o;
	o.width = 8192;
	o.height = 8192;
	o.format = gr::SurfaceFormat::A32B32G32R32F;
	o.compress = true;
	// 8192 * 8192 * 16 bytes is exactly 0x20000000 values of 2 bytes. The count therefore agrees
	// with the image, and only a comparison with the compressed size can refuse it.
	o.unitCount = 0x20000000;
	Bytes f = ntx(o, Bytes(4, 0));
	EXPECT_LE(f.size(), 40u);
	// The header takes 14 bytes and the value count 4; the rest is compressed data.
	const std::string packed = std::to_string(f.size() - 18);
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_NTX); }),
		"NTX file mem declares 536870912 values, more than its " + packed + " bytes of compressed data hold");

	// 11520x11520 with a palette, 38 bytes: refused before a surface of 132 MB is made for it
	o = NtxOptions();
	o.width = 11520;
	o.height = 11520;
	o.format = gr::SurfaceFormat::A8R8G8B8;
	o.paletteEntries = 2;
	// The 24 payload bytes hold 8 of palette, which leaves 16 for the indices, while 11520 * 11520
	// are needed at one byte each.
	f = ntx(o, pixels(6, 4));
	EXPECT_EQ(f.size(), 38u);
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_NTX); }),
		"Image data of mem is shorter than its header declares (132710400 bytes, 16 available)");
	// the same compressed: checked against the decoded data
	o.compress = true;
	// 64 * 64 indices need 4096 bytes, and the 24 decoded ones again leave 16 after the palette.
	o.width = 64;
	o.height = 64;
	EXPECT_EQ(messageOf<io::DataCorruptedException>([&] { MemoryStream in(ntx(o, pixels(6, 4))); img::ImageReader r(&in, io::FILEFORMAT_NTX); }),
		"Image data of ByteArrayInputStream is shorter than its header declares (4096 bytes, 16 available)");

	// sizes and formats with no pixels
	o = NtxOptions();
	o.width = 0;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid size (0x2)");
	o = NtxOptions();
	o.height = 0;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid size (2x0)");
	o = NtxOptions();
	o.format = 0;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid pixel format (0)");
	o = NtxOptions();
	// A block format has no size for a single pixel, so the entry size is reported as 0 bits and
	// cannot serve for a palette.
	o.format = gr::SurfaceFormat::DXT1;
	o.paletteEntries = 2;
	EXPECT_EQ(ntxError(o, pixels(4, 4)), "NTX file mem has invalid palette (2 entries of 0 bits)");
}

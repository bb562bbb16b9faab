/*
 * Checks how img::ImageReader reads PVR textures that pvr() builds in memory from a PvrOptions and
 * the pixel data. The constructor validates the header and the data length, which is why pvrError
 * only constructs a reader; readSurface then hands out one surface per call and moves on to the
 * next. The tests cover the order of mip levels and cube faces, the mapping of pixel types to
 * surface formats, block-compressed data and the messages for bad headers. Unless a test changes
 * the options, the texture is 4x4 with 32 bits per pixel.
 */
#include "Support.h"
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <lang/Exception.h>

using namespace fixtures;
using support::MemoryStream;
using support::messageOf;

namespace
{

// Returns the message the constructor throws, or "" if it accepts the file. Catching
// lang::Exception leaves the exact type unchecked; the last line of the Errors test looks at the
// type relation instead.
std::string pvrError(const PvrOptions& o, const Bytes& data)
{
	Bytes f = pvr(o, data);
	return messageOf<lang::Exception>([&] { MemoryStream in(f); img::ImageReader r(&in, io::FILEFORMAT_PVR); });
}

} // namespace

TEST(PvrReader, MipChain)
{
	PvrOptions o;
	o.width = 4;
	o.height = 2;
	// Counts the levels below the top one, so 1 means two levels: 4x2 and 2x1.
	o.storedMips = 1;
	Bytes data;
	for (int i = 0; i < 8; ++i)
		put32(data, 0xFF000000u | uint32_t(i));
	for (int i = 0; i < 2; ++i)
		put32(data, 0x80FFFFFFu - uint32_t(i));
	MemoryStream in(pvr(o, data));
	img::ImageReader r(&in, io::FILEFORMAT_PVR);
	EXPECT_EQ(r.mipLevels(), 2);
	EXPECT_EQ(r.surfaces(), 2);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::A8R8G8B8);
	EXPECT_FALSE(r.cubeMap());
	uint32_t top[8];
	r.readSurface(top, 16, 4, 2, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(top[7], 0xFF000007u);
	// The index and size now describe the surface the next readSurface will deliver.
	EXPECT_EQ(r.surfaceIndex(), 1);
	EXPECT_EQ(r.surfaceWidth(), 2);
	EXPECT_EQ(r.surfaceHeight(), 1);
	uint8_t half[8];
	// A8B8G8R8 puts red in the first byte and alpha in the fourth. The second pixel, 0x80FFFFFE,
	// therefore has its 0xFE of blue at half[6].
	r.readSurface(half, 8, 2, 1, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(half[0], 0xFF);
	EXPECT_EQ(half[3], 0x80);
	EXPECT_EQ(half[4], 0xFF);
	EXPECT_EQ(half[6], 0xFE);
	// no third surface
	EXPECT_EQ(messageOf<io::IOException>([&] { r.readSurface(half, 8, 2, 1, gr::SurfaceFormat::A8B8G8R8, nullptr, gr::SurfaceFormat()); }),
		"No surface 2 in mem");
}

TEST(PvrReader, CubeMapFacesComeLevelByLevel)
{
	PvrOptions o;
	o.width = 4;
	o.height = 4;
	o.storedMips = 2;
	o.faces = 6;
	o.flags = 0x1000;
	o.pixelType = 0x16;
	o.bits = 8;
	// Each face brings its whole chain of 16, 4 and 1 bytes before the next face starts. A byte's
	// value names its origin: face * 16 + level.
	Bytes data;
	for (int face = 0; face < 6; ++face)
		for (int level = 0; level < 3; ++level)
			for (int i = 0; i < (16 >> (2 * level)); ++i)
				data.push_back(uint8_t(face * 16 + level));
	MemoryStream in(pvr(o, data));
	img::ImageReader r(&in, io::FILEFORMAT_PVR);
	EXPECT_TRUE(r.cubeMap());
	EXPECT_EQ(r.surfaces(), 18);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::L8);
	uint8_t buf[16];
	for (int s = 0; s < 18; ++s)
	{
		// Taken before the read, because readSurface moves on to the next surface's size. At one
		// byte per pixel the width is also the pitch.
		const int w = r.surfaceWidth();
		r.readSurface(buf, w, w, w, gr::SurfaceFormat::L8, nullptr, gr::SurfaceFormat());
		// Surfaces come in file order, face by face: s = 7 is level 1 of face 2, so 33.
		EXPECT_EQ(buf[0], (s / 3) * 16 + s % 3) << s;
	}
}

TEST(PvrReader, PixelTypes)
{
	// For 0x18 and 0x19 the flag 0x8000 chooses the RGBA variant over the RGB one.
	struct { uint32_t type, flags, bits; gr::SurfaceFormat::SurfaceFormatType format; } cases[] = {
		{0x10, 0, 16, gr::SurfaceFormat::R4G4B4A4},
		{0x11, 0, 16, gr::SurfaceFormat::R5G5B5A1},
		{0x12, 0, 32, gr::SurfaceFormat::A8B8G8R8},
		{0x13, 0, 16, gr::SurfaceFormat::R5G6B5},
		{0x15, 0, 24, gr::SurfaceFormat::B8G8R8},
		{0x17, 0, 16, gr::SurfaceFormat::A8L8},
		{0x18, 0, 2, gr::SurfaceFormat::RGB_PVRTC_GL_2BPP},
		{0x18, 0x8000, 2, gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP},
		{0x19, 0, 4, gr::SurfaceFormat::RGB_PVRTC_GL_4BPP},
		{0x19, 0x8000, 4, gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP},
		{0x36, 0, 4, gr::SurfaceFormat::ETC1_RGB_4BPP},
	};
	for (auto& c : cases)
	{
		PvrOptions o;
		o.pixelType = c.type;
		o.flags = c.flags;
		o.bits = c.bits;
		const gr::SurfaceFormat f(c.format);
		MemoryStream in(pvr(o, Bytes(size_t(f.getMemoryUsage(4, 4)), 0x5A)));
		img::ImageReader r(&in, io::FILEFORMAT_PVR);
		EXPECT_EQ(r.format(), c.format) << f.toString();
		// No surface was read, so the constructor itself has consumed the pixel data to its last
		// byte.
		EXPECT_EQ(in.available(), 0);
	}
}

TEST(PvrReader, CompressedDataIsCopied)
{
	// PVRTC is copied byte for byte whatever format is asked for, never past the destination rows
	PvrOptions o;
	o.pixelType = 0x19;
	o.bits = 4;
	o.width = 8;
	o.height = 8;
	Bytes data(32);
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = uint8_t(i);
	MemoryStream in(pvr(o, data));
	img::ImageReader r(&in, io::FILEFORMAT_PVR);
	uint8_t out[32];
	// Pitch times height is 4 x 8 = 32 bytes, just the size of the data.
	r.readSurface(out, 4, 8, 8, gr::SurfaceFormat::RGB_PVRTC_GL_4BPP, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(0, memcmp(out, data.data(), 32));
	// a one-pixel image holds 32 bytes of PVRTC data; an A8R8G8B8 destination of 4 bytes gets 4
	o.width = 1;
	o.height = 1;
	MemoryStream small(pvr(o, data));
	img::ImageReader s(&small, io::FILEFORMAT_PVR);
	// Exactly the 4 bytes of one destination row, so copying all 32 bytes would run past the
	// allocation.
	std::unique_ptr<uint8_t[]> px(new uint8_t[4]);
	s.readSurface(px.get(), 4, 1, 1, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(px[3], 3);
}

TEST(PvrReader, Etc1AtOddSizes)
{
	// 6x6: 2x2 blocks of 8 bytes; the bottom-right block is white
	PvrOptions o;
	o.pixelType = 0x36;
	o.bits = 4;
	o.width = 6;
	o.height = 6;
	Bytes data(32, 0);
	// The first three bytes of an ETC1 block hold its base colours, so 0xFF in each makes the
	// block that starts at byte 24 white.
	for (int i = 0; i < 3; ++i)
		data[24 + i] = 0xFF;
	MemoryStream in(pvr(o, data));
	img::ImageReader r(&in, io::FILEFORMAT_PVR);
	EXPECT_EQ(in.available(), 0);
	std::unique_ptr<uint32_t[]> px(new uint32_t[36]);
	r.readSurface(px.get(), 24, 6, 6, gr::SurfaceFormat::A8R8G8B8, nullptr, gr::SurfaceFormat());
	// An all-zero block is not pure black: ETC1 adds the smallest modifier, 2, to a base colour of
	// 0.
	EXPECT_EQ(px[0], 0xFF020202u);
	EXPECT_EQ(px[35], 0xFFFFFFFFu);
	EXPECT_EQ(px[5], 0xFF020202u);
	// ETC1 into ETC1: the blocks themselves
	MemoryStream in2(pvr(o, data));
	img::ImageReader r2(&in2, io::FILEFORMAT_PVR);
	uint8_t blocks[32];
	// A pitch of 16 is one row of blocks, two of 8 bytes each.
	r2.readSurface(blocks, 16, 6, 6, gr::SurfaceFormat::ETC1_RGB_4BPP, nullptr, gr::SurfaceFormat());
	EXPECT_EQ(0, memcmp(blocks, data.data(), 32));
}

TEST(PvrReader, Errors)
{
	PvrOptions o;
	o.pixelType = 0x14;
	// The message gives the pixel type in decimal: 0x14 is 20.
	EXPECT_EQ(pvrError(o, Bytes(64)), "Unsupported surface format 20 while reading PVR texture: mem");
	o = PvrOptions();
	o.faces = 0;
	EXPECT_EQ(pvrError(o, Bytes(64)), "PVR texture mem has an invalid number of surfaces (0)");
	o.faces = 7;
	// Data for seven faces is supplied, so the length cannot be what is refused.
	EXPECT_EQ(pvrError(o, Bytes(64 * 7)), "PVR texture mem has an invalid number of surfaces (7)");
	o = PvrOptions();
	o.storedMips = 3;	// 4x4 has three levels
	EXPECT_EQ(pvrError(o, Bytes(1000)), "PVR texture mem has an invalid number of mip levels (4)");
	// The count is stored levels plus one; 4294967296 in the message shows that the sum does not
	// wrap to 0 in 32 bits.
	o.storedMips = 0xFFFFFFFF;
	EXPECT_EQ(pvrError(o, Bytes(1000)), "PVR texture mem has an invalid number of mip levels (4294967296)");
	o = PvrOptions();
	o.bits = 16;
	EXPECT_EQ(pvrError(o, Bytes(64)), "PVR texture mem has invalid bits per pixel (16)");
	o = PvrOptions();
	// 4x4 pixels of 4 bytes need 64, so one byte is missing.
	EXPECT_EQ(pvrError(o, Bytes(63)), "PVR texture mem is shorter than its header says (64 bytes of pixel data)");
	o.width = 0;
	// "0x4" is width by height, not a hexadecimal number.
	EXPECT_EQ(pvrError(o, Bytes(64)), "PVR texture mem has an invalid size (0x4)");
	// 30724x26112 of 32 bits: past the largest surface, whose byte count an int still holds
	o = PvrOptions();
	o.width = 30724;
	o.height = 26112;
	o.storedMips = 7;
	// The top level alone would take 3209060352 bytes, above the int limit of 2147483647. Only 64
	// bytes follow the header, so the size limit is judged before the data length.
	EXPECT_EQ(pvrError(o, Bytes(64)), "Image size 30724x26112 of mem is too large");
	o = PvrOptions();
	o.headerLength = 44;
	EXPECT_EQ(pvrError(o, Bytes(64)), "PVR texture mem has an unsupported header length (44)");
	// Callers that catch IOException also receive DataCorruptedException.
	EXPECT_TRUE((std::is_base_of<io::IOException, io::DataCorruptedException>::value));
}

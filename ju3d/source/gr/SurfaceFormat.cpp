/*
 * Describes pixel formats by tables of bit counts and channel masks, and converts pixels between
 * them. A format is found by name or by masks, and its type value then indexes the tables
 * directly, so their rows must stand in enum order. The rectangle copy either decodes DXT and ETC1
 * blocks pixel by pixel to A8R8G8B8 or walks plain rows, and both paths end in the run copy, which
 * does the conversion through four 8-bit or float channels. Reading a single pixel takes the same
 * route and scales the result to 0..1.
 */
#include <gr/SurfaceFormat.h>
#include <gr/GraphicsException.h>
#include <lang/Format.h>
#include <string.h>

namespace gr
{

namespace
{

// One table row. The type is read when a format is looked up by masks; other queries go straight
// to the row by enum value.
struct FormatDesc
{
	SurfaceFormat::SurfaceFormatType type;
	int bits;
	uint32_t mask[4];
};

} // namespace

// Rows: type, bits per pixel, red, green, blue and alpha masks.
static const FormatDesc FORMATDESC[SurfaceFormat::SURFACEFORMAT_COUNT] =
{
	{SurfaceFormat::UNKNOWN, 0, {0, 0, 0, 0}},
	{SurfaceFormat::R8G8B8, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
	{SurfaceFormat::B8G8R8, 24, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
	{SurfaceFormat::A8R8G8B8, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
	{SurfaceFormat::X8R8G8B8, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
	{SurfaceFormat::X8B8G8R8, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
	{SurfaceFormat::A8B8G8R8, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
	{SurfaceFormat::R5G6B5, 16, {0xF800, 0x07E0, 0x001F, 0}},
	{SurfaceFormat::R5G5B5, 16, {0x7C00, 0x03E0, 0x001F, 0}},
	{SurfaceFormat::R6G6B6, 32, {0x0003F000, 0x00000FC0, 0x0000003F, 0}},
	{SurfaceFormat::P4, 4, {0, 0, 0, 0}},
	{SurfaceFormat::P8, 8, {0, 0, 0, 0}},
	{SurfaceFormat::L8, 8, {0xFF, 0xFF, 0xFF, 0}},
	{SurfaceFormat::A8L8, 16, {0x00FF, 0x00FF, 0x00FF, 0xFF00}},
	{SurfaceFormat::A1R5G5B5, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
	{SurfaceFormat::X4R4G4B4, 16, {0x0F00, 0x00F0, 0x000F, 0}},
	{SurfaceFormat::A4R4G4B4, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
	{SurfaceFormat::A4B4G4R4, 16, {0x000F, 0x00F0, 0x0F00, 0xF000}},
	{SurfaceFormat::R4G4B4A4, 16, {0xF000, 0x0F00, 0x00F0, 0x000F}},
	{SurfaceFormat::A1B5G5R5, 16, {0x001F, 0x03E0, 0x7C00, 0x8000}},
	{SurfaceFormat::R5G5B5A1, 16, {0xF800, 0x07C0, 0x003E, 0x0001}},
	{SurfaceFormat::R3G3B2, 8, {0xE0, 0x1C, 0x03, 0}},
	{SurfaceFormat::R3G2B3, 8, {0xE0, 0x18, 0x07, 0}},
	{SurfaceFormat::A8, 8, {0, 0, 0, 0xFF}},
	{SurfaceFormat::A8R3G3B2, 16, {0xE0, 0x1C, 0x03, 0xFF00}},
	{SurfaceFormat::A8R3G2B3, 16, {0xE0, 0x18, 0x07, 0xFF00}},
	{SurfaceFormat::DXT1, 0, {0, 0, 0, 0}},
	{SurfaceFormat::DXT3, 0, {0, 0, 0, 0}},
	{SurfaceFormat::DXT5, 0, {0, 0, 0, 0}},
	{SurfaceFormat::RGB_PVRTC_GL_2BPP, 2, {0, 0, 0, 0}},
	{SurfaceFormat::RGBA_PVRTC_GL_2BPP, 2, {0, 0, 0, 0}},
	{SurfaceFormat::RGB_PVRTC_GL_4BPP, 4, {0, 0, 0, 0}},
	{SurfaceFormat::RGBA_PVRTC_GL_4BPP, 4, {0, 0, 0, 0}},
	{SurfaceFormat::ETC1_RGB_4BPP, 4, {0, 0, 0, 0}},
	{SurfaceFormat::R16F, 16, {0, 0, 0, 0}},
	{SurfaceFormat::G16R16F, 32, {0, 0, 0, 0}},
	{SurfaceFormat::A16B16G16R16F, 64, {0, 0, 0, 0}},
	{SurfaceFormat::R32F, 32, {0, 0, 0, 0}},
	{SurfaceFormat::G32R32F, 64, {0, 0, 0, 0}},
	{SurfaceFormat::A32B32G32R32F, 128, {0, 0, 0, 0}},
	{SurfaceFormat::D32, 32, {0, 0, 0, 0}},
	{SurfaceFormat::D24, 24, {0, 0, 0, 0}},
	{SurfaceFormat::D16, 16, {0, 0, 0, 0}},
	{SurfaceFormat::D24S8, 32, {0, 0, 0, 0}},
};

// Used in both directions, by the constructor from a name and by toString, so a new format needs
// its name at the same index as its FORMATDESC row.
static const char* const FORMAT_NAMES[SurfaceFormat::SURFACEFORMAT_COUNT] =
{
	"UNKNOWN", "R8G8B8", "B8G8R8", "A8R8G8B8", "X8R8G8B8", "X8B8G8R8", "A8B8G8R8",
	"R5G6B5", "R5G5B5", "R6G6B6", "P4", "P8", "L8", "A8L8", "A1R5G5B5", "X4R4G4B4",
	"A4R4G4B4", "A4B4G4R4", "R4G4B4A4", "A1B5G5R5", "R5G5B5A1", "R3G3B2", "R3G2B3",
	"A8", "A8R3G3B2", "A8R3G2B3", "DXT1", "DXT3", "DXT5",
	"RGB_PVRTC_GL_2BPP", "RGBA_PVRTC_GL_2BPP", "RGB_PVRTC_GL_4BPP", "RGBA_PVRTC_GL_4BPP",
	"ETC1_RGB_4BPP", "R16F", "G16R16F", "A16B16G16R16F", "R32F", "G32R32F", "A32B32G32R32F",
	"D32", "D24", "D16", "D24S8",
};

// Floating-point formats: the component index of red, green, blue and alpha, -1 for none.
static const int8_t HDR_INFO[6][4] =
{
	{0, -1, -1, -1},	// R16F
	{0, 1, -1, -1},		// G16R16F
	{0, 1, 2, 3},		// A16B16G16R16F
	{0, -1, -1, -1},	// R32F
	{0, 1, -1, -1},		// G32R32F
	{0, 1, 2, 3},		// A32B32G32R32F
};

// ---------------------------------------------------------------------------
// Half floats

float halfToFloat(uint16_t h)
{
	// The half sign is bit 15 and the float sign bit 31, hence the shift by 16.
	uint32_t sign = uint32_t(h & 0x8000) << 16;
	uint32_t exp = (h >> 10) & 0x1F;
	uint32_t mant = h & 0x3FF;
	uint32_t bits;
	if (exp == 0)
	{
		if (mant == 0)
		{
			bits = sign;
		}
		else
		{
			// subnormal: normalise
			int e = -1;
			// Shifts until the implicit leading bit reaches bit 10, with e counting the shifts
			// after the first. Mantissa 1 takes ten shifts, so e is 9 and the float exponent field
			// 103, which is 2^-24. Zero was handled above, as it would loop forever here.
			do
			{
				++e;
				mant <<= 1;
			} while ((mant & 0x400) == 0);
			bits = sign | uint32_t(127 - 15 - e) << 23 | (mant & 0x3FF) << 13;
		}
	}
	else if (exp == 31)
	{
		// A zero mantissa gives infinity; a nonzero one stays nonzero and so remains a NaN.
		bits = sign | 0x7F800000 | mant << 13;
	}
	else
	{
		// Changes the exponent bias from 15 to 127: 0x3C00 has exponent 15, which becomes 127,
		// giving 1.0.
		bits = sign | (exp + 127 - 15) << 23 | mant << 13;
	}
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

// Works on the float's bit pattern. With the sign removed, the patterns order like the magnitudes,
// so each range is picked by an integer comparison, from NaN down to values too small to
// represent.
uint16_t floatToHalf(float f)
{
	uint32_t x;
	memcpy(&x, &f, 4);
	const uint16_t sign = uint16_t((x >> 16) & 0x8000);
	const uint32_t ax = x & 0x7FFFFFFF;
	if (ax > 0x7F800000)
		return uint16_t(sign | 0x7E00 | ((ax >> 13) & 0x3FF));	// NaN stays NaN
	if (ax >= 0x477FF000)										// 65520 and above round to infinity
		return uint16_t(sign | 0x7C00);
	if (ax >= 0x38800000)										// normal half
	{
		// Subtracting 0x38000000 lowers the exponent field by 112, the difference of the biases.
		// For 1.0, 0x3F800000 becomes 0x07800000 and, shifted by 13, 0x3C00.
		uint32_t h = (ax - 0x38000000) >> 13;
		// Bit 12 is the highest bit dropped, so halves round away from zero. A carry out of the
		// mantissa runs into the exponent, which correctly gives the next power of two.
		if (ax & 0x1000)
			++h;
		return uint16_t(sign | h);
	}
	if (ax < 0x33000000)										// below 2^-25
		return sign;
	// subnormal half: units of 2^-24
	const uint32_t e = ax >> 23;
	// Restores the implicit leading bit, since a subnormal half has none and must store it
	// explicitly.
	const uint32_t m = (ax & 0x7FFFFF) | 0x800000;
	// The range checks above leave e between 102 and 112, so the shift stays within 14 to 24. For
	// 2^-24, e is 103 and the shift 23, which leaves exactly 1.
	const uint32_t shift = 126 - e;
	uint32_t h = m >> shift;
	if ((m >> (shift - 1)) & 1)
		++h;
	return uint16_t(sign | h);
}

// ---------------------------------------------------------------------------
// Table queries

SurfaceFormat::SurfaceFormat(const char* name) :
	m_type(UNKNOWN)
{
	// The comparison is case-sensitive. A null name matches no row and ends in the error below, as
	// does the name UNKNOWN itself.
	for (int i = 0; i < SURFACEFORMAT_COUNT; ++i)
	{
		if (name != 0 && !strcmp(FORMAT_NAMES[i], name))
		{
			m_type = SurfaceFormatType(i);
			break;
		}
	}
	if (m_type == UNKNOWN)
		lang::throwError(GraphicsException(lang::Format("Unknown surface format: {0}", name != 0 ? name : "")));
}

SurfaceFormat::SurfaceFormat(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) :
	m_type(UNKNOWN)
{
	// Bits and all four masks must match exactly. A combination found in no row leaves the type
	// UNKNOWN without raising an error, unlike the constructor from a name.
	for (int i = 0; i < SURFACEFORMAT_COUNT; ++i)
	{
		const FormatDesc& d = FORMATDESC[i];
		if (d.bits == bits && d.mask[0] == r && d.mask[1] == g && d.mask[2] == b && d.mask[3] == a)
			m_type = d.type;
	}
}

// Gives 0 for the DXT formats, so buffer sizes must come from getMemoryUsage, which counts their
// blocks.
int SurfaceFormat::bitsPerPixel() const
{
	return FORMATDESC[m_type].bits;
}

bool SurfaceFormat::hasAlpha() const
{
	// Compressed formats have zero masks in the table, so those with alpha are listed here. DXT1
	// is among them because index 3 of a block can mean transparent black.
	switch (m_type)
	{
	case DXT1:
	case DXT3:
	case DXT5:
	case RGBA_PVRTC_GL_2BPP:
	case RGBA_PVRTC_GL_4BPP:
		return true;
	default:
		return FORMATDESC[m_type].mask[3] != 0;
	}
}

// Channels 0 to 3 are red, green, blue and alpha. Any other channel, and any compressed format,
// yields 0, which callers treat as an absent channel.
uint32_t SurfaceFormat::getChannelMask(int channel) const
{
	if (channel < 0 || channel > 3 || compressed())
		return 0;
	return FORMATDESC[m_type].mask[channel];
}

static int bitCount(uint32_t v)
{
	int n = 0;
	// Each step clears the lowest set bit, so the loop runs once per set bit: five times for
	// 0xF800.
	for (; v != 0; v &= v - 1)
		++n;
	return n;
}

static int lowestBit(uint32_t v)
{
	// Without this test the loop below would never end for an empty mask.
	if (v == 0)
		return 0;
	int n = 0;
	while ((v & 1) == 0)
	{
		v >>= 1;
		++n;
	}
	return n;
}

int SurfaceFormat::getChannelBitCount(int channel) const
{
	return bitCount(getChannelMask(channel));
}

int SurfaceFormat::paletteEntries() const
{
	return m_type == P8 ? 256 : (m_type == P4 ? 16 : 0);
}

const char* SurfaceFormat::toString() const
{
	return FORMAT_NAMES[m_type];
}

int SurfaceFormat::getMemoryUsage(int width, int height) const
{
	// The products are formed in 64 bits so that large dimensions do not overflow before the
	// division by 8.
	const int64_t w = width;
	const int64_t h = height;
	int64_t bytes;
	switch (m_type)
	{
	case DXT1:
		// Partial blocks count as whole ones: a 5x5 image needs 2x2 blocks, or 32 bytes.
		bytes = ((h + 3) / 4) * ((w + 3) / 4) * 8;
		break;
	case DXT3:
	case DXT5:
		bytes = ((h + 3) / 4) * ((w + 3) / 4) * 16;
		break;
	case RGB_PVRTC_GL_2BPP:
	case RGBA_PVRTC_GL_2BPP:
		// Small images are charged for at least 16x8 pixels, which is 32 bytes; the 4-bit case
		// below reaches the same 32 bytes with 8x8.
		bytes = (w < 16 ? 16 : w) * (h < 8 ? 8 : h) * 2 / 8;
		break;
	case RGB_PVRTC_GL_4BPP:
	case RGBA_PVRTC_GL_4BPP:
		bytes = (w < 8 ? 8 : w) * (h < 8 ? 8 : h) * 4 / 8;
		break;
	case ETC1_RGB_4BPP:
		// Whole 4x4 blocks of 8 bytes, so that sizes that are not a multiple
		// of 4 still cover every block the decoder reads.
		bytes = ((w + 3) / 4) * ((h + 3) / 4) * 8;
		break;
	case P4:
		// Rows of 4-bit pixels are rounded up to whole bytes, as the readers store them.
		bytes = ((w * 4 + 7) / 8) * h;
		break;
	default:
		// Rows are taken as tightly packed, so pitch padding is not included: 3x2 pixels of 24
		// bits give 18 bytes.
		bytes = FORMATDESC[m_type].bits * w * h / 8;
		break;
	}
	return int(bytes);
}

// ---------------------------------------------------------------------------
// Conversion

namespace
{

// Masks of one format with their widths and shifts worked out in advance, so the per-pixel loop
// does not have to count bits again.
struct ChannelLayout
{
	uint32_t mask[4];
	int bits[4];
	int low[4];

	void set(const SurfaceFormat& fmt)
	{
		for (int c = 0; c < 4; ++c)
		{
			mask[c] = fmt.getChannelMask(c);
			bits[c] = bitCount(mask[c]);
			low[c] = lowestBit(mask[c]);
		}
	}
};

// Builds the value byte by byte, so it depends neither on the host's byte order nor on the
// alignment of p.
inline uint32_t readLE(const uint8_t* p, int bytes)
{
	switch (bytes)
	{
	case 1: return p[0];
	case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
	case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
	case 4: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
	default: return 0;
	}
}

inline void writeLE(uint8_t* p, int bytes, uint32_t v)
{
	// Enters at the highest byte wanted and falls through to the lowest, so exactly the given
	// number of bytes is touched.
	switch (bytes)
	{
	case 4: p[3] = uint8_t(v >> 24); // fall through
	case 3: p[2] = uint8_t(v >> 16); // fall through
	case 2: p[1] = uint8_t(v >> 8); // fall through
	case 1: p[0] = uint8_t(v); break;
	default: break;
	}
}

// Channel widened to 8 bits by shifting up (not replicating).
inline int widen(uint32_t value, uint32_t mask, int bits, int low)
{
	if (bits == 0)
		return 0;
	// For red in R5G6B5, 0xF800 gives 31 and then 248, so a full 5-bit channel does not reach 255.
	// Channels wider than 8 bits would lose their low bits instead.
	uint32_t v = (value & mask) >> low;
	return bits >= 8 ? int(v >> (bits - 8)) : int(v << (8 - bits));
}

inline int floatToByte(float v)
{
	if (v > 1.f)
		return 255;
	if (!(v >= 0.f))	// below 0, and NaN
		return 0;
	// Truncates rather than rounds: 0.5 gives 127.
	return int(v * 255.f);
}

int floatIndex(SurfaceFormat::SurfaceFormatType t)
{
	// Row in HDR_INFO. Valid just for the six floating-point types, which must follow one another
	// in the enum from R16F in the order of that table.
	return int(t) - int(SurfaceFormat::R16F);
}

float readFloatComponent(const uint8_t* p, bool half, int index)
{
	if (half)
	{
		return halfToFloat(uint16_t(p[index * 2] | p[index * 2 + 1] << 8));
	}
	float f;
	// memcpy is used because the pixel data need not be aligned for a float.
	memcpy(&f, p + index * 4, 4);
	return f;
}

void writeFloatComponent(uint8_t* p, bool half, int index, float v)
{
	if (half)
	{
		uint16_t h = floatToHalf(v);
		p[index * 2] = uint8_t(h);
		p[index * 2 + 1] = uint8_t(h >> 8);
	}
	else
	{
		memcpy(p + index * 4, &v, 4);
	}
}

bool isHalf(SurfaceFormat::SurfaceFormatType t)
{
	// Depends on the three 16-bit float formats being adjacent in the enum.
	return t >= SurfaceFormat::R16F && t <= SurfaceFormat::A16B16G16R16F;
}

// Palette entries are integer pixels of at most 32 bits.
bool isPaletteValueFormat(const SurfaceFormat& f)
{
	return !f.compressed() && !f.floatingPoint() && f.bitsPerPixel() <= 32 &&
		f.type() != SurfaceFormat::P4 && f.type() != SurfaceFormat::P8;
}

} // namespace

// Converts a run of pixels into this format. Each one is unpacked to 8-bit channels and floats,
// then packed again. A palette matters only where its side is P4 or P8, and when both formats are
// equal the indices are copied with no look at either palette.
void SurfaceFormat::copyPixels(void* dstv, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
	const SurfaceFormat& srcFormat, const void* srcv, const SurfaceFormat& srcPaletteFormat, const void* srcPalette,
	int pixels) const
{
	if (pixels <= 0)
		return;

	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const uint8_t* src = static_cast<const uint8_t*>(srcv);

	// 1. same format: bytes unchanged (4-bit rows rounded up to whole bytes)
	if (srcFormat.m_type == m_type)
	{
		// Three P4 pixels take 12 bits, which round up to 2 bytes.
		const int64_t bytes = (int64_t(pixels) * bitsPerPixel() + 7) / 8;
		if (bytes > 0)
			memmove(dst, src, size_t(bytes));
		return;
	}

	// 2. compressed data is never converted
	if (compressed() || srcFormat.compressed())
		return;

	// 3. value formats and channel layouts
	const bool srcPal = (srcFormat.m_type == P4 || srcFormat.m_type == P8) && srcPalette != 0 && isPaletteValueFormat(srcPaletteFormat);
	// A palette counts only if it is present and its entries are integer pixels. An indexed source
	// without one has zero masks, so all its channels are treated as lacking.
	const bool dstPal = (m_type == P4 || m_type == P8) && dstPalette != 0 && isPaletteValueFormat(dstPaletteFormat);
	// The channel layout must describe the colour itself, so for an indexed format it comes from
	// the palette entries and not from the index.
	const SurfaceFormat srcValueFormat = srcPal ? srcPaletteFormat : srcFormat;
	const SurfaceFormat dstValueFormat = dstPal ? dstPaletteFormat : *this;
	ChannelLayout sl, dl;
	sl.set(srcValueFormat);
	dl.set(dstValueFormat);

	const bool srcFloat = srcFormat.floatingPoint();
	const bool dstFloat = floatingPoint();
	const int srcBits = srcFormat.bitsPerPixel();
	const int dstBits = bitsPerPixel();
	const int srcValueBytes = srcValueFormat.bitsPerPixel() / 8;
	const int dstBytes = dstBits / 8;

	// destination palette, widened once
	const int dstEntries = dstPal ? paletteEntries() : 0;
	const int dstEntryBytes = dstPal ? dstPaletteFormat.bitsPerPixel() / 8 : 0;
	const uint8_t* dpal = static_cast<const uint8_t*>(dstPalette);
	const uint8_t* spal = static_cast<const uint8_t*>(srcPalette);

	// Positions are counted in bits because P4 pixels are half a byte: the third one starts at bit
	// 8, in byte 1.
	int64_t srcBit = 0;
	int64_t dstBit = 0;
	for (int i = 0; i < pixels; ++i, srcBit += srcBits, dstBit += dstBits)
	{
		const uint8_t* sp = src + (srcBit >> 3);
		uint8_t* dp = dst + (dstBit >> 3);

		int ch[4] = {0, 0, 0, 0};
		// Components a float source does not store keep these values, so R16F reads as red with
		// zero green and blue and full alpha.
		float fch[4] = {0.f, 0.f, 0.f, 1.f};
		bool lacks[4] = {false, false, false, false};

		// 4. read the source
		if (srcFloat)
		{
			const int8_t* info = HDR_INFO[floatIndex(srcFormat.m_type)];
			const bool half = isHalf(srcFormat.m_type);
			for (int c = 0; c < 4; ++c)
			{
				if (info[c] >= 0)
					fch[c] = readFloatComponent(sp, half, info[c]);
				// The byte channels are filled as well, since an integer or indexed destination
				// reads those instead of the floats.
				ch[c] = floatToByte(fch[c]);
			}
		}
		else
		{
			uint32_t value;
			if (srcFormat.m_type == P8)
				value = sp[0];
			else if (srcFormat.m_type == P4)
				value = (srcBit & 7) == 0 ? uint32_t(sp[0] >> 4) : uint32_t(sp[0] & 0xF);
			else
				value = readLE(sp, srcBits / 8);
			if (srcPal)
				value = readLE(spal + value * srcValueBytes, srcValueBytes);
			for (int c = 0; c < 4; ++c)
			{
				ch[c] = widen(value, sl.mask[c], sl.bits[c], sl.low[c]);
				lacks[c] = sl.mask[c] == 0;
				// The factor is 1/255. A 5-bit value of 31 was widened to 248 and so becomes about
				// 0.973.
				fch[c] = lacks[c] ? 0.f : float(ch[c]) * 0.003921569f;
			}
		}

		// 5. write the destination
		if (dstFloat)
		{
			const int8_t* info = HDR_INFO[floatIndex(m_type)];
			const bool half = isHalf(m_type);
			for (int c = 0; c < 4; ++c)
			{
				if (info[c] >= 0)
					writeFloatComponent(dp, half, info[c], fch[c]);
			}
			// Float pixels are complete here; the packing below is for integer and indexed
			// destinations.
			continue;
		}

		uint32_t out;
		if (dstPal)
		{
			// Finds the palette entry with the smallest sum of squared channel differences. An
			// exact match ends the search, and on a tie the lower index stays. The sum is at most
			// 4*255*255 = 260100, so an int is enough.
			int best = 0;
			int bestSum = 0x7FFFFFFF;
			for (int e = 0; e < dstEntries; ++e)
			{
				const uint32_t pv = readLE(dpal + e * dstEntryBytes, dstEntryBytes);
				int sum = 0;
				for (int c = 0; c < 4; ++c)
				{
					const int d = widen(pv, dl.mask[c], dl.bits[c], dl.low[c]) - ch[c];
					sum += d * d;
				}
				if (sum == 0)
				{
					best = e;
					break;
				}
				if (sum < bestSum)
				{
					bestSum = sum;
					best = e;
				}
			}
			out = uint32_t(best);
		}
		else
		{
			// Starting from all ones leaves bits outside every mask set, so the unused byte of
			// X8R8G8B8 is written as 0xFF.
			out = 0xFFFFFFFF;
			for (int c = 0; c < 4; ++c)
			{
				const uint32_t m = dl.mask[c];
				if (m == 0)
					continue;
				// A channel the integer source lacks is filled with ones, which makes X8R8G8B8
				// opaque when converted to A8R8G8B8.
				if (!srcFloat && lacks[c])
				{
					out |= m;
				}
				else
				{
					// Keeps the top bits of the byte: 248 going to the 6-bit green of R5G6B5
					// becomes 62, placed as 0x07C0. This undoes widen, so a 5-bit value survives
					// the trip through 8 bits.
					const uint32_t v = dl.bits[c] >= 8 ? uint32_t(ch[c]) << (dl.bits[c] - 8) : uint32_t(ch[c]) >> (8 - dl.bits[c]);
					out = (out & ~m) | ((v << dl.low[c]) & m);
				}
			}
		}

		switch (dstBits)
		{
		case 32:
		case 24:
		case 16:
		case 8:
			writeLE(dp, dstBytes, out);
			break;
		case 4:
			if ((dstBit & 7) == 0)
				dp[0] = uint8_t((dp[0] & 0xF0) | (out & 0xF));
			else
				dp[0] = uint8_t((dp[0] & 0x0F) | (out & 0xF) << 4);
			break;
		default:
			break;
		}
	}
}

// ---------------------------------------------------------------------------
// Block decoding

static inline int expand5(int v) { return v * 255 / 31; }
// Scales so that 63 reaches 255, where the shift in widen would stop at 252.
static inline int expand6(int v) { return v * 255 / 63; }

// Fills the four A8R8G8B8 colours a block's 2-bit indices choose from. The two endpoints are
// little-endian R5G6B5 values, and the other two entries are derived from them.
void getBlockColorsA8R8G8B8(const DXTColBlock* block, uint32_t* colors)
{
	const int c0 = block->col0[0] | block->col0[1] << 8;
	const int c1 = block->col1[0] | block->col1[1] << 8;
	int a[3] = {expand5(c0 >> 11), expand6((c0 >> 5) & 63), expand5(c0 & 31)};
	int b[3] = {expand5(c1 >> 11), expand6((c1 >> 5) & 63), expand5(c1 & 31)};
	colors[0] = 0xFF000000u | uint32_t(a[0]) << 16 | uint32_t(a[1]) << 8 | uint32_t(a[2]);
	colors[1] = 0xFF000000u | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[2]);
	// The order of the endpoint values selects the mode. If the first is larger, the extra colours
	// lie at one and two thirds, and the added 1 rounds to nearest: channels 255 and 0 give 170
	// and 85.
	if (c0 > c1)
	{
		uint32_t c2 = 0xFF000000u, c3 = 0xFF000000u;
		for (int i = 0; i < 3; ++i)
		{
			c2 |= uint32_t((2 * a[i] + b[i] + 1) / 3) << (16 - 8 * i);
			c3 |= uint32_t((a[i] + 2 * b[i] + 1) / 3) << (16 - 8 * i);
		}
		colors[2] = c2;
		colors[3] = c3;
	}
	else
	{
		uint32_t c2 = 0xFF000000u;
		for (int i = 0; i < 3; ++i)
			c2 |= uint32_t((a[i] + b[i]) / 2) << (16 - 8 * i);
		colors[2] = c2;
		// In the three-colour mode the last entry has zero alpha, which is how a block marks
		// transparent pixels.
		colors[3] = 0;
	}
}

static uint32_t colorBlockPixel(const uint8_t* block, int x, int y)
{
	uint32_t colors[4];
	const DXTColBlock* cb = reinterpret_cast<const DXTColBlock*>(block);
	getBlockColorsA8R8G8B8(cb, colors);
	// Each row holds four 2-bit indices with the leftmost pixel in the lowest bits; x and y must
	// be 0 to 3.
	return colors[(cb->row[y] >> (2 * x)) & 3];
}

static uint32_t getPixelDXT1(const void* data, int pitch, int x, int y)
{
	// The pitch spans one row of blocks, not one row of pixels. Pixel (5, 9) lies in the block at
	// 2*pitch + 8, at position (1, 1).
	const uint8_t* block = static_cast<const uint8_t*>(data) + int64_t(pitch) * (y >> 2) + int64_t(x >> 2) * 8;
	return colorBlockPixel(block, x & 3, y & 3);
}

static uint32_t getPixelDXT3(const void* data, int pitch, int x, int y)
{
	const uint8_t* block = static_cast<const uint8_t*>(data) + int64_t(pitch) * (y >> 2) + int64_t(x >> 2) * 16;
	const int bx = x & 3, by = y & 3;
	const int word = block[by * 2] | block[by * 2 + 1] << 8;
	// The first 8 bytes hold 4 bits of alpha per pixel, one 16-bit word per row. Multiplying by 17
	// maps 15 to 255 exactly.
	const uint32_t alpha = uint32_t((word >> (4 * bx)) & 0xF) * 17;
	// The alpha from the colour block is masked off, since the explicit value replaces it.
	return (colorBlockPixel(block + 8, bx, by) & 0x00FFFFFF) | alpha << 24;
}

uint32_t getPixelDXT5(const void* data, int pitch, int x, int y)
{
	const uint8_t* block = static_cast<const uint8_t*>(data) + int64_t(pitch) * (y >> 2) + int64_t(x >> 2) * 16;
	const int bx = x & 3, by = y & 3;
	const int a0 = block[0];
	const int a1 = block[1];
	uint64_t bits = 0;
	for (int i = 0; i < 6; ++i)
		bits |= uint64_t(block[2 + i]) << (8 * i);
	// The six bytes form one 48-bit number with 3 bits per pixel, row by row, so pixel (1, 2)
	// starts at bit 27.
	const int index = int((bits >> (3 * (4 * by + bx))) & 7);
	int alpha;
	// Indices 0 and 1 are the endpoints themselves. If the first is larger, the other six are
	// blends in sevenths: 200 and 60 with index 2 give 180. Otherwise four are blends in fifths,
	// so 60 and 200 with index 2 give 88, and indices 6 and 7 mean 0 and 255.
	if (index == 0)
		alpha = a0;
	else if (index == 1)
		alpha = a1;
	else if (a0 > a1)
		alpha = ((8 - index) * a0 + (index - 1) * a1 + 3) / 7;
	else if (index <= 5)
		alpha = ((6 - index) * a0 + (index - 1) * a1 + 2) / 5;
	else
		alpha = index == 6 ? 0 : 255;
	return (colorBlockPixel(block + 8, bx, by) & 0x00FFFFFF) | uint32_t(alpha) << 24;
}

// Rows are chosen per half block and columns per pixel. The column's high bit makes the offset
// negative and its low bit picks the larger step.
static const int ETC1_MODIFIERS[8][4] =
{
	{2, 8, -2, -8},
	{5, 17, -5, -17},
	{9, 29, -9, -29},
	{13, 42, -13, -42},
	{18, 60, -18, -60},
	{24, 80, -24, -80},
	{33, 106, -33, -106},
	{47, 183, -47, -183},
};

// A block is split into two halves, each with its own base colour and modifier row. A pixel is its
// half's base plus one offset added equally to red, green and blue.
uint32_t getPixelETC1(const void* data, int pitch, int x, int y)
{
	const uint8_t* b = static_cast<const uint8_t*>(data) + int64_t(pitch) * (y >> 2) + int64_t(x >> 2) * 8;
	const int bx = x & 3, by = y & 3;
	const bool diff = (b[3] & 2) != 0;
	const bool flip = (b[3] & 1) != 0;
	// With flip set the halves lie one above the other, otherwise side by side.
	const int sub = flip ? (by >= 2) : (bx >= 2);
	int base[3];
	for (int c = 0; c < 3; ++c)
	{
		if (diff)
		{
			int v = b[c] >> 3;
			if (sub)
			{
				int d = b[c] & 7;
				if (d >= 4)
					d -= 8;
				// In this mode the second base is the first plus a signed 3-bit delta. Byte 0x86
				// holds 16 and 6, which means -2, so the second base is 14. The mask keeps the sum
				// within 5 bits.
				v = (v + d) & 31;
			}
			// Repeating the top bits fills the byte, so 31 becomes 255 and 14 becomes 115.
			base[c] = (v << 3) | (v >> 2);
		}
		else
		{
			const int v = sub ? (b[c] & 0xF) : (b[c] >> 4);
			base[c] = (v << 4) | v;
		}
	}
	const int table = sub ? ((b[3] >> 2) & 7) : (b[3] >> 5);
	const uint32_t idx = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
	// Pixels are numbered down the columns, unlike in DXT blocks. Pixel (2, 1) is number 9 and
	// takes its low selector bit from bit 9 and its high one from bit 25.
	const int bit = bx * 4 + by;
	const int sel = int(((idx >> (bit + 16)) & 1) << 1 | ((idx >> bit) & 1));
	const int mod = ETC1_MODIFIERS[table][sel];
	uint32_t out = 0xFF000000u;
	for (int c = 0; c < 3; ++c)
	{
		int v = base[c] + mod;
		// The offset can push a channel outside a byte, and without the clamp it would spill into
		// its neighbours.
		v = v < 0 ? 0 : (v > 255 ? 255 : v);
		out |= uint32_t(v) << (16 - 8 * c);
	}
	return out;
}

static uint32_t blockPixel(SurfaceFormat::SurfaceFormatType t, const void* data, int pitch, int x, int y)
{
	switch (t)
	{
	case SurfaceFormat::DXT1: return getPixelDXT1(data, pitch, x, y);
	case SurfaceFormat::DXT3: return getPixelDXT3(data, pitch, x, y);
	case SurfaceFormat::DXT5: return getPixelDXT5(data, pitch, x, y);
	case SurfaceFormat::ETC1_RGB_4BPP: return getPixelETC1(data, pitch, x, y);
	default: return 0;
	}
}

// Converts a rectangle into this format. Block-compressed sources are decoded one pixel at a time,
// while other formats are handed over a row at a time. For DXT sources the source pitch covers one
// row of blocks.
void SurfaceFormat::copyPixels(void* dstv, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
	const SurfaceFormat& srcFormat, const void* srcv, int srcPitch, const SurfaceFormat& srcPaletteFormat, const void* srcPalette,
	int width, int height) const
{
	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const uint8_t* src = static_cast<const uint8_t*>(srcv);
	switch (srcFormat.m_type)
	{
	case DXT1:
	case DXT3:
	case DXT5:
	case ETC1_RGB_4BPP:
	{
		// ETC1 rows of blocks: whole blocks per row of the rectangle
		const int pitch = srcFormat.m_type == ETC1_RGB_4BPP ? ((width + 3) / 4) * 8 : srcPitch;
		const SurfaceFormat argb(A8R8G8B8);
		const int step = bitsPerPixel() / 8;
		for (int y = 0; y < height; ++y)
		{
			uint8_t* d = dst + int64_t(dstPitch) * y;
			for (int x = 0; x < width; ++x)
			{
				uint8_t px[4];
				// Stored lowest byte first, the order in which the run copy reads an A8R8G8B8
				// pixel.
				writeLE(px, 4, blockPixel(srcFormat.m_type, src, pitch, x, y));
				copyPixels(d, dstPaletteFormat, dstPalette, argb, px, SurfaceFormat(), 0, 1);
				d += step;
			}
		}
		return;
	}
	// PVRTC is not decoded, so the destination keeps its previous contents.
	case RGB_PVRTC_GL_2BPP:
	case RGBA_PVRTC_GL_2BPP:
	case RGB_PVRTC_GL_4BPP:
	case RGBA_PVRTC_GL_4BPP:
		return;
	default:
		// Working by rows leaves any padding between the end of a row and the pitch untouched.
		for (int y = 0; y < height; ++y)
		{
			copyPixels(dst + int64_t(dstPitch) * y, dstPaletteFormat, dstPalette,
				srcFormat, src + int64_t(srcPitch) * y, srcPaletteFormat, srcPalette, width);
		}
		return;
	}
}

// Returns red, green, blue and alpha in 0..1. Values pass through 8 bits per channel, so float
// formats are clamped and lose precision: 0.5 comes back as 127/255, about 0.498.
void SurfaceFormat::getPixel(int x, int y, const void* data, int pitch,
	const SurfaceFormat& paletteFormat, const void* palette, float* rgba) const
{
	uint32_t argb = 0;
	switch (m_type)
	{
	case DXT1:
	case DXT3:
	case DXT5:
	case ETC1_RGB_4BPP:
		argb = blockPixel(m_type, data, pitch, x, y);
		break;
	case RGB_PVRTC_GL_2BPP:
	case RGBA_PVRTC_GL_2BPP:
	case RGB_PVRTC_GL_4BPP:
	case RGBA_PVRTC_GL_4BPP:
		// PVRTC pixels are reported as transparent black because no decoder exists for them here.
		rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.f;
		return;
	default:
	{
		const uint8_t* p = static_cast<const uint8_t*>(data) + int64_t(y) * pitch + int64_t(x) * (bitsPerPixel() / 8);
		uint8_t px[4];
		// A single-pixel run copy does the unpacking and palette lookup, and an integer format
		// without alpha comes back as opaque.
		SurfaceFormat(A8R8G8B8).copyPixels(px, SurfaceFormat(), 0, *this, p, paletteFormat, palette, 1);
		argb = readLE(px, 4);
		break;
	}
	}
	rgba[0] = float((argb >> 16) & 0xFF) / 255.f;
	rgba[1] = float((argb >> 8) & 0xFF) / 255.f;
	rgba[2] = float(argb & 0xFF) / 255.f;
	rgba[3] = float(argb >> 24) / 255.f;
}

} // gr

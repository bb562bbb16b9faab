#ifndef GR_SURFACEFORMAT_H
#define GR_SURFACEFORMAT_H

#include <stdint.h>

namespace gr
{

/**
 * Pixel layout of a surface: one of 44 formats, with bits per pixel and
 * channel masks. Owns every conversion between layouts. The numeric order of
 * SurfaceFormatType is stored in NTX files and must never change.
 */
class SurfaceFormat
{
public:
	enum SurfaceFormatType
	{
		UNKNOWN,
		R8G8B8,
		B8G8R8,
		A8R8G8B8,
		X8R8G8B8,
		X8B8G8R8,
		A8B8G8R8,
		R5G6B5,
		R5G5B5,
		R6G6B6,
		P4,
		P8,
		L8,
		A8L8,
		A1R5G5B5,
		X4R4G4B4,
		A4R4G4B4,
		A4B4G4R4,
		R4G4B4A4,
		A1B5G5R5,
		R5G5B5A1,
		R3G3B2,
		R3G2B3,
		A8,
		A8R3G3B2,
		A8R3G2B3,
		DXT1,
		DXT3,
		DXT5,
		RGB_PVRTC_GL_2BPP,
		RGBA_PVRTC_GL_2BPP,
		RGB_PVRTC_GL_4BPP,
		RGBA_PVRTC_GL_4BPP,
		ETC1_RGB_4BPP,
		R16F,
		G16R16F,
		A16B16G16R16F,
		R32F,
		G32R32F,
		A32B32G32R32F,
		D32,
		D24,
		D16,
		D24S8,
		/** Number of formats. */
		SURFACEFORMAT_COUNT
	};

	SurfaceFormat() : m_type(UNKNOWN) {}

	/** A number outside the table gives UNKNOWN. */
	SurfaceFormat(SurfaceFormatType type) : m_type(unsigned(type) < unsigned(SURFACEFORMAT_COUNT) ? type : UNKNOWN) {}

	/**
	 * Format by its table name (case-sensitive).
	 * @exception GraphicsException "Unknown surface format: {0}" for a name
	 *            not in the table, and for "UNKNOWN".
	 */
	explicit SurfaceFormat(const char* name);

	/**
	 * Format whose table row has these bits and masks; the last matching row
	 * wins, UNKNOWN when none matches.
	 */
	SurfaceFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);

	SurfaceFormatType type() const { return m_type; }

	int bitsPerPixel() const;

	bool hasAlpha() const;

	/** Channel mask: 0 red, 1 green, 2 blue, 3 alpha. 0 for compressed formats. */
	uint32_t getChannelMask(int channel) const;

	int getChannelBitCount(int channel) const;

	/** 256 for P8, 16 for P4, else 0. */
	int paletteEntries() const;

	/** True for the block- and PVRTC-compressed formats (DXT1 to ETC1_RGB_4BPP). */
	bool compressed() const { return m_type >= DXT1 && m_type <= ETC1_RGB_4BPP; }

	/** True for the half- and single-precision float formats. */
	bool floatingPoint() const { return m_type >= R16F && m_type <= A32B32G32R32F; }

	/** Table name of the format. */
	const char* toString() const;

	/** Bytes of a surface of this format. */
	int getMemoryUsage(int width, int height) const;

	/**
	 * Converts one run of pixels from the source format into this format.
	 * Palettes are used only on the side whose format is P4 or P8.
	 */
	void copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
		const SurfaceFormat& srcFormat, const void* src, const SurfaceFormat& srcPaletteFormat, const void* srcPalette,
		int pixels) const;

	/**
	 * Converts a rectangle of pixels from the source format into this format.
	 * Pitches are in bytes. For DXT sources the source pitch is the number of
	 * bytes of one row of 4x4 blocks.
	 */
	void copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
		const SurfaceFormat& srcFormat, const void* src, int srcPitch, const SurfaceFormat& srcPaletteFormat, const void* srcPalette,
		int width, int height) const;

	/**
	 * Reads pixel (x, y) of a surface in this format as red, green, blue and
	 * alpha in 0..1. For block formats the pitch is the bytes of one row of blocks.
	 */
	void getPixel(int x, int y, const void* data, int pitch,
		const SurfaceFormat& paletteFormat, const void* palette, float* rgba) const;

	bool operator==(const SurfaceFormat& other) const { return m_type == other.m_type; }
	bool operator!=(const SurfaceFormat& other) const { return m_type != other.m_type; }

private:
	SurfaceFormatType m_type;
};

/** 8-byte S3TC colour block: two R5G6B5 end points and 2-bit indices. */
struct DXTColBlock
{
	uint8_t col0[2];
	uint8_t col1[2];
	uint8_t row[4];
};

/** Four colours (0xAARRGGBB) of an S3TC colour block. */
void getBlockColorsA8R8G8B8(const DXTColBlock* block, uint32_t* colors);

/** Pixel (x, y) of a DXT5 surface, pitch being the bytes of a row of blocks, as 0xAARRGGBB. */
uint32_t getPixelDXT5(const void* data, int pitch, int x, int y);

/** Pixel (x, y) of an ETC1 surface, pitch being the bytes of a row of blocks, as 0xAARRGGBB. */
uint32_t getPixelETC1(const void* data, int pitch, int x, int y);

/** Half-precision bits to single precision (exact). */
float halfToFloat(uint16_t h);

/**
 * Single precision to half-precision bits: nearest value with a dropped half
 * going away from zero, overflow to infinity, NaN kept, magnitudes below
 * 2^-25 to zero.
 */
uint16_t floatToHalf(float f);

} // gr

#endif

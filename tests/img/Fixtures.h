/*
 * Builds complete BMP, TGA, PNG, PVR and NTX files as byte vectors. Each format has an options
 * struct whose defaults describe a small image, and a function that turns the options and the
 * pixel bytes into a file. Headers are put together with put16(), put32() and append(), except
 * that PNG goes through libpng and compressed NTX data through lang::Huffman16. Option values are
 * written without being checked, which lets a test declare sizes, counts or versions that do not
 * match the data.
 */
#ifndef TESTS_IMG_FIXTURES_H
#define TESTS_IMG_FIXTURES_H

// Writers of small image files for the reader tests.

#include <lang/Array.h>
#include <lang/Huffman16.h>
#include <png.h>
#include <stdint.h>
#include <string.h>
#include <vector>

namespace fixtures
{

typedef std::vector<uint8_t> Bytes;

// Low byte first, and bits above the sixteenth are dropped: 0x12345 is stored as 45 23.
inline void put16(Bytes& b, int v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void put32(Bytes& b, uint32_t v) { put16(b, int(v & 0xFFFF)); put16(b, int(v >> 16)); }
// The source must not lie inside b, as the insert may move its storage. A length of 0 adds
// nothing, even if p is null.
inline void append(Bytes& b, const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }

struct BmpOptions
{
	int width = 2;
	int height = 2;
	int bits = 24;
	// 12 selects the short header. Any other value is written as given, but the header itself
	// never gets shorter than 40 bytes.
	int infoSize = 40;
	int planes = 1;
	uint32_t compression = 0;
	uint32_t colorsUsed = 0;
	int paletteEntries = -1;			// -1: colorsUsed or 1 << bits for palette depths
	bool topDown = false;
	int64_t dataOffset = -1;			// -1: right after the headers
	// Stored low byte first, so the file begins with the letters BM.
	uint16_t id = 0x4D42;
};

// rows: top row first, each row (width * bits + 7) / 8 bytes of pixel data
inline Bytes bmp(const BmpOptions& o, const std::vector<Bytes>& rows, const std::vector<uint32_t>& palette = {})
{
	// The caller must supply at least o.height rows, because they are indexed without a check.
	Bytes info;
	put32(info, uint32_t(o.infoSize));
	if (o.infoSize == 12)
	{
		// This form has no fields for compression or colour count, and its plane count is fixed at
		// 1 whatever o.planes says.
		put16(info, o.width);
		put16(info, o.height);
		put16(info, 1);
		put16(info, o.bits);
	}
	else
	{
		put32(info, uint32_t(o.width));
		// A top-down height is stored as its two's complement: 2 becomes 0xFFFFFFFE.
		put32(info, uint32_t(o.topDown ? -o.height : o.height));
		put16(info, o.planes);
		put16(info, o.bits);
		put32(info, o.compression);
		put32(info, 0);
		put32(info, 2835);
		put32(info, 2835);
		put32(info, o.colorsUsed);
		put32(info, 0);
		while (int(info.size()) < o.infoSize)
			info.push_back(0);
	}
	Bytes pal;
	int entries = o.paletteEntries;
	// For example, 4 bits with colorsUsed 0 gives 1 << 4 = 16 entries, while 24 bits gives none.
	if (entries < 0)
		entries = (o.bits <= 8) ? (o.colorsUsed > 0 ? int(o.colorsUsed) : (o.infoSize == 12 ? 256 : 1 << o.bits)) : 0;
	const int entryBytes = o.infoSize == 12 ? 3 : 4;
	for (int i = 0; i < entries; ++i)
	{
		const uint32_t c = i < int(palette.size()) ? palette[i] : 0;
		pal.push_back(uint8_t(c));			// blue
		pal.push_back(uint8_t(c >> 8));		// green
		pal.push_back(uint8_t(c >> 16));	// red
		if (entryBytes == 4)
			pal.push_back(0x77);			// reserved
	}
	// Rows are rounded up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, (36 + 31) / 32 =
	// 2 words, so 8 bytes.
	const int rowBytes = ((o.width * o.bits + 31) / 32) * 4;
	Bytes pixels;
	for (int r = 0; r < o.height; ++r)
	{
		// Bottom-up files start with the last row: with height 2, r = 0 takes rows[1].
		const Bytes& row = rows[o.topDown ? r : o.height - 1 - r];
		Bytes padded(rowBytes, 0);
		// Long rows are cut and short ones zero-filled. The test for 0 keeps memcpy away from the
		// null pointers that empty vectors may return.
		const size_t n = row.size() < padded.size() ? row.size() : padded.size();
		if (n > 0)
			memcpy(padded.data(), row.data(), n);
		append(pixels, padded.data(), padded.size());
	}
	Bytes file;
	put16(file, o.id);
	put32(file, uint32_t(14 + info.size() + pal.size() + pixels.size()));
	put32(file, 0);
	const int64_t offset = o.dataOffset >= 0 ? o.dataOffset : int64_t(14 + info.size() + pal.size());
	put32(file, uint32_t(offset));
	append(file, info.data(), info.size());
	append(file, pal.data(), pal.size());
	// Runs only when the offset lies beyond the headers; a smaller one is just recorded and the
	// pixels stay where they are.
	for (int64_t i = int64_t(14 + info.size() + pal.size()); i < offset; ++i)
		file.push_back(0xEE);
	append(file, pixels.data(), pixels.size());
	return file;
}

struct TgaOptions
{
	int width = 2;
	int height = 2;
	int bits = 24;
	int imageType = 2;
	int colorMapType = 0;
	int colorMapFirst = 0;
	int colorMapLength = 0;
	int colorMapEntryBits = 24;
	int descriptor = 0;
	int idLength = 0;
};

// data: everything after the header, ID and colour map (raw rows or packets in file order)
inline Bytes tga(const TgaOptions& o, const Bytes& data, const Bytes& colorMap = {})
{
	// The header is 18 bytes. The colour map is appended whatever colorMapType and colorMapLength
	// say, so the caller has to keep them in agreement.
	Bytes f;
	f.push_back(uint8_t(o.idLength));
	f.push_back(uint8_t(o.colorMapType));
	f.push_back(uint8_t(o.imageType));
	put16(f, o.colorMapFirst);
	put16(f, o.colorMapLength);
	f.push_back(uint8_t(o.colorMapEntryBits));
	put32(f, 0);
	put16(f, o.width);
	put16(f, o.height);
	f.push_back(uint8_t(o.bits));
	f.push_back(uint8_t(o.descriptor));
	for (int i = 0; i < o.idLength; ++i)
		f.push_back(uint8_t('a' + i));
	append(f, colorMap.data(), colorMap.size());
	append(f, data.data(), data.size());
	return f;
}

struct PngOptions
{
	int width = 2;
	int height = 2;
	int bitDepth = 8;
	int colorType = PNG_COLOR_TYPE_RGB;
	bool interlaced = false;
	std::vector<png_color> palette;
	std::vector<png_byte> trns;
	bool trnsColor = false;
};

// libpng calls this repeatedly as it produces output, so the data is appended to what is already
// there.
inline void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
	Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
	append(*out, data, length);
}

inline void pngFlush(png_structp) {}

// rows: each the packed bytes of one row as libpng expects them (16-bit samples big-endian)
inline Bytes png(const PngOptions& o, const std::vector<Bytes>& rows)
{
	Bytes out;
	png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(p);
	// libpng reports an error by jumping back here. The caller then gets an empty vector instead
	// of a file.
	if (setjmp(png_jmpbuf(p)))
	{
		png_destroy_write_struct(&p, &info);
		return Bytes();
	}
	png_set_write_fn(p, &out, pngWrite, pngFlush);
	png_set_IHDR(p, info, o.width, o.height, o.bitDepth, o.colorType,
		o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!o.palette.empty())
		png_set_PLTE(p, info, o.palette.data(), int(o.palette.size()));
	if (!o.trns.empty())
		png_set_tRNS(p, info, o.trns.data(), int(o.trns.size()), nullptr);
	if (o.trnsColor)
	{
		// All components zero marks black as the transparent colour.
		png_color_16 c;
		memset(&c, 0, sizeof(c));
		png_set_tRNS(p, info, nullptr, 0, &c);
	}
	// Writes the chunks set above, so palette and transparency must be in place before this call.
	png_write_info(p, info);
	std::vector<png_bytep> rp;
	for (auto& r : rows)
		rp.push_back(const_cast<png_bytep>(r.data()));
	// Reads o.height row pointers and makes all the passes itself when the image is interlaced, so
	// rows must hold that many.
	png_write_image(p, rp.data());
	png_write_end(p, info);
	png_destroy_write_struct(&p, &info);
	return out;
}

struct PvrOptions
{
	uint32_t headerLength = 52;
	int width = 4;
	int height = 4;
	uint32_t storedMips = 0;
	uint32_t pixelType = 0x1A;
	uint32_t flags = 0;
	uint32_t bits = 32;
	uint32_t faces = 1;
};

inline Bytes pvr(const PvrOptions& o, const Bytes& data)
{
	Bytes f;
	// Thirteen 32-bit fields make the 52 bytes that headerLength declares by default. Height comes
	// before width.
	put32(f, o.headerLength);
	put32(f, uint32_t(o.height));
	put32(f, uint32_t(o.width));
	put32(f, o.storedMips);
	put32(f, o.pixelType | o.flags);
	put32(f, uint32_t(data.size()));
	put32(f, o.bits);
	for (int i = 0; i < 4; ++i)
		put32(f, 0);
	put32(f, 0x21525650);	// "PVR!"
	put32(f, o.faces);
	append(f, data.data(), data.size());
	return f;
}

struct NtxOptions
{
	int version = 260;
	int width = 2;
	int height = 2;
	int format = 6;			// A8B8G8R8
	int paletteEntries = 0;
	int flags = 0;
	bool compress = false;
	int64_t unitCount = -1;	// -1: the real count
};

// payload: palette bytes then pixel rows
inline Bytes ntx(const NtxOptions& o, const Bytes& payload)
{
	Bytes f;
	put16(f, o.version);
	put16(f, o.width);
	put16(f, o.height);
	put16(f, o.format);
	put16(f, o.paletteEntries);
	// Value 2 in the flags announces compressed data; o.flags can add others.
	put16(f, o.flags | (o.compress ? 2 : 0));
	put16(f, 0);
	if (!o.compress)
	{
		append(f, payload.data(), payload.size());
		return f;
	}
	// The coder works on 16-bit values, so an odd payload gets one zero byte. The declared count
	// includes it: 11 bytes become 6 values.
	Bytes padded = payload;
	if (padded.size() & 1)
		padded.push_back(0);
	std::vector<unsigned short> units(padded.size() / 2);
	// The first byte of a pair is the low one: 34 12 becomes 0x1234.
	for (size_t i = 0; i < units.size(); ++i)
		units[i] = uint16_t(padded[2 * i] | padded[2 * i + 1] << 8);
	lang::Huffman16 h;
	lang::Array<unsigned char> packed;
	h.compress(units.data(), int(units.size()), &packed);
	put32(f, o.unitCount >= 0 ? uint32_t(o.unitCount) : uint32_t(units.size()));
	append(f, packed.m_a, size_t(packed.size()));
	return f;
}

} // namespace fixtures

#endif

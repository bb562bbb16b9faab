/*
 * Reads the headers and palette of an uncompressed BMP and leaves the stream at the first stored
 * pixel row, where readScanlines() takes over. reset() calls it after clearing the reader. Values
 * are gathered in locals and checked first; apart from the palette, the members are set only at
 * the end, once nothing can throw for a bad header any more.
 */
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

namespace img
{

lang::String decimalText( uint64_t value );

void ImageReader::readHeader_bmp()
{
	// file header
	uint8_t fileHeader[14];
	readFully( m_in, fileHeader, 14 );
	// The letters B and M, read as a little-endian number.
	if (getUInt16LE(fileHeader, 0) != 0x4D42)
		lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, id invalid", lang::printable(m_in->toString()))) );
	const uint32_t dataOffset = getUInt32LE( fileHeader, 10 );

	// info header
	uint8_t info[64];
	readFully( m_in, info, 4 );
	const uint32_t size = getUInt32LE( info, 0 );
	// The upper limit keeps the next read within info. Sizes in between that fit no known layout
	// are refused further down.
	if (size < 12 || size > 64)
		lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, header wrong size", lang::printable(m_in->toString()))) );
	readFully( m_in, info + 4, int(size) - 4 );

	int width = 0;
	int height = 0;
	int bits = 0;
	int entryBytes = 0;
	int entries = 0;
	bool bottomUp = true;
	// The short header has 16-bit sizes and no compression or color count: 8 bits always come with
	// 256 entries of 3 bytes, and the rows are bottom-up.
	if (size == 12)
	{
		width = getUInt16LE( info, 4 );
		height = getUInt16LE( info, 6 );
		bits = getUInt16LE( info, 10 );
		if (bits == 8)
		{
			entryBytes = 3;
			entries = 256;
		}
		else if (bits != 24)
		{
			lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", lang::printable(m_in->toString()), bits)) );
		}
	}
	else if (size == 40 || size == 64)
	{
		width = getUInt16LE( info, 4 );
		// a negative height marks rows stored top-down
		const int32_t fullHeight = int32_t( getUInt32LE(info, 8) );
		// A height of -100 means 100 rows stored top-down. The lower limit keeps the result within
		// 16 bits.
		if (fullHeight < 0 && fullHeight > -65536)
		{
			height = -fullHeight;
			bottomUp = false;
		}
		else
		{
			height = getUInt16LE( info, 8 );
		}
		const int planes = getUInt16LE( info, 12 );
		bits = getUInt16LE( info, 14 );
		const uint32_t compression = getUInt32LE( info, 16 );
		const uint32_t colorsUsed = getUInt32LE( info, 32 );
		if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
			lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid bits per pixel ({1})", lang::printable(m_in->toString()), bits)) );
		if (planes != 1)
			lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid planes ({1})", lang::printable(m_in->toString()), planes)) );
		if (compression != 0)
			lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid compression ({1})", lang::printable(m_in->toString()), decimalText(compression))) );
		if (bits == 4 || bits == 8)
		{
			entryBytes = 4;
			// A color count of 0 stands for the full palette: 16 entries for 4 bits, 256 for 8.
			const uint32_t count = colorsUsed > 0 ? colorsUsed : (1u << bits);
			if (count > 256)
				lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid no of used colors ({1})", lang::printable(m_in->toString()), decimalText(count))) );
			entries = int(count);
		}
	}
	else
	{
		lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid compression ({1})", lang::printable(m_in->toString()), 0)) );
	}

	if (width == 0 || height == 0)
		lang::throwError( io::IOException(lang::Format("BMP {0} header corrupted, invalid size ({1}x{2})", lang::printable(m_in->toString()), width, height)) );
	checkSize( width, height, bits );

	if (entries > 0)
		readColorMap( m_in, entryBytes, entries, m_palette );

	// forward to the pixel data; an offset inside the headers never seeks back
	const int64_t skip = int64_t(dataOffset) - 14 - int64_t(size) - int64_t(entries) * entryBytes;
	// Headers and palette are already consumed: with a 40-byte header and 256 entries of 4 bytes
	// that is 14 + 40 + 1024 = 1078, so a data offset of 1078 skips nothing.
	if (skip > 0)
	{
		int64_t left = skip;
		while (left > 0)
		{
			const int step = left > 0x40000000 ? 0x40000000 : int(left);
			const int done = m_in->skip( step );
			// Without progress the loop would never end. Missing data shows up later, in
			// checkDataSize() or readFully().
			if (done <= 0)
				break;
			left -= done;
		}
	}

	// Rows are padded to multiples of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
	// 4 units, 16 bytes with 1 of padding.
	const int64_t rowBytes = ((int64_t(width) * bits + 31) / 32) * 4;
	checkDataSize( rowBytes * height );

	m_width = width;
	m_height = height;
	m_bitsPerPixel = bits;
	m_scanlineSize = int( rowBytes );
	m_surfaceCount = 1;
	m_mipLevels = 1;
	m_bottomUp = bottomUp;
	switch (bits)
	{
	// readColorMap() has swapped the first and third byte of each entry, hence a palette format
	// with the channels in the opposite order to the direct color formats below.
	case 4:		m_format = gr::SurfaceFormat::P4; m_paletteFormat = gr::SurfaceFormat::X8B8G8R8; break;
	case 8:		m_format = gr::SurfaceFormat::P8; m_paletteFormat = gr::SurfaceFormat::X8B8G8R8; break;
	case 16:	m_format = gr::SurfaceFormat::R5G5B5; break;
	case 24:	m_format = gr::SurfaceFormat::R8G8B8; break;
	default:	m_format = gr::SurfaceFormat::X8R8G8B8; break;
	}
}

} // img

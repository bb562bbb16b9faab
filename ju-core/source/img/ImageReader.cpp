/*
 * Turns an image stream into surfaces in the pixel format the caller asks for. reset() clears the
 * state and runs the header reader of the file format, which fills in size, formats and palette;
 * readSurface() must come after it and delivers the pixels. Surfaces held whole in m_surfaceData
 * are copied from there, while other data is read row by row from m_in. NTX headers are handled
 * here, including packed data, which is unpacked into m_byteStream and then read as if it were the
 * file. Bad headers and short data end in exceptions.
 */
#include <img/ImageReader.h>
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>
#include <stdio.h>
#include <string.h>

namespace img
{

lang::String decimalText( uint64_t value )
{
	// The largest 64-bit value has 20 digits, so 24 bytes hold it with its terminating zero.
	char buf[24];
	snprintf( buf, sizeof(buf), "%llu", (unsigned long long)value );
	return lang::String( buf );
}

ImageReader::ImageReader() :
	m_in(0),
	m_width(0),
	m_height(0),
	m_bitsPerPixel(0),
	m_scanlineSize(0),
	m_mipLevels(1),
	m_surfaceCount(0),
	m_surfaceIndex(0),
	m_fileFormat(io::FILEFORMAT_UNKNOWN),
	m_bottomUp(false),
	m_rle(false),
	m_cubeMap(false),
	m_rightToLeft(false),
	m_png(0)
{
	memset( m_palette, 0, sizeof(m_palette) );
}

ImageReader::ImageReader( io::InputStream* in, io::FileFormat fileFormat ) :
	ImageReader()
{
	// The delegated constructor has finished by now, so if a header reader throws here the
	// destructor still runs and releases the PNG state.
	reset( in, fileFormat );
}

ImageReader::~ImageReader()
{
	releasePng();
}

void ImageReader::reset( io::InputStream* in, io::FileFormat fileFormat )
{
	// A PNG whose pixels were never read goes with its stream.
	releasePng();
	// The reader goes on using this stream in readSurface(), so it must stay alive until the last
	// surface has been read.
	m_in = in;
	m_fileFormat = fileFormat;
	m_width = 0;
	m_height = 0;
	m_bitsPerPixel = 0;
	m_scanlineSize = 0;
	m_surfaceCount = 0;
	m_surfaceIndex = 0;
	m_bottomUp = false;
	m_rle = false;
	m_cubeMap = false;
	m_rightToLeft = false;
	m_mipLevels = 1;
	m_format = gr::SurfaceFormat();
	m_paletteFormat = gr::SurfaceFormat();
	m_surfaceData.clear();
	memset( m_palette, 0, sizeof(m_palette) );

	// Every field is back at its default here, so a header reader has to set only what its format
	// uses; the BMP reader, for one, leaves m_rle and m_rightToLeft alone.
	switch (fileFormat)
	{
	case io::FILEFORMAT_BMP:	readHeader_bmp(); break;
	case io::FILEFORMAT_TGA:	readHeader_tga(); break;
	case io::FILEFORMAT_PNG:	readHeader_png(); break;
	case io::FILEFORMAT_PVR:	readHeader_pvr(); break;
	case io::FILEFORMAT_NTX:	readHeader_ntx(); break;
	default:
		lang::throwError( io::IOException(lang::Format("Unsupported image file format while reading {0}", lang::printable(in->toString()))) );
	}
}

void ImageReader::checkSize( int64_t width, int64_t height, int bitsPerPixel ) const
{
	// Counts at least 32 bits per pixel, since a caller may have palette or 16-bit pixels expanded
	// to 32 bits: 1000x1000 at 8 bits counts as 4000000 bytes. The product is formed in 64 bits,
	// where sizes from 16-bit header fields cannot overflow.
	const int64_t bits = bitsPerPixel > 32 ? bitsPerPixel : 32;
	if (width < 0 || height < 0 || width * height * bits / 8 > MAX_SURFACE_BYTES)
		lang::throwError( io::DataCorruptedException(lang::Format("Image size {1}x{2} of {0} is too large", lang::printable(m_in->toString()), width, height)) );
}

void ImageReader::checkDataSize( int64_t bytes ) const
{
	// a stream that knows its length must hold the pixel data the header declares,
	// before anyone allocates a surface of that size
	const int available = m_in->available();
	// A negative available() passes, as the length is then unknown; readFully() still throws when
	// the data runs out.
	if (available >= 0 && bytes > available)
		lang::throwError( io::DataCorruptedException(lang::Format("Image data of {0} is shorter than its header declares ({1} bytes, {2} available)",
			lang::printable(m_in->toString()), decimalText(uint64_t(bytes)), decimalText(uint64_t(available)))) );
}

int ImageReader::getUInt16LE( const void* data, int offset )
{
	// Works byte by byte, so the offset needs no alignment and the byte order of the machine does
	// not matter: bytes 42 4D give 0x4D42.
	const uint8_t* p = static_cast<const uint8_t*>(data) + offset;
	return p[0] | p[1] << 8;
}

uint32_t ImageReader::getUInt32LE( const void* data, int offset )
{
	const uint8_t* p = static_cast<const uint8_t*>(data) + offset;
	// Each byte is widened to unsigned first; shifting a top byte of 0x80 or more by 24 as an int
	// would run into the sign bit.
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ImageReader::readFully( io::InputStream* in, void* buffer, int bytes )
{
	// A count of 0 or less reads nothing and is no error. Otherwise the method returns with the
	// buffer completely filled or throws.
	if (bytes <= 0)
		return;
	const int n = in->read( buffer, bytes );
	if (n != bytes)
	{
		// streams may deliver less than asked before their end: keep reading
		int total = n > 0 ? n : 0;
		while (n > 0 && total < bytes)
		{
			const int r = in->read( static_cast<char*>(buffer) + total, bytes - total );
			if (r <= 0)
				break;
			total += r;
		}
		if (total != bytes)
			lang::throwError( io::IOException(lang::Format("Failed to read {0} bytes from {1}", decimalText(uint64_t(bytes)), lang::printable(in->toString()))) );
	}
}

void ImageReader::readColorMap( io::InputStream* in, int bytesPerEntry, int count, uint8_t* palette )
{
	for (int i = 0; i < count; ++i)
	{
		// Zeroed for each entry, so an entry of 3 bytes gets 0 as its fourth byte.
		uint8_t b[32] = {0};
		const int n = bytesPerEntry < 32 ? bytesPerEntry : 32;
		readFully( in, b, n );
		// Swaps the first and third byte: a file entry 10 20 30 is stored as 30 20 10 00. The
		// palette needs room for 4 * count bytes, whatever bytesPerEntry is.
		palette[4*i + 0] = b[2];
		palette[4*i + 1] = b[1];
		palette[4*i + 2] = b[0];
		palette[4*i + 3] = b[3];
	}
}

// ---------------------------------------------------------------------------
// NTX

void ImageReader::readHeader_ntx()
{
	// All fields are 16-bit little-endian. The last two bytes are consumed but not evaluated.
	uint8_t header[14];
	readFully( m_in, header, 14 );
	const int version = getUInt16LE( header, 0 );
	if (version < 259 || version > 260)
		lang::throwError( io::IOException(lang::Format("NTX file {0} has incorrect version ({1}, expected to be from {2} to {3}", lang::printable(m_in->toString()), version, 259, 260)) );

	const int width = getUInt16LE( header, 2 );
	const int height = getUInt16LE( header, 4 );
	const int formatNumber = getUInt16LE( header, 6 );
	const int paletteEntries = getUInt16LE( header, 8 );
	const int flags = getUInt16LE( header, 10 );

	// Checked before the cast below, so that only numbers within the enumeration become a format.
	if (formatNumber >= gr::SurfaceFormat::SURFACEFORMAT_COUNT || formatNumber == gr::SurfaceFormat::UNKNOWN)
		lang::throwError( io::DataCorruptedException(lang::Format("NTX file {0} has invalid pixel format ({1})", lang::printable(m_in->toString()), formatNumber)) );
	const gr::SurfaceFormat headerFormat( (gr::SurfaceFormat::SurfaceFormatType)formatNumber );
	// Pixel indices are single bytes, so more than 256 entries could not be addressed. With the
	// limit of 32 bits per entry, a palette takes at most 1024 bytes.
	if (paletteEntries > 256 || (paletteEntries > 0 && (headerFormat.bitsPerPixel() > 32 || headerFormat.compressed())))
		lang::throwError( io::DataCorruptedException(lang::Format("NTX file {0} has invalid palette ({1} entries of {2} bits)", lang::printable(m_in->toString()), paletteEntries, headerFormat.bitsPerPixel())) );
	if (width == 0 || height == 0)
		lang::throwError( io::DataCorruptedException(lang::Format("NTX file {0} has invalid size ({1}x{2})", lang::printable(m_in->toString()), width, height)) );

	// With a palette, the format in the header describes the palette entries and the pixels are
	// 8-bit indices.
	const gr::SurfaceFormat pixelFormat = paletteEntries > 0 ? gr::SurfaceFormat(gr::SurfaceFormat::P8) : headerFormat;
	checkSize( width, height, pixelFormat.bitsPerPixel() );
	// block-compressed data is one block image, never rows of whole pixels
	const bool blocks = pixelFormat.compressed();
	const int64_t paletteBytes = int64_t(paletteEntries) * headerFormat.bitsPerPixel() / 8;
	// Rows are rounded up to whole bytes: 5 pixels of 4 bits take (20 + 7) / 8 = 3 bytes.
	const int64_t rowBytes = blocks ? pixelFormat.getMemoryUsage(width, 1) : (int64_t(width) * pixelFormat.bitsPerPixel() + 7) / 8;
	const int64_t pixelBytes = blocks ? pixelFormat.getMemoryUsage(width, height) : rowBytes * height;
	const int64_t dataBytes = paletteBytes + pixelBytes;

	// Flag 2 marks packed data: a 32-bit count of 16-bit values, then the coded bits. Palette and
	// pixels are packed together.
	if (flags & 2)
	{
		uint8_t countBytes[4];
		readFully( m_in, countBytes, 4 );
		const uint32_t units = getUInt32LE( countBytes, 0 );
		// The 1 allows for an odd byte count filled up to a whole value: 5 bytes accept 3 values
		// (6 <= 6) but not 4 (8 > 6).
		if (int64_t(units) * 2 > dataBytes + 1)
			lang::throwError( io::DataCorruptedException(lang::Format("NTX file {0} has compressed size {1} that does not match the image", lang::printable(m_in->toString()), decimalText(units))) );
		io::ByteArrayInputStream packed( *m_in );
		// every value takes at least one coded bit
		if (int64_t(units) > int64_t(packed.size()) * 8)
			lang::throwError( io::DataCorruptedException(lang::Format("NTX file {0} declares {1} values, more than its {2} bytes of compressed data hold",
				lang::printable(m_in->toString()), decimalText(units), decimalText(uint64_t(packed.size())))) );
		m_byteStream.reset( 0, int(units) * 2 );
		if (units > 0)
		{
			lang::Array<unsigned short> values;
			values.resize( int(units), 0 );
			m_huffman.decompress( reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), values.m_a, int(units) );
			uint8_t* out = reinterpret_cast<uint8_t*>( m_byteStream.data() );
			for (uint32_t i = 0; i < units; ++i)
			{
				// Stored low byte first on any machine, so 0x1234 becomes 34 12, the order the
				// unpacked file data would have.
				out[2*i] = uint8_t(values[int(i)]);
				out[2*i + 1] = uint8_t(values[int(i)] >> 8);
			}
		}
		// From here on palette and pixels are read the same way, packed or not. The stream has to
		// be a member because readSurface() reads from it after this method has returned.
		m_in = &m_byteStream;
	}

	m_width = width;
	m_height = height;
	m_format = headerFormat;
	m_paletteFormat = gr::SurfaceFormat();
	m_surfaceCount = 1;
	m_mipLevels = 1;

	if (paletteEntries > 0)
	{
		m_paletteFormat = headerFormat;
		m_format = gr::SurfaceFormat::P8;
		// Kept exactly as stored in the file, without the byte swap of readColorMap();
		// m_paletteFormat tells how to interpret it.
		readFully( m_in, m_palette, int(paletteBytes) );
	}
	// Must follow the palette branch, which may have changed m_format to P8.
	m_bitsPerPixel = m_format.bitsPerPixel();
	m_scanlineSize = int(rowBytes);
	m_bottomUp = false;
	// The palette has been consumed by now, so what the stream still offers is compared with the
	// pixel data alone.
	checkDataSize( pixelBytes );

	if (blocks)
	{
		// read whole, and delivered like the decoded surfaces of PVR files
		m_surfaceData.resize( 1 );
		Surface& surface = m_surfaceData[0];
		surface.width = width;
		surface.height = height;
		surface.data.resize( int(pixelBytes), 0 );
		readFully( m_in, surface.data.m_a, int(pixelBytes) );
	}
}

// ---------------------------------------------------------------------------
// Surfaces

void ImageReader::readSurface( void* dst, int pitch, int width, int height, gr::SurfaceFormat dstFormat,
	const void* dstPalette, gr::SurfaceFormat dstPaletteFormat )
{
	// Must be tested first: while m_png is set the pixels still have to come from the PNG decoder,
	// but the format test below would match such a file as well.
	if (m_png)
		readSurface_png( static_cast<uint8_t*>(dst), pitch, width, height, dstFormat, dstPalette, dstPaletteFormat );
	// PVR files, PNG files not decoded into the caller's buffer, and block-compressed NTX data are held whole
	else if (m_fileFormat == io::FILEFORMAT_PNG || m_fileFormat == io::FILEFORMAT_PVR || m_surfaceData.size() > 0)
		readDecodedSurface( static_cast<uint8_t*>(dst), pitch, width, height, dstFormat, dstPalette, dstPaletteFormat );
	else
		readScanlines( static_cast<uint8_t*>(dst), pitch, width, height, dstFormat, dstPalette, dstPaletteFormat );
}

void ImageReader::readScanlines( uint8_t* dst, int pitch, int width, int height, const gr::SurfaceFormat& dstFormat,
	const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat )
{
	if (m_in == 0 || dst == 0 || width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0)
		return;

	if (m_fileFormat == io::FILEFORMAT_NTX)
	{
		// 1. the file's own format: one read
		const int bytesPerPixel = m_format.bitsPerPixel() / 8;
		if (dstFormat == m_format && dstPaletteFormat == gr::SurfaceFormat::UNKNOWN && pitch == width * bytesPerPixel)
		{
			const int64_t bytes = int64_t(width) * height * bytesPerPixel;
			// width and height are the caller's here, not the values checkSize() has seen, so the
			// limit is applied again before the cast to int.
			if (bytes > MAX_SURFACE_BYTES)
				lang::throwError( io::DataCorruptedException(lang::Format("Image size {1}x{2} of {0} is too large", lang::printable(m_in->toString()), width, height)) );
			readFully( m_in, dst, int(bytes) );
			return;
		}

		// 2. palette entries in the requested format: expand indices in blocks of 16 rows
		const int entryBytes = m_paletteFormat.bitsPerPixel() / 8;
		if (m_paletteFormat != gr::SurfaceFormat::UNKNOWN && m_paletteFormat == dstFormat &&
			entryBytes >= 1 && entryBytes <= 4 && pitch == width * entryBytes)
		{
			lang::ByteTempBuffer scratch( width * 16 );
			const uint8_t* indices = reinterpret_cast<const uint8_t*>( scratch.buffer() );
			uint8_t* out = dst;
			for (int row = 0; row < height; row += 16)
			{
				// The last block may be shorter: 40 rows are read as 16, 16 and 8.
				const int rows = height - row < 16 ? height - row : 16;
				readFully( m_in, scratch.buffer(), width * rows );
				for (int i = 0; i < width * rows; ++i)
				{
					// Palette entries lie packed at entryBytes each: index 3 with 4-byte entries
					// copies from offset 12.
					memcpy( out, m_palette + entryBytes * indices[i], entryBytes );
					out += entryBytes;
				}
			}
			return;
		}
	}

	// 3. row by row; every row of the file is read, but only what the destination holds is written
	const int pixels = width < m_width ? width : m_width;
	const int copyBytes = int( (int64_t(pixels) * m_bitsPerPixel + 7) / 8 );
	// Room for two stored rows, or for the bytes copied per row if that is more.
	const int scratchBytes = 2 * m_scanlineSize > copyBytes ? 2 * m_scanlineSize : copyBytes;
	const int bytesPerPixel = m_bitsPerPixel / 8;
	lang::ByteTempBuffer scratch( scratchBytes );
	uint8_t* line = reinterpret_cast<uint8_t*>( scratch.buffer() );
	memset( line, 0, size_t(scratchBytes) );
	for (int row = 0; row < m_height; ++row)
	{
		if (m_rle)
			readScanline_tgaRLE( line );
		else
			readFully( m_in, line, m_scanlineSize );
		// In a bottom-up file the first stored row is the lowest: with 100 rows, row 0 goes to y =
		// 99. If the destination has only 60 rows, the first 40 are read and dropped.
		const int y = m_bottomUp ? m_height - 1 - row : row;
		if (y >= height)
			continue;
		// Mirrors the full stored row before it is cut to the destination width, so a narrower
		// destination gets the left part of the picture. Formats below 8 bits per pixel are not
		// mirrored.
		if (m_rightToLeft && bytesPerPixel > 0)
		{
			// the first pixel stored is the rightmost one
			for (int a = 0, b = m_width - 1; a < b; ++a, --b)
			{
				uint8_t* pa = line + a * bytesPerPixel;
				uint8_t* pb = line + b * bytesPerPixel;
				for (int k = 0; k < bytesPerPixel; ++k)
				{
					const uint8_t t = pa[k];
					pa[k] = pb[k];
					pb[k] = t;
				}
			}
		}
		uint8_t* out = dst + int64_t(y) * pitch;
		// Equal formats are copied unchanged, which for palette formats means the bare indices.
		// Otherwise copyPixels converts, given both palettes.
		if (dstFormat == m_format)
			memcpy( out, line, size_t(copyBytes) );
		else
			dstFormat.copyPixels( out, dstPaletteFormat, dstPalette, m_format, line, m_paletteFormat, m_palette, pixels );
	}
}

void ImageReader::readDecodedSurface( uint8_t* dst, int pitch, int width, int height, const gr::SurfaceFormat& dstFormat,
	const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat )
{
	// Each call delivers the next held surface, so calling more often than there are surfaces
	// throws.
	if (m_surfaceIndex >= m_surfaceData.size())
		lang::throwError( io::IOException(lang::Format("No surface {0} in {1}", m_surfaceIndex, m_in != 0 ? lang::printable(m_in->toString()) : lang::String())) );

	const Surface& s = m_surfaceData[m_surfaceIndex];
	const gr::SurfaceFormat::SurfaceFormatType t = m_format.type();
	const bool pvrtc = t >= gr::SurfaceFormat::RGB_PVRTC_GL_2BPP && t <= gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP;
	// PVRTC blocks are handed over as stored, whatever format was asked for; other block formats
	// only when the destination has the same one. The range test for PVRTC relies on the order of
	// the enumeration.
	if (pvrtc || (m_format.compressed() && dstFormat == m_format))
	{
		// never more than the destination rows hold
		int64_t bytes = s.data.size();
		const int64_t room = int64_t(pitch > 0 ? pitch : 0) * (height > 0 ? height : 0);
		if (room < bytes)
			bytes = room;
		if (bytes > 0 && dst != 0)
			memcpy( dst, s.data.m_a, size_t(bytes) );
	}
	else
	{
		const int w = width < s.width ? width : s.width;
		const int h = height < s.height ? height : s.height;
		// The source pitch comes from the full surface width, even when fewer pixels per row are
		// copied.
		dstFormat.copyPixels( dst, pitch, dstPaletteFormat, dstPalette,
			m_format, s.data.m_a, m_format.getMemoryUsage(s.width, 1), m_paletteFormat, m_palette, w, h );
	}

	// Moves the size fields on to the surface that the next call will deliver. After the last one
	// they keep its size.
	++m_surfaceIndex;
	if (m_surfaceIndex < m_surfaceData.size())
	{
		m_width = m_surfaceData[m_surfaceIndex].width;
		m_height = m_surfaceData[m_surfaceIndex].height;
	}
}

} // img

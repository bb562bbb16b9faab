/*
 * Reads Targa images in two stages. The header stage checks the fields, moves past the image ID,
 * loads or skips the colour map and records the layout in members, leaving the stream at the first
 * pixel byte. Run-length rows are then unpacked one at a time by the second method, which relies
 * on the recorded width and depth and on rows being requested in file order. The members are set
 * only after the checks have passed, but m_palette is filled earlier.
 */
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>
#include <string.h>

namespace img
{

void ImageReader::readHeader_tga()
{
	uint8_t h[18];
	readFully( m_in, h, 18 );
	const int idLength = h[0];
	const int colorMapType = h[1];
	const int imageType = h[2];
	const int colorMapFirst = getUInt16LE( h, 3 );
	const int colorMapLength = getUInt16LE( h, 5 );
	const int colorMapEntryBits = h[7];
	const int width = getUInt16LE( h, 12 );
	const int height = getUInt16LE( h, 14 );
	const int bits = h[16];
	const int descriptor = h[17];
	// The low four descriptor bits give the number of alpha bits per pixel; they decide below
	// between formats of equal depth.
	const int alphaBits = descriptor & 0x0F;

	// A descriptor of 64 or more has one of its top two bits set, and such files are refused.
	if (colorMapType > 1 || (bits & 7) != 0 || descriptor >= 64)
		lang::throwError( io::IOException(lang::Format("Invalid bits per pixel in {0}", lang::printable(m_in->toString()))) );
	if (imageType > 8 && bits < 8)
		lang::throwError( io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images", lang::printable(m_in->toString()))) );
	// only depths with a pixel format: the run-length decoder holds at most 4 bytes per pixel
	if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
		lang::throwError( io::IOException(lang::Format("Invalid bits per pixel in {0}", lang::printable(m_in->toString()))) );
	if (width == 0 || height == 0)
		lang::throwError( io::IOException(lang::Format("Invalid image size in {0}", lang::printable(m_in->toString()))) );

	checkSize( width, height, bits );

	// The ID is read only to move the stream past it. Its length comes from one byte, so 255 bytes
	// of buffer are enough.
	if (idLength > 0)
	{
		uint8_t id[255];
		readFully( m_in, id, idLength );
	}

	// Indices are 8 bits wide, so a map holds at most 256 entries, and it must start at entry 0
	// because no offset is applied to the indices. A file that declares a map type but no entries
	// is refused.
	if (colorMapLength > 0)
	{
		if (colorMapLength > 256 || colorMapFirst != 0)
			lang::throwError( io::IOException(lang::Format("Invalid color map length in {0}", lang::printable(m_in->toString()))) );
	}
	else if (colorMapType != 0)
	{
		lang::throwError( io::IOException(lang::Format("Invalid color map type in {0}", lang::printable(m_in->toString()))) );
	}

	// The variants decoded: colour-mapped (1, 9) with 8-bit indices, true colour
	// (2, 10) of 16, 24 or 32 bits, grey (3, 11) of 8 bits or 8 bits with 8 alpha
	// bits. Anything else is refused rather than shown in the wrong colours.
	gr::SurfaceFormat format;
	gr::SurfaceFormat paletteFormat;
	// Types 9, 10 and 11 are the run-length forms of 1, 2 and 3. A combination that matches no
	// case leaves the format at UNKNOWN, which is tested after the switch.
	switch (imageType)
	{
	case 1:
	case 9:
		if (bits == 8 && colorMapLength > 0)
			format = gr::SurfaceFormat::P8;
		break;
	case 2:
	case 10:
		switch (bits)
		{
		case 16:	format = gr::SurfaceFormat::R5G5B5; break;
		case 24:	format = gr::SurfaceFormat::R8G8B8; break;
		case 32:	format = gr::SurfaceFormat::A8R8G8B8; break;
		default:	break;
		}
		break;
	case 3:
	case 11:
		if (bits == 8)
			format = gr::SurfaceFormat::L8;
		else if (bits == 16 && (alphaBits == 8 || alphaBits == 0))
			format = gr::SurfaceFormat::A8L8;
		break;
	default:
		break;
	}
	if (format == gr::SurfaceFormat::UNKNOWN)
	{
		if ((imageType == 1 || imageType == 9) && bits == 8)
			lang::throwError( io::IOException(lang::Format("Targa ({0}) not supported: color-mapped image without a color map", lang::printable(m_in->toString()))) );
		lang::throwError( io::IOException(lang::Format("Targa ({0}) not supported: image type {1} with {2} bits per pixel", lang::printable(m_in->toString()), imageType, bits)) );
	}

	if (colorMapLength > 0 && format != gr::SurfaceFormat::P8)
	{
		// a color map the pixels do not use is skipped
		uint8_t entry[32];
		// The entry size is rounded up to whole bytes. The field is one byte, so the largest is
		// (255 + 7) / 8 = 32, the size of the buffer. Without this skip the map would be read as
		// pixels.
		for (int i = 0; i < colorMapLength; ++i)
			readFully( m_in, entry, (colorMapEntryBits + 7) / 8 );
	}
	else if (colorMapLength > 0)
	{
		// entries of 15 and 16 bits are stored as they are, the colours of the
		// others in the X8B8G8R8 layout
		switch (colorMapEntryBits)
		{
		case 15:
		case 16:
			// The top bit of a 16-bit entry counts as alpha only when the descriptor declares
			// exactly one alpha bit.
			paletteFormat = (colorMapEntryBits == 16 && alphaBits == 1) ? gr::SurfaceFormat::A1R5G5B5 : gr::SurfaceFormat::R5G5B5;
			readFully( m_in, m_palette, colorMapLength * 2 );
			break;
		case 24:
		case 32:
			paletteFormat = gr::SurfaceFormat::X8B8G8R8;
			readColorMap( m_in, colorMapEntryBits / 8, colorMapLength, m_palette );
			break;
		default:
			lang::throwError( io::IOException(lang::Format("Targa ({0}) not supported: color map entries of {1} bits", lang::printable(m_in->toString()), colorMapEntryBits)) );
		}
	}

	// run-length rows take at least one packet of one pixel value per 128 pixels
	const int bytesPerPixel = bits / 8;
	const int64_t rowBytes = int64_t(width) * bytesPerPixel;
	const bool rle = imageType > 8;
	// A 300-pixel row of 24 bits needs at least 3 packets of 1 + 3 bytes, so 12 bytes run-length
	// coded against 900 plain.
	checkDataSize( rle ? int64_t(height) * ((width + 127) / 128) * (1 + bytesPerPixel) : rowBytes * height );

	m_width = width;
	m_height = height;
	m_bitsPerPixel = bits;
	m_scanlineSize = int( rowBytes );
	m_surfaceCount = 1;
	m_mipLevels = 1;
	// A clear bit 0x20 means the rows are stored from the bottom up, so this test is inverted
	// while the one for 0x10 is not.
	m_bottomUp = (descriptor & 0x20) == 0;
	m_rightToLeft = (descriptor & 0x10) != 0;
	m_rle = rle;
	m_format = format;
	m_paletteFormat = format == gr::SurfaceFormat::P8 ? paletteFormat : gr::SurfaceFormat();
}

// Unpacks one row into buffer, which must hold m_width pixels. No packet state is kept between
// calls, so each row has to begin with a new packet.
void ImageReader::readScanline_tgaRLE( uint8_t* buffer )
{
	const int bytesPerPixel = m_bitsPerPixel / 8;
	int x = 0;
	while (x < m_width)
	{
		uint8_t packet;
		readFully( m_in, &packet, 1 );
		// The low seven bits hold the pixel count minus one and the top bit marks a run: 0x83
		// repeats one pixel 4 times, 0x02 is followed by 3 literal pixels.
		const int count = (packet & 0x7F) + 1;
		// Limits writing to what is left of the row, so a packet that is too long cannot run past
		// the buffer.
		const int fit = m_width - x < count ? m_width - x : count;
		if (packet & 0x80)
		{
			uint8_t pixel[4];
			readFully( m_in, pixel, bytesPerPixel );
			for (int i = 0; i < fit; ++i)
			{
				memcpy( buffer, pixel, size_t(bytesPerPixel) );
				buffer += bytesPerPixel;
			}
		}
		else
		{
			readFully( m_in, buffer, fit * bytesPerPixel );
			buffer += fit * bytesPerPixel;
			if (fit < count)
			{
				// literal pixels beyond the row end are read and dropped
				uint8_t surplus[128 * 4];
				readFully( m_in, surplus, (count - fit) * bytesPerPixel );
			}
		}
		x += fit;
	}
}

} // img

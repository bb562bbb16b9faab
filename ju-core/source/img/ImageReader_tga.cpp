#include <img/ImageReader.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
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

	if (colorMapType > 1 || (bits & 7) != 0 || descriptor >= 64)
		lang::throwError( io::IOException(lang::Format("Invalid bits per pixel in {0}", m_in->toString())) );
	if (imageType > 8 && bits < 8)
		lang::throwError( io::IOException(lang::Format("RLE Targa ({0}) not supported with 4-bit images", m_in->toString())) );
	// only depths with a pixel format: the run-length decoder holds at most 4 bytes per pixel
	if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
		lang::throwError( io::IOException(lang::Format("Invalid bits per pixel in {0}", m_in->toString())) );

	checkSize( width, height, bits );

	if (idLength > 0)
	{
		uint8_t id[255];
		readFully( m_in, id, idLength );
	}

	if (colorMapLength > 0)
	{
		if (colorMapLength > 256 || colorMapFirst != 0)
			lang::throwError( io::IOException(lang::Format("Invalid color map length in {0}", m_in->toString())) );
		readColorMap( m_in, (colorMapEntryBits + 7) / 8, colorMapLength, m_palette );
	}
	else if (colorMapType != 0)
	{
		lang::throwError( io::IOException(lang::Format("Invalid color map type in {0}", m_in->toString())) );
	}

	m_width = width;
	m_height = height;
	m_bitsPerPixel = bits;
	m_scanlineSize = width * ((bits + 7) / 8);
	m_surfaceCount = 1;
	m_mipLevels = 1;
	m_bottomUp = (descriptor & 0x20) == 0;
	m_rle = imageType > 8;
	switch (bits)
	{
	case 8:		m_format = gr::SurfaceFormat::P8; m_paletteFormat = gr::SurfaceFormat::X8B8G8R8; break;
	case 16:	m_format = gr::SurfaceFormat::R5G5B5; break;
	case 24:	m_format = gr::SurfaceFormat::R8G8B8; break;
	default:	m_format = gr::SurfaceFormat::A8R8G8B8; break;
	}
}

void ImageReader::readScanline_tgaRLE( uint8_t* buffer )
{
	const int bytesPerPixel = m_bitsPerPixel / 8;
	int x = 0;
	while (x < m_width)
	{
		uint8_t packet;
		readFully( m_in, &packet, 1 );
		const int count = (packet & 0x7F) + 1;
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

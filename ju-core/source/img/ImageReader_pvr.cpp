/*
 * Loads a PVR texture whole: the header is read and checked, then the pixels of the stored levels
 * are copied from the stream into m_surfaceData. Each check builds on the one before: the pixel
 * type picks the format, the format gives the bits per pixel, and these bound the size and the
 * byte total. No pixel memory is allocated until that total has been compared with the data
 * available. The stream must stand at the first header byte.
 */
#include <img/ImageReader.h>
#include <io/DataCorruptedException.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

namespace img
{

lang::String decimalText( uint64_t value );

void ImageReader::readHeader_pvr()
{
	// The length field is read by itself, so a header of another length is refused before the
	// remaining 48 bytes are taken from the stream.
	uint8_t h[52];
	readFully( m_in, h, 4 );
	const uint32_t headerLength = getUInt32LE( h, 0 );
	if (headerLength != 52)
		lang::throwError( io::DataCorruptedException(lang::Format("PVR texture {0} has an unsupported header length ({1})", lang::printable(m_in->toString()), decimalText(headerLength))) );
	readFully( m_in, h + 4, 48 );

	// Height is stored before width. The mip field leaves out the base level, so 0 means one
	// level.
	const uint32_t height = getUInt32LE( h, 4 );
	const uint32_t width = getUInt32LE( h, 8 );
	const uint32_t storedMips = getUInt32LE( h, 12 );
	const uint32_t flags = getUInt32LE( h, 16 );
	const uint32_t bits = getUInt32LE( h, 24 );
	const uint32_t faces = getUInt32LE( h, 48 );

	// The low byte of the flags selects the pixel layout; bit 0x8000 only matters for the two
	// PVRTC types, which come with and without alpha.
	const int pixelType = int(flags & 0xFF);
	const bool alpha = (flags & 0x8000) != 0;
	gr::SurfaceFormat format;
	switch (pixelType)
	{
	case 0x10:	format = gr::SurfaceFormat::R4G4B4A4; break;
	case 0x11:	format = gr::SurfaceFormat::R5G5B5A1; break;
	case 0x12:	format = gr::SurfaceFormat::A8B8G8R8; break;
	case 0x13:	format = gr::SurfaceFormat::R5G6B5; break;
	case 0x15:	format = gr::SurfaceFormat::B8G8R8; break;
	case 0x16:	format = gr::SurfaceFormat::L8; break;
	case 0x17:	format = gr::SurfaceFormat::A8L8; break;
	case 0x18:	format = alpha ? gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP : gr::SurfaceFormat::RGB_PVRTC_GL_2BPP; break;
	case 0x19:	format = alpha ? gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP : gr::SurfaceFormat::RGB_PVRTC_GL_4BPP; break;
	case 0x1A:	format = gr::SurfaceFormat::A8R8G8B8; break;
	case 0x36:	format = gr::SurfaceFormat::ETC1_RGB_4BPP; break;
	default:
		lang::throwError( lang::Exception(lang::Format("Unsupported surface format {0} while reading PVR texture: {1}", pixelType, lang::printable(m_in->toString()))) );
	}

	// checks against the format and the data
	const lang::String name = lang::printable(m_in->toString());
	if (width == 0 || height == 0 || width > 0x8000 || height > 0x8000)
		lang::throwError( io::DataCorruptedException(lang::Format("PVR texture {0} has an invalid size ({1}x{2})", name, decimalText(width), decimalText(height))) );
	// within the largest surface, so that the level sizes below fit an int
	checkSize( width, height, format.bitsPerPixel() );
	if (bits != uint32_t(format.bitsPerPixel()))
		lang::throwError( io::DataCorruptedException(lang::Format("PVR texture {0} has invalid bits per pixel ({1})", name, decimalText(bits))) );
	if (faces < 1 || faces > 6)
		lang::throwError( io::DataCorruptedException(lang::Format("PVR texture {0} has an invalid number of surfaces ({1})", name, decimalText(faces))) );
	// Counts the levels down to 1 on the longer side: 8x4 gives 8, 4, 2, 1, so fullChain is 4 and
	// a stored count above 3 is refused.
	int fullChain = 1;
	for (uint32_t s = width > height ? width : height; s > 1; s >>= 1)
		++fullChain;
	if (storedMips >= uint32_t(fullChain))
		lang::throwError( io::DataCorruptedException(lang::Format("PVR texture {0} has an invalid number of mip levels ({1})", name, decimalText(uint64_t(storedMips) + 1))) );

	const int mips = int(storedMips) + 1;
	int64_t total = 0;
	// Sides halve rounding down but stop at 1, so 8x2 is followed by 4x1, 2x1 and 1x1. The sum is
	// 64-bit because it is multiplied by the face count before being checked.
	for (int level = 0; level < mips; ++level)
	{
		const int w = int(width >> level) > 0 ? int(width >> level) : 1;
		const int hh = int(height >> level) > 0 ? int(height >> level) : 1;
		total += format.getMemoryUsage( w, hh );
	}
	total *= faces;
	// A negative result turns off the comparison with the data and leaves MAX_SURFACE_BYTES as the
	// only bound.
	const int available = m_in->available();
	if (total > MAX_SURFACE_BYTES || (available >= 0 && total > available))
		lang::throwError( io::DataCorruptedException(lang::Format("PVR texture {0} is shorter than its header says ({1} bytes of pixel data)", name, decimalText(uint64_t(total)))) );

	m_width = int(width);
	m_height = int(height);
	m_mipLevels = mips;
	m_cubeMap = (flags & 0x1000) != 0;
	m_surfaceCount = mips * int(faces);
	m_bitsPerPixel = int(bits);
	m_format = format;
	m_paletteFormat = gr::SurfaceFormat();
	m_scanlineSize = format.getMemoryUsage( m_width, 1 );

	// Levels are stored face by face, so a surface's index is face * mips + level: with 4 levels,
	// level 1 of face 2 is surface 9.
	m_surfaceData.resize( m_surfaceCount );
	int index = 0;
	for (uint32_t face = 0; face < faces; ++face)
	{
		for (int level = 0; level < mips; ++level)
		{
			Surface& s = m_surfaceData[index++];
			s.width = int(width >> level) > 0 ? int(width >> level) : 1;
			s.height = int(height >> level) > 0 ? int(height >> level) : 1;
			s.data.resize( format.getMemoryUsage(s.width, s.height), 0 );
			readFully( m_in, s.data.m_a, s.data.size() );
		}
	}
}

} // img

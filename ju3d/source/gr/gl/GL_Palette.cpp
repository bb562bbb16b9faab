#include <gr/gl/GL_Palette.h>
#include <gr/GraphicsException.h>
#include <lang/OutOfMemoryException.h>
#include <stdlib.h>

namespace gr
{

GL_Palette::GL_Palette( int entries ) :
	m_data(0),
	m_entries(entries),
	m_format(SurfaceFormat::A8R8G8B8)
{
	if (entries < 0)
		throw GraphicsException( lang::Format("Invalid palette size {0}", entries) );
	// At least one byte, so that an empty palette is not mistaken for a failed allocation.
	m_data = static_cast<uint32_t*>( malloc(entries > 0 ? size_t(entries) * 4u : 1u) );
	if (!m_data)
		throw lang::OutOfMemoryException();
}

GL_Palette::~GL_Palette()
{
	free( m_data );
}

// first..first+count-1 must be a range within 0..limit-1 (an empty range at 0..limit is allowed).
static void checkRange( int first, int count, int limit )
{
	if (first < 0 || count < 0 || (long long)first + count > limit)
		throw GraphicsException( lang::Format("Palette entries {0}..{1} are outside 0..{2}",
			first, (long long)first + count - 1, limit - 1) );
}

void GL_Palette::setEntries( int first, const void* data, const SurfaceFormat& format, int count )
{
	checkRange( first, count, m_entries );
	if (count == 0)
		return;
	m_format.copyPixels( m_data + first, SurfaceFormat(), 0, format, data, SurfaceFormat(), 0, count );
}

void GL_Palette::getEntries( int first, void* data, const SurfaceFormat& format, int count )
{
	checkRange( 0, count, m_entries );
	if (first < 0)
		checkRange( first, count, m_entries );
	if (count == 0)
		return;
	unsigned char* dst = static_cast<unsigned char*>(data) + (long long)first * format.bitsPerPixel() / 8;
	format.copyPixels( dst, SurfaceFormat(), 0, m_format, m_data, SurfaceFormat(), 0, count );
}

} // gr

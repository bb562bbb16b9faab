/*
 * Holds palette colours in system memory as A8R8G8B8, four bytes each, and converts them from and
 * to the caller's format.
 */
#include <gr/gl1/GL1_Palette.h>
#include <gr/GraphicsException.h>
#include <lang/OutOfMemoryException.h>
#include <stdlib.h>

namespace gr
{

GL1_Palette::GL1_Palette( int entries ) :
	m_data(0),
	m_entries(entries > 0 ? entries : 0),
	m_format(SurfaceFormat::A8R8G8B8)
{
	// The 4 spare bytes keep the request above zero for an empty palette; malloc(0) may return
	// null, which would be taken for lack of memory.
	m_data = static_cast<unsigned char*>( malloc(size_t(m_entries) * 4 + 4) );
	if (!m_data)
		lang::throwError( lang::OutOfMemoryException() );
}

GL1_Palette::~GL1_Palette()
{
	free( m_data );
}

void GL1_Palette::setEntries( int first, const void* data, const SurfaceFormat& format, int count )
{
	// Comparing count with the room left after first, instead of adding the two, keeps huge values
	// from overflowing and slipping past the test.
	if (first < 0 || count < 0 || first > m_entries || count > m_entries - first)
		lang::throwError( GraphicsException(lang::Format("Palette entries {0}..{1} outside 0..{2}", first, first + count, m_entries)) );
	if (count == 0)
		return;
	m_format.copyPixels( m_data + first * 4, SurfaceFormat(), 0, format, data, SurfaceFormat(), 0, count );
}

void GL1_Palette::getEntries( int first, void* data, const SurfaceFormat& format, int count )
{
	if (first < 0 || count < 0 || count > m_entries)
		lang::throwError( GraphicsException(lang::Format("Palette entries {0}..{1} outside 0..{2}", 0, count, m_entries)) );
	if (count == 0)
		return;
	unsigned char* dst = static_cast<unsigned char*>(data) + size_t(first) * format.bitsPerPixel() / 8;
	format.copyPixels( dst, SurfaceFormat(), 0, m_format, m_data, SurfaceFormat(), 0, count );
}

} // gr

/*
 * Keeps its own tightly packed copy of one uploaded rectangle of pixels, with its position, mip
 * level and formats, so that it can be used after the caller's buffer is gone.
 */
#include <gr/gl/ShadowingSurfaceData.h>
#include <string.h>

namespace gr
{

ShadowingSurfaceData::ShadowingSurfaceData( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, const void*, const SurfaceFormat& paletteFormat ) :
	m_x(x),
	m_y(y),
	m_pitch(format.getMemoryUsage(width, 1)),
	m_level(level),
	m_width(width),
	m_height(height),
	m_format(format),
	m_paletteFormat(paletteFormat)
{
	const int bytes = format.getMemoryUsage( width, height );
	// Without source data the buffer still gets its full size, but no pixels are copied into it.
	m_data.resize( bytes > 0 ? bytes : 0 );
	if (!data || bytes <= 0)
		return;
	// Compressed data and packed rows are copied whole; other uploads row by row at their pitch.
	if (format.compressed() || pitch == m_pitch || pitch <= 0 || height <= 0)
	{
		memcpy( m_data.begin(), data, bytes );
		return;
	}
	const unsigned char* src = static_cast<const unsigned char*>( data );
	for (int row = 0; row < height; ++row)
		memcpy( m_data.begin() + row * m_pitch, src + row * pitch, m_pitch );
}

} // gr

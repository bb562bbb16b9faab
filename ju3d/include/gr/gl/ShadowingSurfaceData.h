#ifndef GR_SHADOWINGSURFACEDATA_H
#define GR_SHADOWINGSURFACEDATA_H

#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <stdint.h>

namespace gr
{

/** CPU copy of one texture upload, replayed when the texture is rebuilt. */
class ShadowingSurfaceData : public lang::Object
{
public:
	int						m_x;
	int						m_y;
	/** The uploaded pixels, rows packed (getMemoryUsage(width, height) bytes). */
	lang::Array<uint8_t>	m_data;
	/** Row pitch of m_data: the packed row size. */
	int						m_pitch;
	int						m_level;
	int						m_width;
	int						m_height;
	SurfaceFormat			m_format;
	SurfaceFormat			m_paletteFormat;

	/** Copies the pixels of the upload (the palette pointer is not kept). */
	ShadowingSurfaceData( int x, int y, const void* data, int pitch, int level, int width, int height,
		const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat );
};

} // gr

#endif

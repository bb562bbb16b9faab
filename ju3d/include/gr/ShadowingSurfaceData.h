#ifndef GR_SHADOWINGSURFACEDATA_H
#define GR_SHADOWINGSURFACEDATA_H

#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <string.h>

namespace gr
{

/**
 * CPU copy of one texture upload, kept while texture shadowing is on so that
 * the texture can be rebuilt after its device objects were dropped. The source
 * palette pointer of the upload is not kept.
 */
class ShadowingSurfaceData : public lang::Object
{
public:
	int							x;
	int							y;
	lang::Array<unsigned char>	data;
	int							pitch;
	int							level;
	int							width;
	int							height;
	SurfaceFormat				format;
	SurfaceFormat				paletteFormat;

	/** Copies format.getMemoryUsage(width, height) bytes from src. */
	ShadowingSurfaceData( int x0, int y0, const void* src, int pitch0, int level0, int width0, int height0,
		const SurfaceFormat& format0, const void* /*palette*/, const SurfaceFormat& paletteFormat0 ) :
		x(x0), y(y0), pitch(pitch0), level(level0), width(width0), height(height0),
		format(format0), paletteFormat(paletteFormat0)
	{
		const int bytes = format0.getMemoryUsage( width0, height0 );
		if (bytes > 0 && src)
		{
			data.resize( bytes );
			memcpy( data.data(), src, bytes );
		}
	}
};

} // gr

#endif

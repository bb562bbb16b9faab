#ifndef GR_BITBLT_H
#define GR_BITBLT_H

#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>

namespace gr
{

/**
 * Copies a rectangle of memory pixels under the blend factors of the 2D
 * state. The pointers address the first pixel of the rectangle; nothing is
 * clipped. Pairs without a fast path convert through
 * SurfaceFormat::copyPixels without blending.
 */
void bitBlt( const RenderState2D& rs, const SurfaceFormat& dstFormat, void* dst, int dstPitch,
	const SurfaceFormat& srcFormat, const void* src, int srcPitch, int width, int height );

/** Fills a rectangle of an R5G6B5 surface with a 0xAARRGGBB colour; other formats are left unchanged. */
void fillRect( const RenderState2D& rs, const SurfaceFormat& dstFormat, void* dst, int dstPitch,
	unsigned int argb, int width, int height );

void bitBltR5G6B5toR5G6B5( const RenderState2D& rs, void* dst, int dstPitch, const void* src, int srcPitch, int width, int height );
void bitBltB8G8R8toR5G6B5( const RenderState2D& rs, void* dst, int dstPitch, const void* src, int srcPitch, int width, int height );
void bitBltA8B8G8R8toR5G6B5( const RenderState2D& rs, void* dst, int dstPitch, const void* src, int srcPitch, int width, int height );
void bitBltA8R8G8B8toA8B8G8R8( const RenderState2D& rs, void* dst, int dstPitch, const void* src, int srcPitch, int width, int height );
void fillRectR5G6B5( const RenderState2D& rs, void* dst, int dstPitch, unsigned int argb, int width, int height );

} // gr

#endif

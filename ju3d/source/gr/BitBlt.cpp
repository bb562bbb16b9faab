/*
 * Copies and fills pixel rectangles in software. bitBlt picks a routine by the destination and
 * source formats, and that routine reduces the blend factors to one of a few known pairs and works
 * row by row. Format pairs without their own routine go to the format's general copy, which is not
 * given the blend state. Pitches are in bytes, and pixel values are clamped or bounded so that one
 * channel cannot spill into the next.
 */
#include <gr/BitBlt.h>
#include <stddef.h>
#include <string.h>

namespace gr
{

namespace
{

enum BlendPair { PAIR_COPY, PAIR_ADD, PAIR_PREMULTIPLIED, PAIR_ALPHA, PAIR_OTHER };

BlendPair blendPair( const RenderState2D& rs )
{
	const int s = rs.m_srcBlend;
	const int d = rs.m_dstBlend;
	// Any combination of factors outside these four ends as PAIR_OTHER, for which the routines
	// leave the destination untouched.
	if (s == RenderState2D::BLEND_ONE && d == RenderState2D::BLEND_ZERO)
		return PAIR_COPY;
	if (s == RenderState2D::BLEND_ONE && d == RenderState2D::BLEND_ONE)
		return PAIR_ADD;
	if (s == RenderState2D::BLEND_ONE && d == RenderState2D::BLEND_INVSRCALPHA)
		return PAIR_PREMULTIPLIED;
	if (s == RenderState2D::BLEND_SRCALPHA && d == RenderState2D::BLEND_INVSRCALPHA)
		return PAIR_ALPHA;
	return PAIR_OTHER;
}

// Going byte by byte fixes the order as low byte first on any processor and needs no 2-byte
// alignment.
inline uint16_t load16( const uint8_t* p )			{return uint16_t(p[0] | p[1] << 8);}
inline void store16( uint8_t* p, uint16_t v )		{p[0] = uint8_t(v); p[1] = uint8_t(v >> 8);}

// Does no masking, so callers must pass red and blue within 31 and green within 63.
inline uint16_t pack565( int r5, int g6, int b5 )	{return uint16_t(r5 << 11 | g6 << 5 | b5);}
inline int min31( int v )							{return v > 31 ? 31 : v;}
inline int min63( int v )							{return v > 63 ? 63 : v;}
inline int min255( int v )							{return v > 255 ? 255 : v;}

inline uint16_t add565( uint16_t a, int r5, int g6, int b5 )
{
	// Each channel saturates by itself: red 20 + 15 gives 31, where an unclamped 35 would lose its
	// top bit.
	return pack565( min31((a >> 11) + r5), min63(((a >> 5) & 63) + g6), min31((a & 31) + b5) );
}

} // namespace

void bitBltR5G6B5toR5G6B5( const RenderState2D& rs, void* dstv, int dstPitch, const void* srcv, int srcPitch, int width, int height )
{
	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const uint8_t* src = static_cast<const uint8_t*>(srcv);
	switch (blendPair(rs))
	{
	// The source has no alpha and so counts as opaque, which makes both alpha pairs the same as a
	// plain copy.
	case PAIR_COPY:
	case PAIR_PREMULTIPLIED:
	case PAIR_ALPHA:
		// With no gap between rows on either side, the whole rectangle can move as one block.
		// Otherwise the bytes between rows must be left alone.
		if (dstPitch == width * 2 && srcPitch == width * 2)
		{
			memmove( dst, src, size_t(dstPitch) * size_t(height) );
		}
		else
		{
			for (int y = 0; y < height; ++y)
				memmove( dst + ptrdiff_t(y) * dstPitch, src + ptrdiff_t(y) * srcPitch, size_t(width) * 2 );
		}
		break;
	case PAIR_ADD:
		for (int y = 0; y < height; ++y)
		{
			uint8_t* d = dst + ptrdiff_t(y) * dstPitch;
			const uint8_t* s = src + ptrdiff_t(y) * srcPitch;
			for (int x = 0; x < width; ++x, d += 2, s += 2)
			{
				const uint16_t sv = load16(s);
				store16( d, add565(load16(d), sv >> 11, (sv >> 5) & 63, sv & 31) );
			}
		}
		break;
	default:
		break;
	}
}

void bitBltB8G8R8toR5G6B5( const RenderState2D& rs, void* dstv, int dstPitch, const void* srcv, int srcPitch, int width, int height )
{
	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const uint8_t* src = static_cast<const uint8_t*>(srcv);
	const BlendPair pair = blendPair(rs);
	if (pair == PAIR_OTHER)
		return;
	for (int y = 0; y < height; ++y)
	{
		uint8_t* d = dst + ptrdiff_t(y) * dstPitch;
		const uint8_t* s = src + ptrdiff_t(y) * srcPitch;
		for (int x = 0; x < width; ++x, d += 2, s += 3)
		{
			// Byte 0 is red. Dropping low bits reduces 8-bit channels to 5, 6 and 5 bits, so 255
			// becomes 31 or 63.
			const int r5 = s[0] >> 3, g6 = s[1] >> 2, b5 = s[2] >> 3;
			if (pair == PAIR_ADD)
				store16( d, add565(load16(d), r5, g6, b5) );
			else
				store16( d, pack565(r5, g6, b5) );
		}
	}
}

void bitBltA8B8G8R8toR5G6B5( const RenderState2D& rs, void* dstv, int dstPitch, const void* srcv, int srcPitch, int width, int height )
{
	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const uint8_t* src = static_cast<const uint8_t*>(srcv);
	const BlendPair pair = blendPair(rs);
	if (pair == PAIR_OTHER)
		return;
	for (int y = 0; y < height; ++y)
	{
		uint8_t* d = dst + ptrdiff_t(y) * dstPitch;
		const uint8_t* s = src + ptrdiff_t(y) * srcPitch;
		for (int x = 0; x < width; ++x, d += 2, s += 4)
		{
			const int r5 = s[0] >> 3, g6 = s[1] >> 2, b5 = s[2] >> 3;
			const int a = s[3];
			switch (pair)
			{
			case PAIR_COPY:
				store16( d, pack565(r5, g6, b5) );
				break;
			case PAIR_ADD:
				store16( d, add565(load16(d), r5, g6, b5) );
				break;
			case PAIR_PREMULTIPLIED:
				// Full and zero alpha are handled apart because the division by 256 loses a
				// little: an untouched 31 would come out as 31 * 255 / 256 = 30.
				if (a == 255)
				{
					store16( d, pack565(r5, g6, b5) );
				}
				else if (a != 0)
				{
					const uint16_t dv = load16(d);
					const int ia = 255 - a;
					// The source colour is taken as already multiplied by alpha, so only the
					// destination is scaled. Colour larger than its alpha could exceed the range,
					// hence the clamps.
					store16( d, pack565(min31(r5 + (dv >> 11) * ia / 256),
						min63(g6 + ((dv >> 5) & 63) * ia / 256),
						min31(b5 + (dv & 31) * ia / 256)) );
				}
				break;
			case PAIR_ALPHA:
				if (a == 255)
				{
					store16( d, pack565(r5, g6, b5) );
				}
				else if (a != 0)
				{
					const uint16_t dv = load16(d);
					const int ia = 255 - a;
					// No clamp is needed, since the weights add up to 255. Red 31 at alpha 128
					// over 0 gives 31 * 128 / 256 = 15.
					store16( d, pack565((r5 * a + (dv >> 11) * ia) / 256,
						(g6 * a + ((dv >> 5) & 63) * ia) / 256,
						(b5 * a + (dv & 31) * ia) / 256) );
				}
				break;
			default:
				break;
			}
		}
	}
}

void bitBltA8R8G8B8toA8B8G8R8( const RenderState2D& rs, void* dstv, int dstPitch, const void* srcv, int srcPitch, int width, int height )
{
	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const uint8_t* src = static_cast<const uint8_t*>(srcv);
	const BlendPair pair = blendPair(rs);
	if (pair != PAIR_COPY && pair != PAIR_PREMULTIPLIED && pair != PAIR_ALPHA)
		return;
	for (int y = 0; y < height; ++y)
	{
		uint8_t* d = dst + ptrdiff_t(y) * dstPitch;
		const uint8_t* s = src + ptrdiff_t(y) * srcPitch;
		for (int x = 0; x < width; ++x, d += 4, s += 4)
		{
			// source bytes B, G, R, A; destination bytes R, G, B, A
			const int sr = s[2], sg = s[1], sb = s[0], a = s[3];
			// Opaque pixels need no read of the destination; in copy mode even a zero alpha is
			// written through.
			if (pair == PAIR_COPY || a == 255)
			{
				d[0] = uint8_t(sr);
				d[1] = uint8_t(sg);
				d[2] = uint8_t(sb);
				d[3] = uint8_t(a);
			}
			else if (a != 0)
			{
				const int ia = 255 - a;
				if (pair == PAIR_PREMULTIPLIED)
				{
					// The clamp guards against wrapping in the byte, as the source colour may be
					// larger than its alpha allows.
					d[0] = uint8_t(min255(sr + d[0] * ia / 255));
					d[1] = uint8_t(min255(sg + d[1] * ia / 255));
					d[2] = uint8_t(min255(sb + d[2] * ia / 255));
					d[3] = uint8_t(a);
				}
				else
				{
					// Dividing by 255 matches the sum of the weights, so white over white stays
					// 255.
					d[0] = uint8_t((sr * a + d[0] * ia) / 255);
					d[1] = uint8_t((sg * a + d[1] * ia) / 255);
					d[2] = uint8_t((sb * a + d[2] * ia) / 255);
					d[3] = 255;
				}
			}
		}
	}
}

void fillRectR5G6B5( const RenderState2D&, void* dstv, int dstPitch, unsigned int argb, int width, int height )
{
	uint8_t* dst = static_cast<uint8_t*>(dstv);
	const int a = int(argb >> 24);
	// Zero alpha changes nothing. The render state is not consulted: alpha alone chooses between
	// leaving, blending and overwriting.
	if (a == 0)
		return;
	const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
	// The opaque colour is packed once, outside the loops.
	const uint16_t solid = pack565( r >> 3, g >> 2, b >> 3 );
	const int ia = 255 - a;
	for (int y = 0; y < height; ++y)
	{
		uint8_t* d = dst + ptrdiff_t(y) * dstPitch;
		for (int x = 0; x < width; ++x, d += 2)
		{
			if (a == 255)
			{
				store16( d, solid );
			}
			else
			{
				const uint16_t dv = load16(d);
				store16( d, pack565(((r >> 3) * a + (dv >> 11) * ia) / 256,
					((g >> 2) * a + ((dv >> 5) & 63) * ia) / 256,
					((b >> 3) * a + (dv & 31) * ia) / 256) );
			}
		}
	}
}

void bitBlt( const RenderState2D& rs, const SurfaceFormat& dstFormat, void* dst, int dstPitch,
	const SurfaceFormat& srcFormat, const void* src, int srcPitch, int width, int height )
{
	const SurfaceFormat::SurfaceFormatType d = dstFormat.type();
	const SurfaceFormat::SurfaceFormatType s = srcFormat.type();
	if (d == SurfaceFormat::R5G6B5 && s == SurfaceFormat::R5G6B5)
		bitBltR5G6B5toR5G6B5( rs, dst, dstPitch, src, srcPitch, width, height );
	else if (d == SurfaceFormat::R5G6B5 && s == SurfaceFormat::B8G8R8)
		bitBltB8G8R8toR5G6B5( rs, dst, dstPitch, src, srcPitch, width, height );
	else if (d == SurfaceFormat::R5G6B5 && s == SurfaceFormat::A8B8G8R8)
		bitBltA8B8G8R8toR5G6B5( rs, dst, dstPitch, src, srcPitch, width, height );
	else if (d == SurfaceFormat::A8B8G8R8 && s == SurfaceFormat::A8R8G8B8)
		bitBltA8R8G8B8toA8B8G8R8( rs, dst, dstPitch, src, srcPitch, width, height );
	else
		dstFormat.copyPixels( dst, dstPitch, SurfaceFormat(), 0, srcFormat, src, srcPitch, SurfaceFormat(), 0, width, height );
}

void fillRect( const RenderState2D& rs, const SurfaceFormat& dstFormat, void* dst, int dstPitch,
	unsigned int argb, int width, int height )
{
	if (dstFormat.type() == SurfaceFormat::R5G6B5)
		fillRectR5G6B5( rs, dst, dstPitch, argb, width, height );
}

} // gr

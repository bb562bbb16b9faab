/*
 * Tracks whether each mip level of a texture is known to hold only opaque pixels, with one bit per
 * level. reset starts with none known, upload sets or clears bits as data arrives, and opaque
 * reports true once the bits of all levels are set.
 */
#include <gr/AlphaCoverage.h>

namespace gr
{

// Levels beyond this many are never counted as opaque (a 2^31 texel side has 32).
static const int MAX_LEVELS = 32;

AlphaCoverage::AlphaCoverage() :
	m_width(0),
	m_height(0),
	m_levels(0),
	m_opaqueLevels(0),
	m_tracked(false)
{
}

void AlphaCoverage::reset( int width, int height, int mipLevels, bool tracked )
{
	m_width = width;
	m_height = height;
	m_levels = mipLevels + 1;
	m_opaqueLevels = 0;
	m_tracked = tracked && width > 0 && height > 0 && mipLevels >= 0 && m_levels <= MAX_LEVELS;
}

void AlphaCoverage::upload( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, bool accepted )
{
	if (!m_tracked || level < 0 || level >= m_levels)
		return;
	const uint32_t bit = uint32_t(1) << level;
	// Each level halves the size but stays at least 1: an 8x2 texture has 1x1 at level 3.
	int levelWidth = m_width >> level;
	int levelHeight = m_height >> level;
	if (levelWidth < 1)
		levelWidth = 1;
	if (levelHeight < 1)
		levelHeight = 1;
	if (width <= 0 || height <= 0)
		return;
	// Comparing with levelWidth - x instead of adding x + width avoids integer overflow.
	const bool inside = x >= 0 && y >= 0 && width <= levelWidth - x && height <= levelHeight - y;
	if (!accepted || !data || !inside || !isOpaque(data, pitch, width, height, format))
	{
		m_opaqueLevels &= ~bit;
		return;
	}
	// An opaque upload that covers part of a level proves nothing about the rest, so the bit stays
	// as it was.
	if (x == 0 && y == 0 && width == levelWidth && height == levelHeight)
		m_opaqueLevels |= bit;
}

bool AlphaCoverage::opaque() const
{
	if (!m_tracked)
		return false;
	// Shifting a 32-bit value by 32 is undefined, so a full set is spelled out. Three levels give
	// 8 - 1 = 7.
	const uint32_t all = m_levels >= MAX_LEVELS ? ~uint32_t(0) : (uint32_t(1) << m_levels) - 1;
	return m_opaqueLevels == all;
}

bool AlphaCoverage::isOpaque( const void* data, int pitch, int width, int height, const SurfaceFormat& format )
{
	if (format.compressed())
		return false;
	if (!format.hasAlpha())
		return true;
	const int bits = format.bitsPerPixel();
	if (bits <= 0 || bits % 8 != 0 || bits > 32 || !data)
		return false;
	const int bytes = bits / 8;
	const uint32_t mask = format.getChannelMask( 3 );
	// A pitch of 0 or less means tightly packed rows.
	if (pitch <= 0)
		pitch = bytes * width;
	const unsigned char* row = static_cast<const unsigned char*>( data );
	for (int j = 0; j < height; ++j, row += pitch)
	{
		if (bytes == 4 && mask == 0xFF000000u)
		{
			// 8-bit alpha in the fourth byte: the common case, one byte a pixel to test.
			unsigned char all = 0xFF;
			for (int i = 0; i < width; ++i)
				all &= row[i * 4 + 3];
			if (all != 0xFF)
				return false;
			continue;
		}
		for (int i = 0; i < width; ++i)
		{
			const unsigned char* p = row + i * bytes;
			uint32_t v = 0;
			for (int k = 0; k < bytes; ++k)
				v |= uint32_t(p[k]) << (8 * k);
			if ((v & mask) != mask)
				return false;
		}
	}
	return true;
}

} // gr

/*
 * Draws shapes and text into an RGBA pixel buffer and encodes it as PNG. Drawing ends in setPixel,
 * which ignores positions outside the canvas and replaces the old pixel, alpha included, without
 * blending. Curved and slanted shapes paint a pixel when its centre lies inside, so edges are not
 * smoothed. Text is decoded from UTF-8 and drawn from built-in glyphs as scaled squares. savePng
 * encodes into memory first and opens the file only once that has succeeded.
 */
#include <content/RgbaCanvas.h>

#include <content/BuiltinFont.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <png.h>

#include <algorithm>
#include <cmath>

namespace content
{

namespace
{

// libpng reports errors through longjmp: the encoding below runs between a
// setjmp point and its end without objects that have destructors, and the
// write callback appends to a vector without letting an exception out.
struct PngOutput
{
	std::vector<unsigned char>*	bytes;
	bool						failed;
};

void pngWrite( png_structp png, png_bytep data, png_size_t length )
{
	PngOutput* out = static_cast<PngOutput*>( png_get_io_ptr(png) );
	try
	{
		out->bytes->insert( out->bytes->end(), data, data + length );
	}
	catch (...)
	{
		out->failed = true;
	}
	// Raised outside the catch block because png_error does not return: it jumps to the setjmp
	// point in encodePng, and leaving a handler that way would skip the exception's cleanup.
	if (out->failed)
		png_error( png, "out of memory" );
}

void pngFlush( png_structp )
{
}

// Returns false when libpng failed.
bool encodePng( PngOutput* out, int width, int height, png_bytep* rows )
{
	png_structp png = png_create_write_struct( PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr );
	if (!png)
		return false;
	png_infop info = png_create_info_struct( png );
	// setjmp returns 0 when called and non-zero when libpng jumps back after an error, so this
	// branch also cleans up failures of the calls below. Neither pointer changes between setjmp
	// and those calls, so both still hold their values then.
	if (!info || setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct( &png, &info );
		return false;
	}
	png_set_write_fn( png, out, pngWrite, pngFlush );
	png_set_IHDR( png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT );
	png_write_info( png, info );
	png_write_image( png, rows );
	png_write_end( png, info );
	png_destroy_write_struct( &png, &info );
	return true;
}

} // namespace

RgbaCanvas::RgbaCanvas( int width, int height, uint32_t rgba ) :
	m_width(width > 0 ? width : 0),
	m_height(height > 0 ? height : 0)
{
	// At the limit the buffer takes 16384 * 16384 * 4 bytes, exactly 1 GiB. Negative sizes have
	// already become 0 and give an empty canvas.
	if (m_width > 16384 || m_height > 16384)
		lang::throwError( lang::Exception(lang::Format("Canvas of {0} x {1} pixels is too large (at most 16384 x 16384)",
			width, height)) );
	m_pixels.resize( size_t(m_width) * size_t(m_height) * 4 );
	fillRect( 0, 0, m_width, m_height, rgba );
}

uint32_t RgbaCanvas::pixel( int x, int y ) const
{
	// Positions outside read as transparent black, so copyExtruded can take a rectangle that
	// reaches past its source.
	if (x < 0 || y < 0 || x >= m_width || y >= m_height)
		return 0;
	const unsigned char* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void RgbaCanvas::setPixel( int x, int y, uint32_t rgba )
{
	if (x < 0 || y < 0 || x >= m_width || y >= m_height)
		return;
	unsigned char* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
	p[0] = static_cast<unsigned char>( rgba >> 24 );
	p[1] = static_cast<unsigned char>( rgba >> 16 );
	p[2] = static_cast<unsigned char>( rgba >> 8 );
	p[3] = static_cast<unsigned char>( rgba );
}

void RgbaCanvas::fillRect( int x, int y, int width, int height, uint32_t rgba )
{
	// Calculated in long long because x + width may exceed int. A rectangle at x -5 with width 20
	// fills columns 0 to 14, and a negative size leaves the loops empty.
	const long long x0 = std::max( (long long)x, 0LL );
	const long long y0 = std::max( (long long)y, 0LL );
	const long long x1 = std::min( (long long)x + width, (long long)m_width );
	const long long y1 = std::min( (long long)y + height, (long long)m_height );
	for (long long py = y0; py < y1; ++py)
		for (long long px = x0; px < x1; ++px)
			setPixel( int(px), int(py), rgba );
}

void RgbaCanvas::fillEllipse( double cx, double cy, double rx, double ry, uint32_t rgba )
{
	// Written as a negation so that NaN is refused as well as zero and negative radii, by which
	// the code below divides.
	if (!(rx > 0.0 && ry > 0.0))
		return;
	const int x0 = std::max( 0, int(std::floor(cx - rx)) );
	const int x1 = std::min( m_width - 1, int(std::ceil(cx + rx)) );
	const int y0 = std::max( 0, int(std::floor(cy - ry)) );
	const int y1 = std::min( m_height - 1, int(std::ceil(cy + ry)) );
	for (int y = y0; y <= y1; ++y)
		for (int x = x0; x <= x1; ++x)
		{
			// For centre (8, 8) and radius 8, pixel (8, 0) gives about 0.004 + 0.879 and is
			// painted, while the corner (0, 0) gives about 1.76 and is not.
			const double dx = (x + 0.5 - cx) / rx;
			const double dy = (y + 0.5 - cy) / ry;
			if (dx * dx + dy * dy <= 1.0)
				setPixel( x, y, rgba );
		}
}

void RgbaCanvas::fillGradient( int x, int y, int width, int height, uint32_t from, uint32_t to, bool vertical )
{
	const int steps = vertical ? height : width;
	for (int i = 0; i < steps; ++i)
	{
		// Dividing by steps - 1 makes the last strip exactly the second colour. From 0 to 255 in
		// five steps, the middle one has t 0.5 and rounds 127.5 to 128. A single strip takes the
		// first colour.
		const double t = steps > 1 ? double(i) / double(steps - 1) : 0.0;
		uint32_t rgba = 0;
		for (int shift = 24; shift >= 0; shift -= 8)
		{
			const double a = double( (from >> shift) & 0xFFu );
			const double b = double( (to >> shift) & 0xFFu );
			rgba |= uint32_t( std::lround(a + (b - a) * t) ) << shift;
		}
		if (vertical)
			fillRect( x, y + i, width, 1, rgba );
		else
			fillRect( x + i, y, 1, height, rgba );
	}
}

void RgbaCanvas::fillPolygon( const std::vector<double>& xy, uint32_t rgba )
{
	const size_t n = xy.size() / 2;
	if (n < 3)
		return;
	double top = xy[1], bottom = xy[1];
	for (size_t i = 1; i < n; ++i)
	{
		top = std::min( top, xy[2 * i + 1] );
		bottom = std::max( bottom, xy[2 * i + 1] );
	}
	const int y0 = std::max( 0, int(std::floor(top)) );
	const int y1 = std::min( m_height - 1, int(std::ceil(bottom)) );
	std::vector<double> crossings;
	for (int y = y0; y <= y1; ++y)
	{
		const double py = y + 0.5;
		crossings.clear();
		for (size_t i = 0; i < n; ++i)
		{
			const size_t j = (i + 1) % n;
			const double ax = xy[2 * i], ay = xy[2 * i + 1];
			const double bx = xy[2 * j], by = xy[2 * j + 1];
			// An edge counts when exactly one end is at or above the row's centre line. A corner
			// shared by two edges is thus not counted twice where the outline passes through it,
			// and horizontal edges drop out, so by - ay is not zero.
			if ((ay <= py) != (by <= py))
				crossings.push_back( ax + (py - ay) / (by - ay) * (bx - ax) );
		}
		std::sort( crossings.begin(), crossings.end() );
		// Fills between the 1st and 2nd crossing, the 3rd and 4th and so on, so areas an outline
		// encloses twice stay empty. For the triangle (0,0), (8,0), (0,8), row 1 crosses at 0 and
		// 6.5 and paints pixels 0 to 6.
		for (size_t k = 0; k + 1 < crossings.size(); k += 2)
		{
			// Pixels whose centres lie between the two crossings.
			const long long first = std::max( 0LL, (long long)std::ceil(crossings[k] - 0.5) );
			const long long last = std::min( (long long)m_width - 1, (long long)std::floor(crossings[k + 1] - 0.5) );
			for (long long x = first; x <= last; ++x)
				setPixel( int(x), y, rgba );
		}
	}
}

void RgbaCanvas::drawLine( double x0, double y0, double x1, double y1, double width, uint32_t rgba )
{
	if (!(width > 0.0))
		return;
	const double r = width * 0.5;
	const int left = std::max( 0, int(std::floor(std::min(x0, x1) - r)) );
	const int right = std::min( m_width - 1, int(std::ceil(std::max(x0, x1) + r)) );
	const int top = std::max( 0, int(std::floor(std::min(y0, y1) - r)) );
	const int bottom = std::min( m_height - 1, int(std::ceil(std::max(y0, y1) + r)) );
	const double dx = x1 - x0, dy = y1 - y0;
	const double length2 = dx * dx + dy * dy;
	for (int y = top; y <= bottom; ++y)
		for (int x = left; x <= right; ++x)
		{
			const double px = x + 0.5 - x0, py = y + 0.5 - y0;
			double t = length2 > 0.0 ? (px * dx + py * dy) / length2 : 0.0;
			// t is the nearest point along the line, 0 at the start and 1 at the end. Clamping it
			// gives round ends, and a line of no length becomes a disc of the given width.
			t = std::min( 1.0, std::max(0.0, t) );
			const double ex = px - t * dx, ey = py - t * dy;
			if (ex * ex + ey * ey <= r * r)
				setPixel( x, y, rgba );
		}
}

void RgbaCanvas::shadeNoise( int x, int y, int width, int height, int amount, int cell, unsigned seed )
{
	if (amount <= 0 || cell <= 0)
		return;
	const int x0 = std::max( x, 0 ), y0 = std::max( y, 0 );
	const int x1 = int( std::min((long long)x + width, (long long)m_width) );
	const int y1 = int( std::min((long long)y + height, (long long)m_height) );
	for (int py = y0; py < y1; ++py)
		for (int px = x0; px < x1; ++px)
		{
			// Hashes the seed with the cell's position relative to the rectangle, so the same seed
			// repeats the same pattern wherever the rectangle lies, and pixels of one cell share a
			// value.
			uint32_t h = seed * 0x9E3779B1u;
			h ^= uint32_t( (px - x) / cell ) * 0x85EBCA77u;
			h = (h ^ (h >> 13)) * 0xC2B2AE3Du;
			h ^= uint32_t( (py - y) / cell ) * 0x27D4EB2Fu;
			h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
			h ^= h >> 13;
			// With amount 16 the remainder is 0 to 32 and delta -16 to 16. The same delta goes to
			// red, green and blue; alpha is kept, and fully transparent pixels are skipped.
			const int delta = int( h % uint32_t(2 * amount + 1) ) - amount;
			const uint32_t c = pixel( px, py );
			if ((c & 0xFFu) == 0)
				continue;
			uint32_t out = c & 0xFFu;
			for (int shift = 24; shift >= 8; shift -= 8)
			{
				const int v = std::min( 255, std::max(0, int((c >> shift) & 0xFFu) + delta) );
				out |= uint32_t(v) << shift;
			}
			setPixel( px, py, out );
		}
}

void RgbaCanvas::copyExtruded( const RgbaCanvas& source, int sx, int sy, int width, int height, int x, int y,
	int border )
{
	if (width <= 0 || height <= 0 || border < 0)
		return;
	for (int dy = -border; dy < height + border; ++dy)
	{
		// Clamping the source position repeats the edge pixels in the border. With width 4 and
		// border 2, the source columns are 0, 0, 0, 1, 2, 3, 3, 3, and corners repeat the corner
		// pixel.
		const int fromY = sy + std::min( height - 1, std::max(0, dy) );
		for (int dx = -border; dx < width + border; ++dx)
			setPixel( x + dx, y + dy, source.pixel(sx + std::min(width - 1, std::max(0, dx)), fromY) );
	}
}

int RgbaCanvas::drawGlyph( unsigned code, int x, int y, int scale, uint32_t rgba )
{
	if (!BuiltinFont::has(code) || scale <= 0)
		return 0;
	const int w = BuiltinFont::width( code );
	for (int row = 0; row < BuiltinFont::HEIGHT; ++row)
		for (int column = 0; column < w; ++column)
			if (BuiltinFont::cell(code, column, row))
				fillRect( x + column * scale, y + row * scale, scale, scale, rgba );
	return w * scale;
}

int RgbaCanvas::drawText( const std::string& utf8, int x, int y, int scale, uint32_t rgba, int spacing )
{
	int drawn = 0;
	for (unsigned code : decodeUtf8(utf8))
	{
		if (!BuiltinFont::has(code))
			continue;
		if (drawn > 0)
			drawn += spacing;
		drawn += drawGlyph( code, x + drawn, y, scale, rgba );
	}
	return drawn;
}

// Follows the same steps as drawText, skipping characters without a glyph and adding spacing only
// between glyphs. The two must stay in step, or labels centred with this width shift.
int RgbaCanvas::textWidth( const std::string& utf8, int scale, int spacing )
{
	int width = 0;
	for (unsigned code : decodeUtf8(utf8))
	{
		if (!BuiltinFont::has(code))
			continue;
		if (width > 0)
			width += spacing;
		width += BuiltinFont::width( code ) * scale;
	}
	return width;
}

void RgbaCanvas::savePng( const std::string& path ) const
{
	if (m_width <= 0 || m_height <= 0)
		lang::throwError( lang::Exception(lang::Format("Cannot save an empty canvas to {0}", path.c_str())) );
	std::vector<png_bytep> rows( static_cast<size_t>(m_height) );
	// libpng wants non-const row pointers but only reads them when writing. They point into
	// m_pixels, which must not be resized before encoding ends.
	for (int y = 0; y < m_height; ++y)
		rows[size_t(y)] = const_cast<png_bytep>( &m_pixels[size_t(y) * size_t(m_width) * 4] );
	std::vector<unsigned char> bytes;
	PngOutput out = {&bytes, false};
	if (!encodePng(&out, m_width, m_height, rows.data()))
		lang::throwError( lang::Exception(lang::Format("PNG encoding failed for {0}", path.c_str())) );
	io::FileOutputStream file( path.c_str() );
	file.write( bytes.data(), int(bytes.size()) );
}

std::vector<unsigned> RgbaCanvas::decodeUtf8( const std::string& utf8 )
{
	std::vector<unsigned> out;
	const unsigned char* p = reinterpret_cast<const unsigned char*>( utf8.data() );
	const unsigned char* end = p + utf8.size();
	while (p < end)
	{
		const unsigned c = *p;
		int extra = 0;
		unsigned code = 0;
		if (c < 0x80)
			code = c;
		else if ((c & 0xE0) == 0xC0)
			extra = 1, code = c & 0x1F;
		else if ((c & 0xF0) == 0xE0)
			extra = 2, code = c & 0x0F;
		else if ((c & 0xF8) == 0xF0)
			extra = 3, code = c & 0x07;
		else
		{
			++p;
			continue;
		}
		// A sequence cut off by the end of the text stops decoding, before the loop below could
		// read past the buffer.
		if (end - p <= extra)
			break;
		bool valid = true;
		for (int i = 1; i <= extra; ++i)
		{
			if ((p[i] & 0xC0) != 0x80)
				valid = false;
			// Each following byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 41 =
			// 233, or U+00E9.
			code = (code << 6) | (p[i] & 0x3F);
		}
		if (!valid)
		{
			// Skips only the first byte of a broken sequence, so a valid character right after it
			// is still found.
			++p;
			continue;
		}
		out.push_back( code );
		p += 1 + extra;
	}
	return out;
}

} // content

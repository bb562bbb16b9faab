#ifndef CONTENT_RGBACANVAS_H
#define CONTENT_RGBACANVAS_H

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

/**
 * An image in memory, four bytes per pixel (red, green, blue, alpha), rows
 * top to bottom, for making the images of sprite sheets and fonts. Colours
 * are 0xRRGGBBAA. Drawing is clipped to the canvas; it replaces pixels
 * (no blending).
 */
class RgbaCanvas
{
public:
	/** A canvas filled with one colour (transparent black by default). */
	RgbaCanvas( int width, int height, uint32_t rgba = 0 );

	int					width() const					{return m_width;}
	int					height() const					{return m_height;}

	/** The colour of a pixel (0 outside the canvas). */
	uint32_t			pixel( int x, int y ) const;
	void				setPixel( int x, int y, uint32_t rgba );

	/** Fills a rectangle. */
	void				fillRect( int x, int y, int width, int height, uint32_t rgba );

	/**
	 * Fills the pixels whose centres lie inside the ellipse of centre
	 * (cx, cy) and radii rx, ry (a circle when both are equal). Radii of 0
	 * or less fill nothing.
	 */
	void				fillEllipse( double cx, double cy, double rx, double ry, uint32_t rgba );

	/**
	 * Fills a rectangle with a linear gradient from `from` (first row or
	 * column) to `to` (last row or column), each channel alpha included
	 * interpolated and rounded; vertical runs top to bottom, otherwise left
	 * to right.
	 */
	void				fillGradient( int x, int y, int width, int height, uint32_t from, uint32_t to, bool vertical );

	/**
	 * Fills the pixels whose centres lie inside the polygon (even-odd rule;
	 * any order of the points, self-crossing allowed). Fewer than three
	 * points fill nothing.
	 */
	void				fillPolygon( const std::vector<double>& xy, uint32_t rgba );

	/**
	 * Draws a line with round ends: the pixels whose centres lie within
	 * width / 2 of the segment (x0, y0)-(x1, y1). A width of 0 or less draws
	 * nothing.
	 */
	void				drawLine( double x0, double y0, double x1, double y1, double width, uint32_t rgba );

	/**
	 * Shades the pixels of a rectangle by a repeatable pseudo-random amount
	 * in -amount .. amount added to red, green and blue (clamped to 0..255;
	 * alpha unchanged, transparent pixels left alone). The amount is chosen
	 * per cell of cell x cell pixels from the seed and the cell's position
	 * inside the rectangle, so a rectangle whose sides are multiples of the
	 * cell tiles without seams.
	 */
	void				shadeNoise( int x, int y, int width, int height, int amount, int cell, unsigned seed );

	/**
	 * Copies the rectangle (sx, sy, width, height) of source (pixels outside
	 * it read as transparent black) to (x, y), and repeats the copy's edge
	 * pixels outwards into a border of `border` pixels around it, its corners
	 * taking the corner pixels: a sprite drawn with linear filtering then
	 * samples its own colours at its edges, not its neighbours' in the sheet.
	 */
	void				copyExtruded( const RgbaCanvas& source, int sx, int sy, int width, int height, int x, int y,
							int border );

	/**
	 * Draws a glyph of the built-in font with its top-left corner at (x, y),
	 * each cell as a scale x scale block. Returns the glyph's width in pixels
	 * (0 for a code the font lacks, which draws nothing).
	 */
	int					drawGlyph( unsigned code, int x, int y, int scale, uint32_t rgba );

	/**
	 * Draws a UTF-8 text on one line with the built-in font, top-left corner
	 * at (x, y), spacing pixels between glyphs. Returns the width drawn.
	 */
	int					drawText( const std::string& utf8, int x, int y, int scale, uint32_t rgba, int spacing = 1 );

	/** The width drawText takes. */
	static int			textWidth( const std::string& utf8, int scale, int spacing = 1 );

	/**
	 * Writes the canvas as an 8-bit RGBA PNG file.
	 * @exception lang::Exception when the file cannot be written.
	 */
	void				savePng( const std::string& path ) const;

	/** The pixels, width x height x 4 bytes. */
	const std::vector<unsigned char>&	bytes() const	{return m_pixels;}
	std::vector<unsigned char>&			bytes()			{return m_pixels;}

	/** Code points of a UTF-8 text (invalid bytes are skipped). */
	static std::vector<unsigned>	decodeUtf8( const std::string& utf8 );

private:
	int							m_width;
	int							m_height;
	std::vector<unsigned char>	m_pixels;
};

} // content

#endif

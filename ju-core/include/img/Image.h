#ifndef IMG_IMAGE_H
#define IMG_IMAGE_H

#include <io/FileFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <stdint.h>

namespace io
{
class InputStream;
}

namespace img
{

/**
 * Plain 32-bit image in memory (0xAARRGGBB pixels, rows from the top) with
 * single-pixel access and simple software drawing.
 */
class Image : public lang::Object
{
public:
	/** An image of width by height pixels, all 0. */
	Image( int width, int height );

	/** Loads a file; FILEFORMAT_UNKNOWN guesses the format from the name. */
	Image( const lang::String& fileName, io::FileFormat fileFormat );

	/** Loads an in-memory file; FILEFORMAT_UNKNOWN guesses the format from the content. */
	Image( const lang::Array<char>& data, io::FileFormat fileFormat );

	~Image() override;

	/** Reads the top surface of an image file as A8R8G8B8. */
	void				loadFromStream( io::InputStream* in, io::FileFormat fileFormat );

	/** Writes a pixel; points outside the image are ignored. */
	void				setPixel( int x, int y, uint32_t color );

	/** The pixel's value; 0 for points outside the image. */
	uint32_t			getPixel( int x, int y ) const;

	int					width() const			{return m_width;}
	int					height() const			{return m_height;}

	/** The pixels, row by row from the top. */
	const uint32_t*		pixels() const			{return m_pixels.m_a;}
	uint32_t*			pixels()				{return m_pixels.m_a;}

	/** Sets the |dx| + |dy| points from (x0, y0) towards (x1, y1), the end point excluded. */
	void				drawLine( int x0, int y0, int x1, int y1, uint32_t color );

	/** Sets radius x 6.3 points along a circle. */
	void				drawCircle( int cx, int cy, int radius, uint32_t color );

	/**
	 * Draws a triangle with affine texture mapping from 16-bit X4R4G4B4
	 * texels. Texture width, height and pitch (bytes per row) are powers of
	 * two; coordinates wrap. Triangles more than 511 rows high are not drawn.
	 */
	void				drawTexturedTriangle( int x0, int y0, int x1, int y1, int x2, int y2,
							int s0, int t0, int s1, int t1, int s2, int t2,
							const uint16_t* texels, int textureWidth, int textureHeight, int texturePitch );

	/** floor(log2(max(width, height))); 0 for sizes up to 1. */
	static int			mipMapsInFullChain( int width, int height );

private:
	lang::Array<uint32_t>	m_pixels;
	int						m_width;
	int						m_height;
};

} // img

#endif

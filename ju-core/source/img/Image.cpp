/*
 * Keeps a picture as 32-bit pixels in m_pixels, row after row, and draws lines, circles and
 * textured triangles into it. The loading constructors work out an unknown file format from the
 * name or the data, then loadFromStream lets an ImageReader deliver the first surface as A8R8G8B8.
 * Drawing clips each pixel against m_width and m_height, so shapes may lie partly outside.
 */
#include <img/Image.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>
#include <lang/Ptr.h>
#include <math.h>
#include <string.h>

namespace img
{

Image::Image( int width, int height ) :
	m_width(width > 0 ? width : 0),
	m_height(height > 0 ? height : 0)
{
	m_pixels.resize( m_width * m_height, 0 );
}

Image::Image( const lang::String& fileName, io::FileFormat fileFormat ) :
	m_width(0),
	m_height(0)
{
	if (fileFormat == io::FILEFORMAT_UNKNOWN)
		fileFormat = io::guessFileFormat( fileName );
	io::FileInputStream in( fileName );
	loadFromStream( &in, fileFormat );
}

Image::Image( const lang::Array<char>& data, io::FileFormat fileFormat ) :
	m_width(0),
	m_height(0)
{
	if (fileFormat == io::FILEFORMAT_UNKNOWN)
		fileFormat = io::guessFileFormat( data );
	io::ByteArrayInputStream in( data.m_a, data.size() );
	loadFromStream( &in, fileFormat );
}

Image::~Image()
{
}

void Image::loadFromStream( io::InputStream* in, io::FileFormat fileFormat )
{
	lang::Ptr<ImageReader> reader = new ImageReader( in, fileFormat );
	const int w = reader->surfaceWidth();
	const int h = reader->surfaceHeight();
	m_pixels.resize( w * h, 0 );
	reader->readSurface( m_pixels.m_a, w * 4, w, h, gr::SurfaceFormat::A8R8G8B8, 0, gr::SurfaceFormat() );
	m_width = w;
	m_height = h;
}

void Image::setPixel( int x, int y, uint32_t color )
{
	if (x >= 0 && y >= 0 && x < m_width && y < m_height)
		m_pixels[y * m_width + x] = color;
}

uint32_t Image::getPixel( int x, int y ) const
{
	if (x >= 0 && y >= 0 && x < m_width && y < m_height)
		return m_pixels[y * m_width + x];
	return 0;
}

// Sets the pixel at a point given in floats, truncated toward zero, when it lies inside.
static inline void plot( Image* image, float fx, float fy, uint32_t color )
{
	// Tested as floats because converting a float beyond the int range is undefined. The lower
	// bound is -1 since truncation moves -0.5 to 0, inside the image.
	if (fx > -1.f && fy > -1.f && fx < float(image->width()) && fy < float(image->height()))
		image->setPixel( int(fx), int(fy), color );
}

void Image::drawLine( int x0, int y0, int x1, int y1, uint32_t color )
{
	const int64_t dx = int64_t(x1) - x0;
	const int64_t dy = int64_t(y1) - y0;
	// One step per unit of |dx| + |dy|, with the end point left out: (0,0) to (3,1) takes 4 steps
	// of 0.25 and plots (0,0), (0,0), (1,0), (2,0). Equal end points draw nothing.
	const int64_t n = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
	if (n <= 0)
		return;
	const float step = 1.f / float(n);
	float t = 0.f;
	for (int64_t i = 0; i < n; ++i)
	{
		plot( this, float(dx) * t + float(x0), float(dy) * t + float(y0), color );
		t += step;
	}
}

void Image::drawCircle( int cx, int cy, int radius, uint32_t color )
{
	// About one point per pixel of circumference, 6.3 being just over 2 pi: radius 10 gives 63
	// points 0.1 radians apart. A radius of 0 or less draws nothing.
	const float fn = float(radius) * 6.3f;
	if (!(fn >= 1.f) || fn > 2e9f)
		return;
	const int n = int(fn);
	const float step = (1.f / float(n)) * 2.f * 3.15f;
	float angle = 0.f;
	for (int i = 0; i < n; ++i)
	{
		plot( this, cosf(angle) * float(radius) + float(cx), sinf(angle) * float(radius) + float(cy), color );
		angle += step;
	}
}

int Image::mipMapsInFullChain( int width, int height )
{
	// Counts the halvings of the longer side, without the full-size level: 256x64 gives 8.
	int size = width > height ? width : height;
	int n = 0;
	while (size > 1)
	{
		size >>= 1;
		++n;
	}
	return n;
}

namespace
{

enum { EDGE_ROWS = 512 };

struct EdgePoint
{
	int64_t x, s, t;
};

// Walks one triangle edge (rows relative to top) into the row tables, in 16.16 fixed point.
void calcEdges( EdgePoint* left, EdgePoint* right, int top, int imageHeight,
	int xa, int ya, int sa, int ta, int xb, int yb, int sb, int tb )
{
	ya -= top;
	yb -= top;
	// A horizontal edge adds no rows, and n would be 0 in the divisions below.
	if (ya == yb)
		return;
	const int n = ya < yb ? yb - ya : ya - yb;
	const int dir = ya < yb ? 1 : -1;
	int64_t x = int64_t(xa) * 65536;
	int64_t s = int64_t(sa) * 65536;
	int64_t t = int64_t(ta) * 65536;
	const int64_t dx = ((int64_t(xb) - xa) * 65536) / n;
	const int64_t ds = ((int64_t(sb) - sa) * 65536) / n;
	const int64_t dt = ((int64_t(tb) - ta) * 65536) / n;
	int row = ya;
	for (int i = 0; i < n; ++i)
	{
		if (row >= 0 && row < EDGE_ROWS && top + row >= 0 && top + row < imageHeight)
		{
			// Widens the row to its outermost points and keeps the texture coordinates found
			// there.
			if (x < left[row].x)
				left[row] = EdgePoint{x, s, t};
			if (x > right[row].x)
				right[row] = EdgePoint{x, s, t};
		}
		x += dx;
		s += ds;
		t += dt;
		row += dir;
	}
}

int log2i( int v )
{
	int n = 0;
	while (v > 1)
	{
		v >>= 1;
		++n;
	}
	return n;
}

} // namespace

void Image::drawTexturedTriangle( int x0, int y0, int x1, int y1, int x2, int y2,
	int s0, int t0, int s1, int t1, int s2, int t2,
	const uint16_t* texels, int textureWidth, int textureHeight, int texturePitch )
{
	int top = y0 < y1 ? y0 : y1;
	top = top < y2 ? top : y2;
	int bottom = y0 > y1 ? y0 : y1;
	bottom = bottom > y2 ? bottom : y2;
	const int64_t rows = int64_t(bottom) - top;
	if (rows > EDGE_ROWS - 1 || texels == 0 || textureWidth <= 0 || textureHeight <= 0)
		return;

	EdgePoint left[EDGE_ROWS];
	EdgePoint right[EDGE_ROWS];
	for (int r = 0; r <= rows; ++r)
	{
		// The start values are crossed over, so a row that no edge reaches has left beyond right
		// and draws no pixel.
		left[r] = EdgePoint{int64_t(2 * m_width) * 65536, 0, 0};
		right[r] = EdgePoint{int64_t(-m_width) * 65536, 0, 0};
	}
	calcEdges( left, right, top, m_height, x0, y0, s0, t0, x1, y1, s1, t1 );
	calcEdges( left, right, top, m_height, x1, y1, s1, t1, x2, y2, s2, t2 );
	calcEdges( left, right, top, m_height, x2, y2, s2, t2, x0, y0, s0, t0 );

	const int mid = int(rows / 2);
	const int64_t span = (right[mid].x - left[mid].x) >> 8;
	// span counts 1/256 pixels. Below 384, which is 1.5 pixels, nothing is drawn; this also keeps
	// the divisor below from being 0.
	if ((span < 0 ? -span : span) < 384)
		return;
	// The mapping is linear, so the steps of the middle row serve every row. 64 texels over 32
	// pixels: 4194304 / 8192 * 256 = 131072, or 2 texels per pixel in 16.16.
	const int64_t ds = ((right[mid].s - left[mid].s) / span) * 256;
	const int64_t dt = ((right[mid].t - left[mid].t) / span) * 256;

	// The pitch is in bytes and a texel takes 2: a pitch of 128 gives shift 6, 64 texels per row.
	// The pitch must be a power of two.
	const int rowShift = log2i( texturePitch ) - 1;
	for (int r = 0; r < rows; ++r)
	{
		const int y = top + r;
		if (y < 0 || y >= m_height)
			continue;
		int64_t s = left[r].s;
		int64_t t = left[r].t;
		const int64_t xEnd = right[r].x >> 16;
		for (int64_t x = left[r].x >> 16; x < xEnd; ++x, s += ds, t += dt)
		{
			// Columns left of the image are not drawn but still advance s and t, which keeps the
			// texture in place.
			if (x < 0 || x >= m_width)
				continue;
			// The masks repeat the texture and need power-of-two sizes.
			const int col = int((s >> 16) & (textureWidth - 1));
			const int row = int((t >> 16) & (textureHeight - 1));
			const uint16_t texel = texels[(int64_t(row) << (rowShift > 0 ? rowShift : 0)) + col];
			// Times 17 spreads 4 bits over 8: 0xF becomes 255, 0x8 becomes 136. The top 4 bits of
			// the texel are ignored.
			const uint32_t r4 = (texel >> 8) & 0xF, g4 = (texel >> 4) & 0xF, b4 = texel & 0xF;
			m_pixels[y * m_width + int(x)] = 0xFF000000u | (r4 * 17) << 16 | (g4 * 17) << 8 | (b4 * 17);
		}
	}
}

} // img

/*
 * Draws lines and filled polygons into an int buffer stored row by row, clipping to its bounds.
 * Positions along an edge are stepped in fixed point with 10 fraction bits. For a polygon, the
 * edges are first reduced to a smallest and largest x per row, and the rows are filled from these.
 */
#include <img/ShapeUtil.h>
#include <lang/Array.h>
#include <stdint.h>

namespace img
{

// Takes one step per pixel of the longer axis and leaves out the end point, so a line of zero
// length draws nothing. From (0,0) to (4,2) stepY is 512, giving (0,0), (1,0), (2,1), (3,1).
void ShapeUtil::drawLine( int* buffer, int width, int height, int x0, int y0, int x1, int y1, int value )
{
	const int64_t dx = int64_t(x1) - x0;
	const int64_t dy = int64_t(y1) - y0;
	const int64_t adx = dx < 0 ? -dx : dx;
	const int64_t ady = dy < 0 ? -dy : dy;
	const int64_t n = adx > ady ? adx : ady;
	if (n <= 0)
		return;
	const int64_t stepX = dx * 1024 / n;
	const int64_t stepY = dy * 1024 / n;
	int64_t x = int64_t(x0) * 1024;
	int64_t y = int64_t(y0) * 1024;
	for (int64_t i = 0; i < n; ++i)
	{
		const int64_t px = x >> 10;
		const int64_t py = y >> 10;
		if (px >= 0 && py >= 0 && px < width && py < height)
			buffer[py * width + px] = value;
		x += stepX;
		y += stepY;
	}
}

// Widens the row ranges along one edge, from y0 up to but not including y1. Horizontal edges add
// nothing.
void ShapeUtil::calcEdges( int* minX, int* maxX, int height, int x0, int y0, int x1, int y1 )
{
	const int64_t n = y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
	if (n <= 0)
		return;
	const int dir = y1 > y0 ? 1 : -1;
	const int64_t ux0 = uint32_t(x0) & 0xFFFFFF;
	const int64_t ux1 = uint32_t(x1) & 0xFFFFFF;
	int64_t x = ux0 << 10;
	const int64_t step = (ux1 - ux0) * 1024 / n;
	int64_t row = y0;
	for (int64_t i = 0; i < n; ++i)
	{
		if (row >= 0 && row < height)
		{
			const int px = int(x >> 10);
			if (px < minX[row])
				minX[row] = px;
			if (px > maxX[row])
				maxX[row] = px;
		}
		x += step;
		row += dir;
	}
}

// Adds value to the pixels rather than replacing them. Each row gets a single span, so hollows in
// a concave outline are filled too.
void ShapeUtil::drawPolygon( int* buffer, int width, int height, const int* xs, const int* ys, int count, int value )
{
	if (count <= 0 || width <= 0 || height <= 0)
		return;
	int first = height;
	int last = 0;
	for (int i = 0; i < count; ++i)
	{
		int y = ys[i];
		y = y < 0 ? 0 : (y > height ? height : y);
		if (y < first)
			first = y;
		if (y > last)
			last = y;
	}
	if (first >= last)
		return;

	// row tables sized by the buffer height
	lang::Array<int> minX;
	lang::Array<int> maxX;
	// Starting with the smallest x at width and the largest at -width leaves rows that no edge
	// touches with an empty span.
	minX.resize( height, width );
	maxX.resize( height, -width );

	int prev = count - 1;
	for (int i = 0; i < count; ++i)
	{
		calcEdges( minX.m_a, maxX.m_a, height, xs[prev], ys[prev], xs[i], ys[i] );
		prev = i;
	}

	for (int y = first; y < last; ++y)
	{
		int x0 = minX[y] < 0 ? 0 : minX[y];
		int x1 = maxX[y] > width ? width : maxX[y];
		int* row = buffer + int64_t(y) * width;
		for (int x = x0; x < x1; ++x)
			row[x] += value;
	}
}

} // img

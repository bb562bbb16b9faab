#ifndef IMG_SHAPEUTIL_H
#define IMG_SHAPEUTIL_H

namespace img
{

/**
 * Rasterises lines and filled polygons into a caller's buffer of width x
 * height ints, row by row.
 */
class ShapeUtil
{
public:
	/** Stores value along a line (end point excluded), in 22.10 fixed point. */
	static void		drawLine( int* buffer, int width, int height, int x0, int y0, int x1, int y1, int value );

	/** Adds value to every pixel inside a polygon of count vertices. */
	static void		drawPolygon( int* buffer, int width, int height, const int* xs, const int* ys, int count, int value );

	/**
	 * Walks one polygon edge into the per-row tables (height rows) of the
	 * leftmost and rightmost x.
	 */
	static void		calcEdges( int* minX, int* maxX, int height, int x0, int y0, int x1, int y1 );
};

} // img

#endif

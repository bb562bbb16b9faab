#ifndef PLATFORM_RECT_H
#define PLATFORM_RECT_H

#include <platform/Point.h>
#include <platform/Size.h>

namespace platform
{

/**
 * A rectangle in pixels of the screen: the top-left corner and the size.
 * Screen and window coordinates have their origin at the top left, y growing
 * downwards.
 */
struct Rect
{
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;

	Rect() = default;
	Rect(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}

	Point origin() const {return Point(x, y);}
	Size size() const {return Size(width, height);}

	bool operator==(const Rect& o) const {return x == o.x && y == o.y && width == o.width && height == o.height;}
	bool operator!=(const Rect& o) const {return !(*this == o);}
};

} // platform

#endif

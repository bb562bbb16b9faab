/*
 * Carries a pixel position as a plain value, (0, 0) unless given.
 */
#ifndef PLATFORM_POINT_H
#define PLATFORM_POINT_H

namespace platform
{

/** A position in pixels. */
struct Point
{
	int x = 0;
	int y = 0;

	// Declared because the two-argument constructor suppresses the implicit one.
	Point() = default;
	Point(int x_, int y_) : x(x_), y(y_) {}

	bool operator==(const Point& o) const {return x == o.x && y == o.y;}
	bool operator!=(const Point& o) const {return !(*this == o);}
};

} // platform

#endif

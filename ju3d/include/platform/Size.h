#ifndef PLATFORM_SIZE_H
#define PLATFORM_SIZE_H

namespace platform
{

/** A width and a height in pixels. */
struct Size
{
	int width = 0;
	int height = 0;

	Size() = default;
	Size(int width_, int height_) : width(width_), height(height_) {}

	bool operator==(const Size& o) const {return width == o.width && height == o.height;}
	bool operator!=(const Size& o) const {return !(*this == o);}
};

} // platform

#endif

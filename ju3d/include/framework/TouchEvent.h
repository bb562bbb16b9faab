#ifndef FRAMEWORK_TOUCHEVENT_H
#define FRAMEWORK_TOUCHEVENT_H

#include <stdint.h>

namespace framework
{

/**
 * One finger on the touch surface: its identifier (unique per finger while
 * it touches) and its position in screen pixels, after the context's
 * orientation transform.
 */
class TouchEvent
{
public:
	int32_t	id;
	int32_t	x;
	int32_t	y;

	TouchEvent() : id(0), x(0), y(0) {}
	TouchEvent(int32_t id_, int32_t x_, int32_t y_) : id(id_), x(x_), y(y_) {}

	bool operator==(const TouchEvent& other) const	{return id == other.id && x == other.x && y == other.y;}
	bool operator!=(const TouchEvent& other) const	{return !(*this == other);}
};

} // framework

#endif

#ifndef FRAMEWORK_SHELL_MYEVENT_H
#define FRAMEWORK_SHELL_MYEVENT_H

#include <framework/App.h>

#include <stdint.h>

/**
 * One input event waiting in an OpenGLView's queue for the next frame.
 *
 * Kinds: 0 key pressed, 1 key released (key), 2 left button pressed,
 * 3 left button released, 4 pointer moved (x, y), 5 wheel (y = +1 or -1),
 * 6 touch began, 7 touch moved, 8 touch ended or cancelled (x, y, touch),
 * 9 Command key held on a modifier change (no fields). Kinds above 9 are
 * skipped by the dispatch.
 *
 * touch is the platform's identity of the finger, pointer-sized; it is cut
 * to 32 bits only in the framework::TouchEvent the App receives.
 */
struct MyEvent
{
	int32_t						kind;
	int32_t						x;
	int32_t						y;
	framework::App::KeyType		key;
	uintptr_t					touch;

	MyEvent() : kind(0), x(0), y(0), key(framework::App::KEY_NONE), touch(0) {}
	MyEvent( int32_t kind_, int32_t x_, int32_t y_, framework::App::KeyType key_, uintptr_t touch_ ) :
		kind(kind_), x(x_), y(y_), key(key_), touch(touch_) {}

	bool operator==( const MyEvent& o ) const	{return kind == o.kind && x == o.x && y == o.y && key == o.key && touch == o.touch;}
	bool operator!=( const MyEvent& o ) const	{return !(*this == o);}
};

#endif

#ifndef PLATFORM_MODIFIEREVENT_H
#define PLATFORM_MODIFIEREVENT_H

namespace platform
{

/** A modifier key (shift, control, option, command, caps lock) changed state. */
struct ModifierEvent
{
	/** The Command key (on Linux the "super" / GUI key) is held after the change. */
	bool command = false;
};

} // platform

#endif

#ifndef PLATFORM_LINUX_SDLKEYMAP_H
#define PLATFORM_LINUX_SDLKEYMAP_H

#include <SDL2/SDL_keycode.h>

#include <string>

namespace platform
{

/** SDL keys as the characters of desktop keyboard events (see platform::KeyEvent). */
class SdlKeyMap
{
public:
	/** Shift, control, alt, GUI, caps lock and mode switch: keys that only change modifier flags. */
	static bool isModifier(SDL_Keycode key);

	/** The characters the key types ignoring modifiers; empty for SDLK_UNKNOWN. */
	static std::u16string characters(SDL_Keycode key);
};

} // platform

#endif

#ifndef PLATFORM_KEYEVENT_H
#define PLATFORM_KEYEVENT_H

#include <string>

namespace platform
{

/**
 * A key pressed or released (not a modifier key: those give a ModifierEvent).
 *
 * characters: what the key types ignoring modifiers, in UTF-16. Keys give the
 * characters of the desktop's keyboard events: letters in lower case, digits
 * (also those of the keypad), carriage return 13, escape 27, space 32, tab 9,
 * backspace 127, and for the keys without a printing character the private
 * function-key characters: up 0xF700, down 0xF701, left 0xF702, right 0xF703,
 * F1 to F35 0xF704 to 0xF726, insert 0xF727, forward delete 0xF728, home
 * 0xF729, end 0xF72B, page up 0xF72C, page down 0xF72D, print screen 0xF72E,
 * scroll lock 0xF72F, pause 0xF730, system request 0xF731, menu 0xF735,
 * clear 0xF739, help 0xF746. Other printable keys give their ASCII character,
 * the keypad's enter key gives 3, and a key with no character of its own gives
 * U+FFFD. A key the system cannot identify gives no characters.
 */
struct KeyEvent
{
	std::u16string characters;
	/** The event is an automatic repeat of a held key. */
	bool repeat = false;
	/** The Command key (on Linux the "super" / GUI key) is held. */
	bool command = false;
};

} // platform

#endif

#include "SdlKeyMap.h"

namespace platform
{

namespace
{

// The private-use characters that desktop keyboard events give for keys
// without a printing character.
enum : char16_t
{
	UP_ARROW = 0xF700,
	DOWN_ARROW = 0xF701,
	LEFT_ARROW = 0xF702,
	RIGHT_ARROW = 0xF703,
	F1 = 0xF704,
	F13 = 0xF710,
	INSERT = 0xF727,
	FORWARD_DELETE = 0xF728,
	HOME = 0xF729,
	END = 0xF72B,
	PAGE_UP = 0xF72C,
	PAGE_DOWN = 0xF72D,
	PRINT_SCREEN = 0xF72E,
	SCROLL_LOCK = 0xF72F,
	PAUSE = 0xF730,
	SYS_REQ = 0xF731,
	MENU = 0xF735,
	CLEAR = 0xF739,
	HELP = 0xF746,
	ENTER = 3,
	TAB = 9,
	CARRIAGE_RETURN = 13,
	ESCAPE = 27,
	BACKSPACE = 127,
	NO_CHARACTER = 0xFFFD
};

char16_t character(SDL_Keycode key)
{
	switch (key)
	{
	case SDLK_RETURN:
	case SDLK_RETURN2:
		return CARRIAGE_RETURN;
	case SDLK_KP_ENTER:
		return ENTER;
	case SDLK_ESCAPE:
		return ESCAPE;
	case SDLK_TAB:
		return TAB;
	// SDL's "delete" keycode is 127, the backspace character of desktop
	// keyboard events: map by key, never pass the keycode through.
	case SDLK_BACKSPACE:
		return BACKSPACE;
	case SDLK_DELETE:
		return FORWARD_DELETE;
	case SDLK_UP:
		return UP_ARROW;
	case SDLK_DOWN:
		return DOWN_ARROW;
	case SDLK_LEFT:
		return LEFT_ARROW;
	case SDLK_RIGHT:
		return RIGHT_ARROW;
	case SDLK_INSERT:
		return INSERT;
	case SDLK_HOME:
		return HOME;
	case SDLK_END:
		return END;
	case SDLK_PAGEUP:
		return PAGE_UP;
	case SDLK_PAGEDOWN:
		return PAGE_DOWN;
	case SDLK_PRINTSCREEN:
		return PRINT_SCREEN;
	case SDLK_SCROLLLOCK:
		return SCROLL_LOCK;
	case SDLK_PAUSE:
		return PAUSE;
	case SDLK_SYSREQ:
		return SYS_REQ;
	case SDLK_MENU:
	case SDLK_APPLICATION:
		return MENU;
	case SDLK_CLEAR:
	case SDLK_KP_CLEAR:
	case SDLK_NUMLOCKCLEAR:
		return CLEAR;
	case SDLK_HELP:
		return HELP;
	case SDLK_KP_0:
		return '0';
	case SDLK_KP_PERIOD:
		return '.';
	case SDLK_KP_DIVIDE:
		return '/';
	case SDLK_KP_MULTIPLY:
		return '*';
	case SDLK_KP_MINUS:
		return '-';
	case SDLK_KP_PLUS:
		return '+';
	case SDLK_KP_EQUALS:
	case SDLK_KP_EQUALSAS400:
		return '=';
	case SDLK_KP_COMMA:
		return ',';
	default:
		break;
	}
	if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
		return char16_t('1' + (key - SDLK_KP_1));
	if (key >= SDLK_F1 && key <= SDLK_F12)
		return char16_t(F1 + (key - SDLK_F1));
	if (key >= SDLK_F13 && key <= SDLK_F24)
		return char16_t(F13 + (key - SDLK_F13));
	// Keys with a character: SDL's keycode is that character, unshifted
	// (letters in lower case), also beyond ASCII on other layouts.
	if ((key & SDLK_SCANCODE_MASK) == 0 && key >= 32 && key != 127 && (key < 0xD800 || (key > 0xDFFF && key < 0xF700)))
		return char16_t(key);
	return NO_CHARACTER;
}

} // namespace

bool SdlKeyMap::isModifier(SDL_Keycode key)
{
	switch (key)
	{
	case SDLK_LSHIFT:
	case SDLK_RSHIFT:
	case SDLK_LCTRL:
	case SDLK_RCTRL:
	case SDLK_LALT:
	case SDLK_RALT:
	case SDLK_LGUI:
	case SDLK_RGUI:
	case SDLK_CAPSLOCK:
	case SDLK_MODE:
		return true;
	default:
		return false;
	}
}

std::u16string SdlKeyMap::characters(SDL_Keycode key)
{
	if (key == SDLK_UNKNOWN)
		return std::u16string();
	return std::u16string(1, character(key));
}

} // platform

#include "GameKeys.h"

// Generated in the build folder from the key settings (cmake/JuGameKeys.cmake).
#include "GameKeySettings.h"

namespace
{

// Each key is made in code, byte by byte, the first time it is asked for;
// the array lives until the process exits, when its destructor frees it.
const int KEY_SIZE = 32;

} // namespace

const lang::Array<unsigned char>& getStaticKey()
{
	static const lang::Array<unsigned char> key = []
	{
		lang::Array<unsigned char> k(KEY_SIZE);
		JU_GAME_STATIC_KEY_FILL(k);
		return k;
	}();
	return key;
}

const lang::Array<unsigned char>& getVariableKey()
{
	static const lang::Array<unsigned char> key = []
	{
		lang::Array<unsigned char> k(KEY_SIZE);
		JU_GAME_VARIABLE_KEY_FILL(k);
		return k;
	}();
	return key;
}

lang::String getUniqueID()
{
	return lang::String("unknowndevice");
}

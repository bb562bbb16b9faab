// GameLua: the parts of the host whose topics are not built yet. Each block
// moves to its topic's source file (GameLuaPhysics.cpp, GameLuaScene.cpp,
// GameLuaDisplay.cpp, GameLuaPlatform.cpp, ...) when that topic is written;
// until then its natives are not registered.
#include "GameLua.h"

// Dynamic asset loading natives.
void GameLua::registerDynamicAssetNatives()
{
}

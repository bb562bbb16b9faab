// GameLua: the natives of the game application (world zoom, screen capture).
#include "GameLua.h"

#include "Box2DCompat.h"
#include "GameAppState.h"

// Keeps the zoom in a field and passes it on to the app state when there is one, rereading the
// script's minimum zoom each time; a capture request is just noted as a flag and file name.
void GameLua::setWorldScale( float scale )
{
	Box2DCompat::checkPositive("setWorldScale", "scale", scale);
	m_worldScale = scale;
	m_minWorldScale = isNumber("minWorldScale") ? getNumber("minWorldScale") : 1.f;
	if (m_appState)
		m_appState->setZoom(scale);
}

void GameLua::captureScreen( lang::String name )
{
	m_captureRequested = true;
	m_captureFileName = name;
}

void GameLua::registerApplicationNatives()
{
	registerMethod("setWorldScale", this, &GameLua::setWorldScale);
	registerMethod("captureScreen", this, &GameLua::captureScreen);
}

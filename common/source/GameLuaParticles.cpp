// GameLua: the natives that reach the game's particle lists.
#include "GameLua.h"

#include "Particles.h"

#include <lua/ReturnValue.h>

// Gives scripts natives to clear and draw the game's particles; each one forwards to m_particles,
// passing m_context along when it draws.
void GameLua::registerParticleNatives()
{
	registerMethod("clearParticles", this, &GameLua::clearParticles);
	registerMethod("drawLevelParticlesNative", this, &GameLua::drawLevelParticles);
	registerMethod("drawMenuParticlesInAdvance", this, &GameLua::drawMenuParticlesInAdvance);
	registerMethod("drawParticlesNative", this, &GameLua::drawParticles);
}

void GameLua::clearParticles()
{
	m_particles->clearAll();
}

void GameLua::drawLevelParticles( float layer )
{
	m_particles->drawLevelParticles(m_context, lua::luaNumberToInt(layer));
}

void GameLua::drawMenuParticlesInAdvance()
{
	// The flag is raised before the draw; the true passed below is what sets this call apart from
	// drawParticles.
	m_menuParticlesDrawn = true;
	m_particles->draw(m_context, true);
}

void GameLua::drawParticles()
{
	m_particles->draw(m_context, false);
}

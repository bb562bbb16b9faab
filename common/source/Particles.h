#ifndef PARTICLES_H
#define PARTICLES_H

#include <game/SpriteSheet.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaObject.h>

namespace game
{
class Resources;
class Sprite;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaState;
}
class GameLua;

/**
 * The game's sprite particles: short-lived sprites spawned by the scripts
 * from definitions written in Lua (the table particleTable.particles of the
 * game table), moved with gravity, scaled, turned and animated over their
 * lifetime and drawn through the context's 2D state. Three independent
 * lists: in-game particles (drawn with the world), menu particles (drawn in
 * screen space) and level particles (drawn with the world on layer 1 or 2).
 *
 * Published to the scripts as the Lua global `particles` with the functions
 * addParticles, addLevelParticles, setSoftLimit, setHardLimit and clear
 * (called with a dot). A definition is read from Lua once, at its first
 * spawn, and kept: later changes of the Lua table are not seen, and a bat
 * definition's target is fixed in pixels with the context size of that
 * moment.
 *
 * Random numbers come from math::RandomUtil::random, drawn per particle in
 * a fixed order (birth position, emitter, angular velocity, begin scale,
 * end scale, sprite), so a seeded rand() gives repeatable effects.
 *
 * A particle keeps its sprite's sheet alive (a sheet the scripts release
 * while particles show it is freed with the last of them). Everything runs
 * on the frame thread.
 */
class Particles : public lua::LuaObject
{
public:
	/** The emitter kinds of a definition. */
	enum EmitterType
	{
		EMITTER_BOX		= 0,
		EMITTER_CIRCLE	= 1,
		EMITTER_BAT		= 2
	};

	/** One definition, read from its Lua table. */
	struct ParticleSystemData
	{
		lang::String				name;
		/** Sprite names; the animation frames of an animated definition. */
		lang::Array<lang::String>	sprites;
		/** Kept, not used. */
		lang::String				sheet;
		/** Runs through the sprites over the lifetime. */
		bool						animated;
		bool						randomizeBirthPosition;
		int							emitterType;
		float						minVel;
		float						maxVel;
		float						minVelX;
		float						maxVelX;
		float						minVelY;
		float						maxVelY;
		/** Radians per second. */
		float						minAngleVel;
		float						maxAngleVel;
		float						minScaleBegin;
		float						maxScaleBegin;
		float						minScaleEnd;
		float						maxScaleEnd;
		/** Seconds. */
		float						lifeTime;
		float						gravityX;
		float						gravityY;
		/** Direction range of a circle emitter, degrees. */
		float						minAngleEmitter;
		float						maxAngleEmitter;
		/** Target of a bat emitter in pixels. */
		float						targetX;
		float						targetY;
		int							animationLoop;

		/** Every number 0, strings empty, flags false. */
		ParticleSystemData();
	};

	/** One live particle. */
	struct ParticleData
	{
		lang::String				systemName;
		lang::String				spriteName;
		/** Position: world pixels (in-game, level) or screen pixels (menu). */
		float						x;
		float						y;
		/** Velocity per second. */
		float						vx;
		float						vy;
		/** 0 for in-game and menu particles, 1 or 2 for level particles. */
		int							layer;
		float						angle;
		float						angularVelocity;
		float						scaleBegin;
		float						scaleEnd;
		float						scale;
		/** Null when the resource cache has no sprite of spriteName. */
		game::Sprite*				sprite;
		/** Holds the sprite's sheet. */
		lang::Ptr<game::SpriteSheet>	sheet;
		float						age;
		float						lifeTime;
		/** Current animation frame, from 1. */
		int							frame;
		bool						animated;

		ParticleData();
	};

	typedef lang::Array<ParticleData>	ParticleList;

	/**
	 * Sets the defaults (soft limit 40 with factor 0.5, hard limit 125),
	 * registers the scripts' functions and publishes this object as the
	 * global `particles` of state. game and resources are not owned and
	 * must outlive this object.
	 */
	Particles( lua::LuaState* state, GameLua* game, game::Resources* resources );

	/** Writes the names of the missing sprites to the debug log; removes the global `particles` when it is this object. */
	~Particles() override;

	// --- the scripts' functions ---

	/**
	 * Spawns count particles of the definition name around (x, y) in a
	 * width x height rectangle turned by angle (radians): into the menu list
	 * when menu is true, else into the in-game list.
	 * @exception lua::LuaException (the table-access error) when the
	 *            definition or its emitter tables are missing.
	 */
	void				addParticles( const lang::String& name, float count, float x, float y, float width, float height,
							float angle, bool ignoreLimits, bool menu );

	/** As addParticles, into the level list on layer 2 or 1 (one random number first: 2 when it is at most 0.5). */
	void				addLevelParticles( const lang::String& name, float count, float x, float y, float width,
							float height, float angle, bool ignoreLimits );

	/** Above count particles in a list, a limited request is scaled by factor. */
	void				setSoftLimit( float count, float factor );

	/** No list grows past count through limited requests. */
	void				setHardLimit( float count );

	/** Empties the list named "ingame", "menu" or "level"; any other name does nothing. */
	void				clear( const lang::String& list );

	// --- the game's operations ---

	/** Empties all three lists. */
	void				clearAll();

	/** Advances the menu list (menu true) or the in-game list by dt seconds. */
	void				update( float dt, bool menu );

	/** Advances the level list by dt seconds. */
	void				updateLevelParticles( float dt );

	/**
	 * Draws the menu list in screen space (menu true, at the game table's
	 * g_menu_particle_scale) or the in-game list with the view.
	 */
	void				draw( gr::Context* context, bool menu );

	/** Draws the level particles of a layer (0: all) with the view, at layer times the zoom (at least once). */
	void				drawLevelParticles( gr::Context* context, int layer );

	const ParticleList&	ingame() const									{return m_ingame;}
	const ParticleList&	menu() const									{return m_menu;}
	const ParticleList&	level() const									{return m_level;}
	int					softLimit() const								{return m_softLimit;}
	float				softFactor() const								{return m_softFactor;}
	int					hardLimit() const								{return m_hardLimit;}

	/** The definition of name (read from Lua at the first spawn), or null when not read yet. */
	const ParticleSystemData*	definition( const lang::String& name ) const;

private:
	GameLua*											m_game;
	game::Resources*									m_resources;
	ParticleList										m_ingame;
	ParticleList										m_menu;
	ParticleList										m_level;
	lang::Hashtable<lang::String, ParticleSystemData>	m_definitions;
	float												m_softFactor;
	int													m_softLimit;
	int													m_hardLimit;
	/** Sprite names that particles needed and the cache did not have. */
	lang::Hashtable<lang::String, bool>					m_missingParticleSprites;

	void				createParticles( ParticleList& list, const lang::String& name, int layer, float count,
							float x, float y, float width, float height, float angle, bool ignoreLimits );

	/** The definition of name, read from Lua when it is not cached yet. */
	const ParticleSystemData&	getDefinition( const lang::String& name );

	/** Looks up the particle's sprite by its spriteName, reporting a missing one once. */
	void				findSprite( ParticleData& p );

	void				updateParticles( ParticleList& list, float dt, bool menu );
	void				drawParticles( const ParticleList& list, gr::Context* context, bool world, int layer );

	Particles( const Particles& );
	Particles& operator=( const Particles& );
};

#endif

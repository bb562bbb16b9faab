/*
 * Spawns, moves and draws short-lived sprites in three lists that share one cache of definitions
 * and one pair of limits. A script call passes through createParticles(), which trims the count,
 * fetches the definition (from Lua the first time, then from the cache) and fills in each new
 * particle. The update calls age and move a list, drop finished particles and switch animation
 * frames; the draw calls only read the list and set the context's 2D state for each sprite.
 * Updating looks definitions up by name without loading them, so it relies on spawning having
 * cached them first.
 */
#include "Particles.h"

#include "GameLua.h"
#include "RenderStateUtil.h"

#include <game/Anchor.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Debug.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <lua/ReturnValue.h>
#include <math/RandomUtil.h>

#include <cmath>

namespace
{

float nextRandom()
{
	return math::RandomUtil::random();
}

/** The number of the key when it is a number, else fallback. */
float numberOr( const lua::LuaTable& table, const char* key, float fallback )
{
	return table.isNumber(key) ? table.getNumber(key) : fallback;
}

/** The length of the table under key (Lua's # operator), 0 when it is no table. */
int tableLength( const lua::LuaTable& table, const char* key )
{
	lua_State* L = table.luaState()->getState();
	// Covers both returns below, so the pushed member does not stay on the Lua stack.
	lua::LuaStackRestore restore( L );
	table.pushMember( key );
	if (!lua_istable(L, -1))
		return 0;
	const size_t n = lua_objlen( L, -1 );
	// Lua's length is a size_t, which can exceed an int; it is capped rather than wrapped to a
	// negative number.
	return n > 0x7FFFFFFF ? 0x7FFFFFFF : int(n);
}

} // namespace

Particles::ParticleSystemData::ParticleSystemData() :
	animated(false),
	randomizeBirthPosition(false),
	emitterType(0),
	minVel(0.f), maxVel(0.f),
	minVelX(0.f), maxVelX(0.f), minVelY(0.f), maxVelY(0.f),
	minAngleVel(0.f), maxAngleVel(0.f),
	minScaleBegin(0.f), maxScaleBegin(0.f), minScaleEnd(0.f), maxScaleEnd(0.f),
	lifeTime(0.f),
	gravityX(0.f), gravityY(0.f),
	minAngleEmitter(0.f), maxAngleEmitter(0.f),
	targetX(0.f), targetY(0.f),
	animationLoop(0)
{
}

Particles::ParticleData::ParticleData() :
	x(0.f), y(0.f), vx(0.f), vy(0.f),
	layer(0),
	angle(0.f), angularVelocity(0.f),
	scaleBegin(0.f), scaleEnd(0.f), scale(0.f),
	sprite(nullptr),
	age(0.f), lifeTime(0.f),
	frame(1),
	animated(false)
{
}

Particles::Particles( lua::LuaState* state, GameLua* game, game::Resources* resources ) :
	lua::LuaObject(state),
	m_game(game),
	m_resources(resources),
	m_definitions(100, 0.75f),
	m_softFactor(0.5f),
	m_softLimit(40),
	m_hardLimit(125),
	m_missingParticleSprites()
{
	registerMethod( "addParticles", this, &Particles::addParticles );
	registerMethod( "addLevelParticles", this, &Particles::addLevelParticles );
	registerMethod( "setSoftLimit", this, &Particles::setSoftLimit );
	registerMethod( "setHardLimit", this, &Particles::setHardLimit );
	registerMethod( "clear", this, &Particles::clear );
	state->globals()->setTable( "particles", this );
}

Particles::~Particles()
{
	lang::Debug::printf( "Missing particle sprites:\n" );
	for (lang::Hashtable<lang::String, bool>::Iterator it = m_missingParticleSprites.begin(); it; ++it)
		lang::Debug::printf( "%s\n", it.key().c_str() );

	// The global's functions call this object: leave none behind for the scripts.
	lua_State* L = m_state->getState();
	lua::LuaStackRestore restore( L );
	// The stack grows to globals, the current value of `particles`, then this object's table. Raw
	// access keeps metamethods from running during destruction.
	lua::LuaState::pushTable( L, m_state->globals() );
	lua_pushstring( L, "particles" );
	lua_rawget( L, -2 );
	lua::LuaState::pushTable( L, this );
	// Compares by identity, so a value that a script or a newer object has put under the name is
	// left alone.
	if (lua_rawequal(L, -1, -2))
	{
		lua_pushstring( L, "particles" );
		lua_pushnil( L );
		// With key and nil pushed on top of the three earlier values, the globals table is at -5.
		lua_rawset( L, -5 );
	}
}

void Particles::addParticles( const lang::String& name, float count, float x, float y, float width, float height,
	float angle, bool ignoreLimits, bool menu )
{
	createParticles( menu ? m_menu : m_ingame, name, 0, count, x, y, width, height, angle, ignoreLimits );
}

void Particles::addLevelParticles( const lang::String& name, float count, float x, float y, float width,
	float height, float angle, bool ignoreLimits )
{
	// Drawn before the limits are looked at, so a request that ends up spawning nothing still uses
	// up one random number.
	const int layer = nextRandom() <= 0.5f ? 2 : 1;
	createParticles( m_level, name, layer, count, x, y, width, height, angle, ignoreLimits );
}

void Particles::setSoftLimit( float count, float factor )
{
	// The limits are shared by the three lists, but each list is measured against them on its own.
	// Lowering one removes no live particles; it only affects later requests.
	m_softLimit = lua::luaNumberToInt( count );
	m_softFactor = factor;
}

void Particles::setHardLimit( float count )
{
	m_hardLimit = lua::luaNumberToInt( count );
}

void Particles::clear( const lang::String& list )
{
	if (list == "ingame")
		m_ingame.clear();
	else if (list == "menu")
		m_menu.clear();
	else if (list == "level")
		m_level.clear();
}

void Particles::clearAll()
{
	m_ingame.clear();
	m_menu.clear();
	m_level.clear();
}

const Particles::ParticleSystemData* Particles::definition( const lang::String& name ) const
{
	return m_definitions.containsKey(name) ? &m_definitions.get(name) : nullptr;
}

// The cache entry is stored as the last step, so a read that throws leaves nothing half-filled
// behind and the next spawn tries again.
const Particles::ParticleSystemData& Particles::getDefinition( const lang::String& name )
{
	if (m_definitions.containsKey(name))
		return m_definitions.get( name );

	const lua::LuaTable t = m_game->getTable( "particleTable" ).getTable( "particles" ).getTable( name );
	ParticleSystemData d;
	d.name = name;
	d.gravityX = t.getNumber( "gravityX" );
	d.gravityY = t.getNumber( "gravityY" );
	d.minAngleVel = t.getNumber( "minAngleVel" );
	d.maxAngleVel = t.getNumber( "maxAngleVel" );
	d.minScaleBegin = t.getNumber( "minScaleBegin" );
	d.maxScaleBegin = t.getNumber( "maxScaleBegin" );
	d.minScaleEnd = t.getNumber( "minScaleEnd" );
	d.maxScaleEnd = t.getNumber( "maxScaleEnd" );
	d.lifeTime = t.getNumber( "lifeTime" );
	d.sheet = t.getString( "sheet" );
	// A missing flag counts as true: particles spread over the rectangle unless the definition
	// says otherwise.
	d.randomizeBirthPosition = t.isBoolean("randomizeBirthPosition") ? t.getBoolean("randomizeBirthPosition") : true;
	d.minAngleEmitter = 0.f;
	d.maxAngleEmitter = 360.f;
	// The emitter tables are tried in the order box, circle, bat; when a definition has several,
	// the first found wins.
	if (t.isTable("emitter_box"))
	{
		const lua::LuaTable e = t.getTable( "emitter_box" );
		d.emitterType = EMITTER_BOX;
		d.minVelX = e.getNumber( "minVelX" );
		d.maxVelX = e.getNumber( "maxVelX" );
		d.minVelY = e.getNumber( "minVelY" );
		d.maxVelY = e.getNumber( "maxVelY" );
	}
	else if (t.isTable("emitter_circle"))
	{
		const lua::LuaTable e = t.getTable( "emitter_circle" );
		d.emitterType = EMITTER_CIRCLE;
		d.minVel = e.getNumber( "minVel" );
		d.maxVel = e.getNumber( "maxVel" );
		d.minAngleEmitter = numberOr( e, "minAngle", 0.f );
		d.maxAngleEmitter = numberOr( e, "maxAngle", 360.f );
	}
	else
	{
		// Raises the table-access error when there is no bat emitter either.
		const lua::LuaTable e = t.getTable( "emitter_bat" );
		d.emitterType = EMITTER_BAT;
		gr::Context* context = m_game->m_context;
		// The target is given as a fraction of the context size: 0.5 on a width of 480 becomes
		// 240. A missing coordinate stays 0.
		if (e.isNumber("targetX"))
			d.targetX = e.getNumber( "targetX" ) * float( context->width() );
		if (e.isNumber("targetY"))
			d.targetY = e.getNumber( "targetY" ) * float( context->height() );
	}
	d.animated = t.isString("animation") && t.getString("animation") == "lifeTime";
	d.animationLoop = t.isNumber("animationLoop") ? lua::luaNumberToInt( t.getNumber("animationLoop") ) : 1;
	// A missing `sprites` table counts as length 0 and is not fetched, so such a definition is
	// still accepted.
	const int sprites = tableLength( t, "sprites" );
	if (sprites > 0)
	{
		const lua::LuaTable s = t.getTable( "sprites" );
		for (int i = 1; i <= sprites; ++i)
			d.sprites.add( s.getString(i) );
	}

	m_definitions.put( name, d );
	// Returns the cached entry, since the local d ends with this call.
	return m_definitions.get( name );
}

void Particles::findSprite( ParticleData& p )
{
	game::Sprite* sprite = m_resources ? m_resources->getSprite( p.spriteName ) : nullptr;
	// The plain sprite pointer and the reference to its sheet change together. When the lookup
	// fails both become null, and drawParticles() skips the particle.
	p.sprite = sprite;
	p.sheet = sprite ? sprite->getSheet() : nullptr;
	if (!sprite && !m_missingParticleSprites.containsKey(p.spriteName))
	{
		m_missingParticleSprites.put( p.spriteName, true );
		lang::Debug::printf( "!!! Missing particle sprite: %s\n", p.spriteName.c_str() );
	}
}

void Particles::createParticles( ParticleList& list, const lang::String& name, int layer, float count,
	float x, float y, float width, float height, float angle, bool ignoreLimits )
{
	// A count that is not a finite number would never end the spawning loop.
	if (!std::isfinite(count))
		return;
	if (!ignoreLimits)
	{
		const float n = float( list.size() );
		// With the default limits, 20 requested into a list of 30 would make 50, above 40, so 10
		// are spawned. Into a list of 120 the 20 become 10 as well, and the hard limit then cuts
		// them to 5.
		if (n + count > float(m_softLimit))
			count = count * m_softFactor;
		if (n + count > float(m_hardLimit))
			count = float(m_hardLimit) - n;
		// A list at or above the hard limit gives zero or less here. Returning now also means a
		// refused request does not load its definition.
		if (count <= 0.f)
			return;
	}

	const ParticleSystemData& d = getDefinition( name );
	const int spriteCount = d.sprites.size();
	const float ca = cosf( angle );
	const float sa = sinf( angle );
	// A fractional count rounds up: 5 halved to 2.5 spawns 3 particles, for i = 0, 1 and 2.
	for (int i = 0; float(i) < count; ++i)
	{
		ParticleData p;
		if (d.randomizeBirthPosition)
		{
			// The offset is centred on (x, y), up to half the width and height to either side, and
			// then turned by angle.
			const float a = (nextRandom() - 0.5f) * width;
			const float b = (nextRandom() - 0.5f) * height;
			p.x = x + a * ca - b * sa;
			p.y = y + a * sa + b * ca;
		}
		else
		{
			p.x = x;
			p.y = y;
		}

		switch (d.emitterType)
		{
		case EMITTER_BOX:
			p.vx = d.minVelX + (d.maxVelX - d.minVelX) * nextRandom();
			p.vy = d.minVelY + (d.maxVelY - d.minVelY) * nextRandom();
			p.angle = 0.f;
			break;
		case EMITTER_CIRCLE:
		{
			const float speed = d.minVel + (d.maxVel - d.minVel) * nextRandom();
			const float direction = (d.minAngleEmitter + (d.maxAngleEmitter - d.minAngleEmitter) * nextRandom()) * 0.017453292f;
			p.vx = speed * cosf( direction );
			p.vy = speed * sinf( direction );
			// The sprite's starting angle has its own random draw from the same range, so it does
			// not match the direction of flight.
			p.angle = (d.minAngleEmitter + (d.maxAngleEmitter - d.minAngleEmitter) * nextRandom()) * 3.14159265f / 180.f;
			break;
		}
		default:
			// A bat flies to its target over its life; without a life it stays.
			if (d.lifeTime > 0.f)
			{
				// Constant speed that covers the distance in one lifetime: from 100 to 300 in 2
				// seconds is 100 per second. Gravity in the definition would bend the path away
				// from the target.
				p.vx = (d.targetX - p.x) / d.lifeTime;
				p.vy = (d.targetY - p.y) / d.lifeTime;
			}
			p.angle = 0.f;
			break;
		}

		p.angularVelocity = d.minAngleVel + (d.maxAngleVel - d.minAngleVel) * nextRandom();
		p.scaleBegin = d.minScaleBegin + (d.maxScaleBegin - d.minScaleBegin) * nextRandom();
		p.scaleEnd = d.minScaleEnd + (d.maxScaleEnd - d.minScaleEnd) * nextRandom();
		p.scale = p.scaleBegin;

		// Animated particles start on the first sprite, matching frame 1, and use no random number
		// for it.
		if (d.animated)
		{
			if (spriteCount > 0)
				p.spriteName = d.sprites[0];
		}
		else
		{
			// nextRandom() can return 1.0, which would name the entry past the last.
			const float r = nextRandom();
			int index = lua::luaNumberToInt( float(spriteCount) * r );
			if (index >= spriteCount)
				index = spriteCount - 1;
			// With no sprites the clamp above gives -1; this brings it back to 0, and the count
			// test below prevents the access.
			if (index < 0)
				index = 0;
			if (spriteCount > 0)
				p.spriteName = d.sprites[index];
		}

		// The name is the key by which updateParticles() finds the definition again, so cached
		// definitions must not be removed while particles live.
		p.systemName = name;
		p.layer = layer;
		p.age = 0.f;
		p.lifeTime = d.lifeTime;
		p.frame = 1;
		p.animated = d.animated;
		// A definition without sprites makes invisible particles; nothing to report.
		if (spriteCount > 0)
			findSprite( p );
		list.add( p );
	}
}

void Particles::update( float dt, bool menu )
{
	if (menu)
		updateParticles( m_menu, dt, true );
	else
		updateParticles( m_ingame, dt, false );
}

void Particles::updateLevelParticles( float dt )
{
	updateParticles( m_level, dt, false );
}

// Compacts the list in place: survivors move down over dropped entries and keep their order, which
// is also the drawing order.
void Particles::updateParticles( ParticleList& list, float dt, bool menu )
{
	int kept = 0;
	const int n = list.size();
	for (int i = 0; i < n; ++i)
	{
		ParticleData& p = list[i];
		p.age += dt;
		// Tested before this step's movement, so a particle that crosses y = 0 outside the menu
		// list is still drawn once and goes at the next update. An age equal to the lifetime still
		// survives.
		if (p.age > p.lifeTime || (!menu && p.y > 0.f))
			continue;

		const ParticleSystemData& d = m_definitions.get( p.systemName );
		p.vx += d.gravityX * dt;
		p.vy += d.gravityY * dt;
		p.x += p.vx * dt;
		p.y += p.vy * dt;
		p.angle += p.angularVelocity * dt;

		// A particle without a life is at its end (0 / 0 would make its scale NaN).
		const float f = p.lifeTime > 0.f ? p.age / p.lifeTime : 1.f;
		// Linear from begin to end scale; f does not pass 1, because older particles were dropped
		// above.
		p.scale = p.scaleBegin + (p.scaleEnd - p.scaleBegin) * f;

		const int count = d.sprites.size();
		if (p.animated && count > 0)
		{
			const int loop = d.animationLoop > 0 ? d.animationLoop : 1;
			// Total frames over the life, capped so that a huge loop count cannot overflow the
			// product.
			const int total = loop > 0x7FFFFFFF / count ? 0x7FFFFFFF : loop * count;
			// With 3 sprites and 2 loops there are 6 frames: at f = 0.5 the frame is 3, the third
			// sprite; at f = 0.6, 3.6 rounds up to 4, which wraps to the first sprite.
			int frame = lua::luaNumberToInt( ceilf(float(total) * f) );
			if (frame < 1)
				frame = 1;
			// A large total can round upwards when converted to float, so the result is limited
			// again.
			if (frame > total)
				frame = total;
			// The sprite is looked up only when the frame changes, not on every update.
			if (frame != p.frame)
			{
				p.spriteName = d.sprites[(frame - 1) % count];
				findSprite( p );
				p.frame = frame;
			}
		}

		if (kept != i)
			list[kept] = p;
		++kept;
	}
	// Cuts off the tail, which holds only dropped particles and leftovers of moved ones.
	if (kept < n)
		list.resize( kept );
}

void Particles::draw( gr::Context* context, bool menu )
{
	if (menu)
		drawParticles( m_menu, context, false, 0 );
	else
		drawParticles( m_ingame, context, true, 0 );
}

void Particles::drawLevelParticles( gr::Context* context, int layer )
{
	drawParticles( m_level, context, true, layer );
}

// The 2D state is not restored: angle, axes, pivot, translation and scale stay as the last drawn
// particle set them.
void Particles::drawParticles( const ParticleList& list, gr::Context* context, bool world, int layer )
{
	gr::RenderState2D& s = context->getRenderState2D();
	const game::Anchor anchor = RenderStateUtil::pivotAnchor();
	const float layerScale = layer >= 1 ? float(layer) : 1.f;
	// Read once per call and only for the menu list, so world drawing does not depend on that key.
	const float menuScale = world ? 0.f : m_game->getNumber( "g_menu_particle_scale" );
	for (int i = 0; i < list.size(); ++i)
	{
		const ParticleData& p = list[i];
		if (!p.sprite)
			continue;
		if (world && layer != 0 && layer != p.layer)
			continue;
		const float scale = world ? p.scale : p.scale * menuScale;
		// Invisible at scale 0; the positions below are divided by it.
		if (scale == 0.f || !std::isfinite(scale))
			continue;

		RenderStateUtil::setAngle( s, p.angle );
		s.m_pivot = math::float2( float(p.sprite->getPivotX()), float(p.sprite->getPivotY()) );
		if (world)
		{
			// Dividing the view corner and the position by p.scale cancels the p.scale in
			// drawScale, so a particle's size does not shift its place. With x 100, corner 40 and
			// scale 0.5: 200 - 80 = 120, times 0.5 is 60, left to be multiplied by zoom and layer.
			s.m_translation = math::float2( -m_game->m_topLeftX / p.scale, -m_game->m_topLeftY / p.scale );
			const float drawScale = p.scale * m_game->m_worldScale * layerScale;
			s.m_scale = math::float2( drawScale, drawScale );
			p.sprite->draw( context, p.x / p.scale, p.y / p.scale, anchor );
		}
		else
		{
			// Menu positions ignore the view. They are divided by the full scale, so
			// g_menu_particle_scale resizes the sprites without moving them.
			s.m_translation = math::float2( 0.f, 0.f );
			s.m_scale = math::float2( scale, scale );
			p.sprite->draw( context, p.x / scale, p.y / scale, anchor );
		}
	}
}

// GameLua: scene and theme drawing. The theme (sky and ground colours,
// background and foreground layers with their sprite instances) and the
// physics objects, drawn through the resource cache's sprites and the
// context's 2D state, which every native edits in place.
#include "GameLua.h"

#include "Box2DCompat.h"
#include "Particles.h"
#include "RenderStateUtil.h"

#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/ReturnValue.h>

#include <cmath>

namespace
{

/**
 * More tiles than this across the screen (sprites far below a pixel) are
 * not drawn: the layer would take the frame for nothing visible.
 */
const double MAX_TILES = 65536.0;

/** The object's mass; 0 without a body. */
float massOf( const GameLua::RenderObjectData& object )
{
	// Box2D gives static bodies a mass of 0, so static objects and objects without a body look the
	// same here. drawGame relies on that to split pass 1 from pass 2.
	return object.body ? object.body->GetMass() : 0.f;
}

/** The object's z order truncated (saturating; NaN as 0). */
int zOf( const GameLua::RenderObjectData& object )
{
	// Truncation decides the pass at the boundary: a z order of 4.9 counts as 4 and is drawn in
	// passes 1 to 3, while 5.0 goes to pass 4.
	return lua::luaNumberToInt( object.zOrder );
}

/** A number of a Lua table converted to an int and kept in its low 8 bits. */
unsigned char byteOf( const lua::LuaTable& table, const char* key )
{
	// Values wrap instead of saturating: 256 becomes 0 and -1 becomes 255. The step through
	// unsigned keeps the masking well defined for negative numbers.
	return static_cast<unsigned char>( static_cast<unsigned int>(lua::luaNumberToInt(table.getNumber(key))) & 0xFFu );
}

} // namespace

// The zero scales make a fresh entry invisible, since drawThemeSprites skips them;
// createThemeSprite fills in the real values.
GameLua::ThemeSpriteData::ThemeSpriteData() :
	sprite(nullptr),
	sheet(),
	x(0.f),
	y(0.f),
	speed(0.f),
	scaleX(0.f),
	scaleY(0.f),
	angle(0.f),
	name()
{
}

// Opaque white matters for sprite layers too: the fourth colour byte is their alpha, and 255 means
// drawn without fading. setTheme leaves it alone for them.
GameLua::ThemeLayerData::ThemeLayerData() :
	name(),
	sprite(),
	height(0.f),
	width(0.f),
	pivotX(0.f),
	pivotY(0.f),
	parallax(0.f),
	scale(0.f),
	offset(0.f),
	tiled(false),
	water(false),
	isRect(false),
	colour{255, 255, 255, 255},
	speed(0.f),
	scaleWobbleY(0.f),
	x(0.f),
	sprites()
{
}

void GameLua::registerSceneNatives()
{
	registerMethod("setBGColor", this, &GameLua::setBGColor);
	registerMethod("createThemeSprite", this, &GameLua::createThemeSprite);
	registerMethod("removeThemeSprite", this, &GameLua::removeThemeSprite);
	registerMethod("modifyThemeSprite", this, &GameLua::modifyThemeSprite);
	registerMethod("setThemeRectColour", this, &GameLua::setThemeRectColour);
	registerMethod("setTopLeft", this, &GameLua::setTopLeft);
	// The script name differs from the method here: drawGameNative runs drawGame.
	registerMethod("drawGameNative", this, &GameLua::drawGame);
	registerMethod("drawBackgroundNative", this, &GameLua::drawBackgroundNative);
	registerMethod("drawLayer", this, &GameLua::drawLayer);
	registerMethod("setSprite", this, &GameLua::setSprite);
	registerMethod("setRollingSound", this, &GameLua::setRollingSound);
	registerMethod("setTexture", this, &GameLua::setTexture);
	registerMethod("setTheme", this, &GameLua::setTheme);
	registerMethod("drawForegroundNative", this, &GameLua::drawForegroundNative);
}

// Theme -----------------------------------------------------------------------

void GameLua::setTheme( const lang::String& name )
{
	// The block file is loaded only while the table is absent, so later theme changes reuse the
	// loaded table.
	if (!isTable("blockTable"))
		loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
	const lua::LuaTable theme = getTable("blockTable").getTable("themes").getTable(name);

	const lua::LuaTable sky = theme.getTable("color");
	m_skyColor[0] = sky.getNumber("r");
	m_skyColor[1] = sky.getNumber("g");
	m_skyColor[2] = sky.getNumber("b");
	// The ground components are on a scale of 0 to 255; drawGroundFill divides them by 255.
	const lua::LuaTable ground = theme.getTable("groundColor");
	m_groundColor[0] = ground.getNumber("r");
	m_groundColor[1] = ground.getNumber("g");
	m_groundColor[2] = ground.getNumber("b");

	// Dropping the old layers also drops the theme sprites attached to them, so scripts have to
	// create those again after a change of theme.
	m_foregroundLayers.clear();
	m_backgroundLayers.clear();

	const lua::LuaTable background = theme.getTable("bgLayers");
	// Lua lists start at 1, and the first index that is not a table ends the loop. A gap in the
	// list hides all layers after it.
	for (int i = 1; background.isTable(i); ++i)
	{
		const lua::LuaTable e = background.getTable(i);
		ThemeLayerData layer;
		if (e.isTable("rect"))
		{
			// A rectangle layer takes nothing but its colour from the theme; drawBackgroundNative
			// stretches it over the whole screen.
			const lua::LuaTable rect = e.getTable("rect");
			layer.isRect = true;
			layer.colour[0] = byteOf(rect, "r");
			layer.colour[1] = byteOf(rect, "g");
			layer.colour[2] = byteOf(rect, "b");
			layer.colour[3] = byteOf(rect, "a");
		}
		else
		{
			layer.name = e.getString(1);
			layer.sprite = e.getString(2);
			// Size and pivot are read once from the resource cache, so the sprite has to be known
			// by now. An unknown one gives width 0, which drawTiles refuses to draw.
			layer.width = float(m_resources->getSpriteWidth(layer.sprite));
			layer.pivotX = float(m_resources->getSpritePivotX(layer.sprite));
			// Optional entries fall back to parallax 1, scale 1, tiled, x 4 and speed 0. The type
			// is tested first so that an explicit 0 or false is kept.
			layer.parallax = e.isNumber(3) ? e.getNumber(3) : 1.f;
			layer.scale = e.isNumber(4) ? e.getNumber(4) : 1.f;
			layer.tiled = e.isBoolean(5) ? e.getBoolean(5) : true;
			layer.x = e.isNumber(6) ? e.getNumber(6) : 4.f;
			layer.speed = e.isNumber("v") ? e.getNumber("v") : 0.f;
			layer.offset = 0.f;
		}
		// The position in this list is both the drawing order and the number by which scripts
		// address the layer.
		m_backgroundLayers.add(layer);
	}

	const lua::LuaTable foreground = theme.getTable("fgLayers");
	for (int i = 1; foreground.isTable(i); ++i)
	{
		const lua::LuaTable e = foreground.getTable(i);
		ThemeLayerData layer;
		layer.name = e.getString(1);
		layer.sprite = e.getString(2);
		// Foreground layers also need height and vertical pivot, because groundLine derives the
		// ground's top from the first of them. The tiled flag stays unset; foreground layers are
		// drawn in rows without consulting it.
		layer.width = float(m_resources->getSpriteWidth(layer.sprite));
		layer.height = float(m_resources->getSpriteHeight(layer.sprite));
		layer.pivotX = float(m_resources->getSpritePivotX(layer.sprite));
		layer.pivotY = float(m_resources->getSpritePivotY(layer.sprite));
		layer.parallax = e.isNumber(3) ? e.getNumber(3) : 1.f;
		layer.scale = e.isNumber(4) ? e.getNumber(4) : 1.f;
		// Water layers are drawn only while the objects table has a water level, and they move
		// with it.
		layer.water = e.isBoolean("water") ? e.getBoolean("water") : false;
		layer.speed = e.isNumber("v") ? e.getNumber("v") : 0.f;
		layer.scaleWobbleY = e.isNumber("scaleWobbleY") ? e.getNumber("scaleWobbleY") : 0.f;
		layer.offset = 0.f;
		m_foregroundLayers.add(layer);
	}
}

// One number covers both lists, backgrounds first. With 3 backgrounds, 0 to 2 are backgrounds and
// 3 is the first foreground layer. The result is null outside that range, and it points into the
// list, so it must not be kept across setTheme.
GameLua::ThemeLayerData* GameLua::themeLayer( float index )
{
	// The conversion below would turn NaN into 0 and silently select the first layer.
	if (index != index)
		return nullptr;
	const int i = lua::luaNumberToInt(index);
	const int backgrounds = m_backgroundLayers.size();
	if (i < 0 || i >= backgrounds + m_foregroundLayers.size())
		return nullptr;
	return i < backgrounds ? &m_backgroundLayers[i] : &m_foregroundLayers[i - backgrounds];
}

// Distance from the first foreground layer's pivot to its lower edge, in world units. Height 100,
// pivot 20 and scale 1.5 give 80 * 1.5 = 120. Without a foreground layer the ground line is 0.
float GameLua::groundLine() const
{
	if (m_foregroundLayers.size() == 0)
		return 0.f;
	const ThemeLayerData& layer = m_foregroundLayers[0];
	return float(lua::luaNumberToInt(layer.height - layer.pivotY)) * layer.scale;
}

float GameLua::drawGroundFill()
{
	const float top = floorf((groundLine() - m_topLeftY) * m_worldScale);
	drawRect(m_groundColor[0] / 255.f, m_groundColor[1] / 255.f, m_groundColor[2] / 255.f, 1.f,
		0.f, top, float(m_context->width()), float(m_context->height() + 1), false);
	// The caller gets the edge back so that the water tint can begin at the same pixel row.
	return top;
}

// Draws one row of tiles from first, step apart, up to but not including right, all in the layer's
// own units. From -150 with step 100 and right 320 the tiles stand at -150, -50, 50, 150 and 250;
// 350 ends the row. The caller sets scale, translation and angle beforehand.
void GameLua::drawTiles( const lang::String& sprite, double first, double step, float right )
{
	// A sprite of width 0 (an unknown name) or a scale or zoom that puts the
	// right edge at infinity would never end the row.
	const double span = (double(right) - first) / step;
	// The conditions are written as negated comparisons so that NaN fails them as well. They also
	// keep span small enough for the int conversion below.
	if (!(step > 0.0) || !(span <= MAX_TILES) || !std::isfinite(first))
		return;
	const float x0 = float(first);
	const float dx = float(step);
	// An upper bound with some slack; the test inside the loop ends the row exactly. If first
	// already lies beyond right, that test stops at the first tile.
	const int last = span < 0.0 ? 0 : int(span) + 2;
	const game::Anchor anchor = RenderStateUtil::pivotAnchor();
	for (int j = 0; j <= last; ++j)
	{
		// Each position is computed from the start, because adding dx repeatedly would accumulate
		// rounding errors and open seams between tiles.
		const float x = x0 + float(j) * dx;
		if (!(x < right))
			break;
		m_resources->drawSprite(sprite, x, 0.f, anchor);
	}
}

void GameLua::drawThemeSprites( const ThemeLayerData& layer, float translationX )
{
	gr::RenderState2D& s = m_context->getRenderState2D();
	const game::Anchor anchor = RenderStateUtil::pivotAnchor();
	for (int i = 0; i < layer.sprites.size(); ++i)
	{
		const ThemeSpriteData& t = layer.sprites[i];
		// Invisible at scale 0, and the position is divided by the scale.
		if (!t.sprite || t.scaleX == 0.f || t.scaleY == 0.f)
			continue;
		// The sprite's own scale multiplies everything drawn under this state. Translation and
		// position are therefore divided by it, which leaves it to change the size and not the
		// place: at scale 2 a position of 100 is passed as 50.
		s.m_scale = math::float2(m_worldScale * t.scaleX, m_worldScale * t.scaleY);
		s.m_translation = math::float2(translationX / t.scaleX, -m_topLeftY / t.scaleY);
		s.m_pivot = math::float2(float(t.sprite->getPivotX()), float(t.sprite->getPivotY()));
		RenderStateUtil::setAngle(s, t.angle);
		// Theme sprite positions are stored in physics units and converted to world units here.
		t.sprite->draw(m_context, t.x * m_physicsSimulationScale / t.scaleX,
			t.y * m_physicsSimulationScale / t.scaleY, anchor);
	}
}

void GameLua::drawBackgroundNative()
{
	// The clear colour is taken from the theme again on every call, which replaces whatever
	// setBGColor had set.
	m_bgColor = RenderStateUtil::argb(0.f, m_skyColor[0], m_skyColor[1], m_skyColor[2]);
	gr::RenderState2D& s = m_context->getRenderState2D();
	s.m_translation = math::float2(-m_topLeftX, -m_topLeftY);
	const float w = float(m_context->width());
	const float h = float(m_context->height());
	const float z = m_worldScale;
	const game::Anchor anchor = RenderStateUtil::pivotAnchor();

	for (int i = 0; i < m_backgroundLayers.size(); ++i)
	{
		ThemeLayerData& layer = m_backgroundLayers[i];
		// The theme sprites of the previous layer may have left their rotation in the shared
		// state.
		RenderStateUtil::resetAngle(s);
		if (layer.isRect)
		{
			if (layer.colour[3] != 0)
				drawRect(layer.colour[0] / 255.f, layer.colour[1] / 255.f, layer.colour[2] / 255.f,
					layer.colour[3] / 255.f, 0.f, 0.f, w, h, false);
			// Nothing below applies to a rectangle, so sprites attached to such a layer are not
			// drawn by this method.
			continue;
		}

		s.m_scale = math::float2(z * layer.scale, z * layer.scale);
		// The width of one tile in world units, after which the row repeats.
		const float period = layer.scale * layer.width;
		// The scroll is wrapped at period / parallax because it is multiplied by the parallax
		// next, which makes the wrap one whole tile and hides the jump. With period 200, parallax
		// 0.5, speed 10 and time 45, 450 wraps to 50 and gives a shift of 25, just as 225 modulo
		// 200 does.
		const float scroll = layer.offset == 0.f && layer.speed == 0.f ? 0.f :
			fmodf(layer.offset + layer.speed * m_levelTime, period / layer.parallax);
		// Doubles keep the shift precise far from the origin. fmod takes the sign of its first
		// operand, so m lies between -period and period.
		const double m = fmod((double(m_topLeftX) + double(scroll)) * double(layer.parallax), double(period));
		// The screen's right edge in layer units. The pivot is added because a tile reaches that
		// far to the left of its position and may still be visible.
		const float right = w / layer.scale / z + layer.pivotX;
		const bool faded = layer.colour[3] != 255;
		if (faded)
			s.m_alpha = layer.colour[3] / 255.f;
		s.m_translation.y = -m_topLeftY / layer.scale;
		if (layer.tiled)
		{
			// Because m can have either sign, a full period is added before negating. The start
			// then lies at or left of 0 and at most two tiles out: period 200, m 50 and scale 2
			// give -125.
			const float t = float(-(double(period) + m) / double(layer.scale));
			// The whole part goes into the tile positions and the fraction into the translation:
			// -125.5 becomes -125 and -0.5.
			const float k = truncf(t);
			s.m_translation.x = t - k;
			drawTiles(layer.sprite, k, layer.width, right);
		}
		else
		{
			// Only the fraction of the layer's x goes into the translation; the position itself is
			// passed to drawSprite below.
			s.m_translation.x = layer.x - truncf(layer.x);
			// At scale 0 the layer is invisible, and its position is divided by the scale.
			const float x = layer.x - m_topLeftX * layer.parallax / layer.scale;
			if (layer.scale != 0.f && std::isfinite(x))
				m_resources->drawSprite(layer.sprite, x, 0.f, anchor);
		}
		// The sprites follow their layer's parallax, and they are drawn before alpha is reset, so
		// they fade together with it.
		drawThemeSprites(layer, -m_topLeftX * layer.parallax);
		// The state is shared by later drawing, which would otherwise inherit the fade.
		if (faded)
			s.m_alpha = 1.f;
	}
}

// Draws a single layer by its number in the joint list, with a different calculation for each of
// the two lists. An invalid number draws nothing.
void GameLua::drawLayer( float index )
{
	ThemeLayerData* layer = themeLayer(index);
	if (!layer)
		return;
	gr::RenderState2D& s = m_context->getRenderState2D();
	const float w = float(m_context->width());
	const float z = m_worldScale;
	const float period = layer->scale * layer->width;
	const float right = w / layer->scale / z + layer->pivotX;

	// This is the same conversion as in themeLayer, so both agree on which list the number belongs
	// to.
	if (lua::luaNumberToInt(index) < m_backgroundLayers.size())
	{
		// Parallax, speed and alpha are not used here; the row starts at floor(t).
		m_bgColor = RenderStateUtil::argb(0.f, m_skyColor[0], m_skyColor[1], m_skyColor[2]);
		RenderStateUtil::resetAngle(s);
		s.m_scale = math::float2(z * layer->scale, z * layer->scale);
		// The stored offset itself is shortened here, unlike in drawBackgroundNative, which leaves
		// the layer unchanged. A zero offset skips fmodf, whose result would be NaN for a period
		// of 0.
		if (layer->offset != 0.f)
			layer->offset = fmodf(layer->offset, period);
		const double m = fmod(double(m_topLeftX) + double(layer->offset), double(period));
		const float t = float(-(double(period) + m) / double(layer->scale));
		s.m_translation = math::float2(0.f, -m_topLeftY / layer->scale);
		drawTiles(layer->sprite, floorf(t), layer->width, right);
	}
	else
	{
		// The ground goes first so that the layer's tiles come out on top of it.
		drawGroundFill();
		s.m_scale = math::float2(z * layer->scale, z * layer->scale);
		if (layer->offset != 0.f)
			layer->offset = float(fmod(double(layer->offset), double(period / layer->parallax)));
		const double m = fmod((double(m_topLeftX) + double(layer->offset)) * double(layer->parallax), double(period));
		const float t = float(-(double(period) + m) / double(layer->scale));
		const int k = lua::luaNumberToInt(t);
		s.m_translation = math::float2(t - float(k), -m_topLeftY / layer->scale);
		// k was already made an int, so a start at infinity or NaN would look like an ordinary
		// number to drawTiles and has to be stopped here. Width is truncated to keep tiles on
		// whole steps.
		if (std::isfinite(t))
			drawTiles(layer->sprite, double(k), double(lua::luaNumberToInt(layer->width)), right);
	}
	// The plain view translation is used here, without the parallax that drawBackgroundNative
	// applies to the same sprites.
	drawThemeSprites(*layer, -m_topLeftX);
}

void GameLua::drawForegroundNative()
{
	// Ground first, then the layers in list order, and last the water tint over both.
	const float top = drawGroundFill();
	// The level is read from the objects table on each call, so scripts can raise, lower or remove
	// the water while playing.
	const bool hasWaterLevel = m_objectsTable.isNumber("waterLevel");
	const float water = hasWaterLevel ? m_objectsTable.getNumber("waterLevel") : 0.f;
	bool drewWater = false;

	gr::RenderState2D& s = m_context->getRenderState2D();
	const float w = float(m_context->width());
	const float z = m_worldScale;
	for (int i = 0; i < m_foregroundLayers.size(); ++i)
	{
		const ThemeLayerData& layer = m_foregroundLayers[i];
		if (layer.water && !hasWaterLevel)
			continue;
		s.m_scale = math::float2(z * layer.scale, z * layer.scale);
		const float period = layer.scale * layer.width;
		const float scroll = layer.offset == 0.f && layer.speed == 0.f ? 0.f :
			fmodf(layer.offset + layer.speed * m_levelTime, period / layer.parallax);
		const double m = fmod((double(m_topLeftX) + double(scroll)) * double(layer.parallax), double(period));
		const float right = w / layer.scale / z + layer.pivotX;
		float ty = -m_topLeftY / layer.scale;
		if (layer.water)
		{
			// The vertical scale swings around the layer's own with the level time: scale 1 and
			// wobble 0.1 move between 0.9 and 1.1, times the zoom.
			s.m_scale.y = (layer.scaleWobbleY * sinf(m_levelTime) + layer.scale) * z;
			// Screen y grows downward, so subtracting lifts the water. A level of 5 with
			// simulation scale 20 and layer scale 2 gives 50 layer units.
			ty -= m_physicsSimulationScale * water / layer.scale;
			drewWater = true;
		}
		const float t = float(-(double(period) + m) / double(layer.scale));
		const int k = lua::luaNumberToInt(t);
		s.m_translation = math::float2(t - float(k), ty);
		if (std::isfinite(t))
			drawTiles(layer.sprite, double(k), double(lua::luaNumberToInt(layer.width)), right);
	}

	// Drawn once, however many water layers there were, and after all of them, so it covers what
	// they show below the ground line.
	if (drewWater)
		drawRect(110.f / 255.f, 160.f / 255.f, 172.f / 255.f, 0.99f, 0.f, top, w, float(m_context->height() + 1), false);
}

// Objects -----------------------------------------------------------------------

void GameLua::drawObject( const RenderObjectData& object, float x, float y )
{
	// The sprite must not be null; the passes of drawGame test that first. Angle and pivot are set
	// for every object and left in the state, while scale and translation are the caller's.
	gr::RenderState2D& s = m_context->getRenderState2D();
	RenderStateUtil::setAngle(s, object.drawAngle);
	s.m_pivot = math::float2(float(object.sprite->getPivotX()), float(object.sprite->getPivotY()));
	object.sprite->draw(m_context, x, y, RenderStateUtil::pivotAnchor());
}

void GameLua::drawGame()
{
	typedef lang::Hashtable<lang::String, RenderObjectData*>::Iterator Iterator;
	const float ws = RenderStateUtil::WORLD_SCALE;
	gr::RenderState2D& s = m_context->getRenderState2D();
	// The plain view is kept so that pass 4 can return to it after a backdrop.
	const math::float2 viewTranslation(-m_topLeftX, -m_topLeftY);
	const math::float2 viewScale(m_worldScale, m_worldScale);
	s.m_translation = viewTranslation;
	s.m_scale = viewScale;

	// Pass 1: static objects; those with a texture go to the masked batch.
	for (Iterator it = m_objects.begin(); it; ++it)
	{
		const RenderObjectData* r = it.value();
		if (!r || !r->sprite || massOf(*r) != 0.f || zOf(*r) > 4)
			continue;
		RenderStateUtil::setAngle(s, r->drawAngle);
		s.m_pivot = math::float2(float(r->sprite->getPivotX()), float(r->sprite->getPivotY()));
		// Textured objects are only collected in this loop and need the render() call after it. An
		// untextured bird is left to pass 3.
		if (r->texture)
			m_maskedImage->add(r->drawX * ws, r->drawY * ws, r->texture, r->sprite);
		else if (!r->isBird)
			r->sprite->draw(m_context, r->drawX * ws, r->drawY * ws, RenderStateUtil::pivotAnchor());
	}
	m_maskedImage->render();

	// Pass 2: moving objects that are neither birds nor drawn with them.
	for (Iterator it = m_objects.begin(); it; ++it)
	{
		const RenderObjectData* r = it.value();
		// Mass 0 was handled by pass 1. Birds wait for pass 3 so that they appear over the
		// trajectories.
		if (!r || !r->sprite || r->isBird || massOf(*r) == 0.f || r->birdPass || zOf(*r) > 4)
			continue;
		drawObject(*r, r->drawX * ws, r->drawY * ws);
	}

	// The trajectories: points cycle through the first three trail sprites, puffs use the fourth.
	RenderStateUtil::resetAngle(s);
	const game::Anchor anchor = RenderStateUtil::pivotAnchor();
	for (int i = 0; i < 6; ++i)
	{
		// There are six lists and two sets of sprites: lists 0 to 2 use the first set, 3 to 5 the
		// second.
		const lang::Array<lang::String>& names = m_trailSprites[i / 3];
		const lang::Array<math::float2>& points = m_trajectoryPoints[i];
		// Fewer than three names would make j % 3 index past the end, so the points are skipped
		// then. Point 4 uses name 1.
		if (names.size() >= 3)
			for (int j = 0; j < points.size(); ++j)
				m_resources->drawSprite(names[j % 3], points[j].x, points[j].y, anchor);
		const lang::Array<math::float2>& puffs = m_trajectoryPuffs[i];
		if (names.size() >= 4)
			for (int j = 0; j < puffs.size(); ++j)
				m_resources->drawSprite(names[3], puffs[j].x, puffs[j].y, anchor);
	}

	// Pass 3: birds and the objects of the birds' pass.
	for (Iterator it = m_objects.begin(); it; ++it)
	{
		const RenderObjectData* r = it.value();
		if (!r || !r->sprite || !(r->isBird || r->birdPass) || zOf(*r) > 4)
			continue;
		if (!r->customScale)
		{
			drawObject(*r, r->drawX * ws, r->drawY * ws);
			continue;
		}
		// At scale 0 it is invisible, and its position is divided by the scale.
		if (r->scaleX == 0.f || r->scaleY == 0.f)
			continue;
		// Scale and translation are saved because the objects after this one in the pass expect
		// the plain view.
		const math::float2 translation = s.m_translation;
		const math::float2 scale = s.m_scale;
		s.m_scale = math::float2(r->scaleX * m_worldScale, r->scaleY * m_worldScale);
		s.m_translation = math::float2(0.f, 0.f);
		// The translation is folded into the position so that one division by the object's scale
		// covers both. With translation -100, position 300 and scale 2 the sprite is drawn at 100,
		// which doubles back to 200, the place it would have unscaled.
		drawObject(*r, (translation.x + r->drawX * ws) / r->scaleX, (translation.y + r->drawY * ws) / r->scaleY);
		s.m_translation = translation;
		s.m_scale = scale;
	}

	// Pass 4: objects in front of everything; backdrops at twice their size.
	for (Iterator it = m_objects.begin(); it; ++it)
	{
		const RenderObjectData* r = it.value();
		// The complement of the test in the other passes, so an object belongs either to them or
		// to this pass.
		if (!r || !r->sprite || zOf(*r) < 5)
			continue;
		if (r->isBackdrop)
		{
			// Half the translation at double the scale moves a backdrop across the screen at the
			// same rate as the rest of the view.
			s.m_translation = math::float2(-0.5f * m_topLeftX, -0.5f * m_topLeftY);
			s.m_scale = math::float2(2.f * m_worldScale, 2.f * m_worldScale);
			drawObject(*r, r->drawX * 10.f, r->drawY * 10.f);
			s.m_translation = viewTranslation;
			s.m_scale = viewScale;
		}
		else
		{
			s.m_translation = viewTranslation;
			s.m_scale = viewScale;
			drawObject(*r, r->drawX * ws, r->drawY * ws);
		}
	}

	// Particles are drawn after the last pass and so lie over all objects.
	m_particles->draw(m_context, false);
}

// Theme sprites ------------------------------------------------------------------

void GameLua::createThemeSprite( const lang::String& name, const lang::String& sprite, float x, float y,
	float speed, float scaleX, float scaleY, float angle, float layer )
{
	ThemeLayerData* target = themeLayer(layer);
	if (!target)
		return;
	ThemeSpriteData t;
	t.sprite = m_resources->getSprite(sprite);
	// The sheet is taken from the sprite. An unknown sprite leaves both null, and the entry stays
	// in the list without being drawn.
	t.sheet = t.sprite ? t.sprite->getSheet() : nullptr;
	t.x = x;
	t.y = y;
	t.speed = speed;
	t.scaleX = scaleX;
	t.scaleY = scaleY;
	t.angle = angle;
	t.name = name;
	// Names are not checked for duplicates. A second sprite of the same name is added behind the
	// first and drawn after it, but removing or modifying by name reaches only the first.
	target->sprites.add(t);
}

void GameLua::removeThemeSprite( const lang::String& name, float layer )
{
	ThemeLayerData* target = themeLayer(layer);
	if (!target)
		return;
	for (int i = 0; i < target->sprites.size(); ++i)
	{
		if (target->sprites[i].name == name)
		{
			// Removal changes the list being walked, so the loop ends here instead of going on.
			target->sprites.remove(i);
			return;
		}
	}
}

void GameLua::modifyThemeSprite( const lang::String& name, float x, float y, float scaleX, float scaleY, float angle,
	float layer )
{
	ThemeLayerData* target = themeLayer(layer);
	if (!target)
		return;
	for (int i = 0; i < target->sprites.size(); ++i)
	{
		// A reference, so the edit lands in the layer itself. Sprite, sheet and speed keep their
		// values.
		ThemeSpriteData& t = target->sprites[i];
		if (t.name == name)
		{
			t.x = x;
			t.y = y;
			t.scaleX = scaleX;
			t.scaleY = scaleY;
			t.angle = angle;
			return;
		}
	}
}

// Takes background layers only. On a sprite layer just the alpha has an effect, as the fade used
// by drawBackgroundNative.
void GameLua::setThemeRectColour( int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a )
{
	if (index < 0 || index >= m_backgroundLayers.size())
		return;
	unsigned char* colour = m_backgroundLayers[index].colour;
	colour[0] = r;
	colour[1] = g;
	colour[2] = b;
	colour[3] = a;
}

// Colours, view and objects ---------------------------------------------------------

void GameLua::setBGColor( float r, float g, float b )
{
	// Holds until drawBackgroundNative, or drawLayer for a background layer, sets the theme's sky
	// colour again.
	m_bgColor = RenderStateUtil::argb(0.f, r, g, b);
}

void GameLua::setTopLeft( float x, float y )
{
	// Both coordinates are checked before either is stored, so a check that throws leaves the old
	// view complete. A NaN or infinity here would spread into every translation.
	Box2DCompat::checkFinite("setTopLeft", "x", x);
	Box2DCompat::checkFinite("setTopLeft", "y", y);
	m_topLeftX = x;
	m_topLeftY = y;
}

void GameLua::setSprite( const lang::String& object, const lang::String& sprite )
{
	// An unknown object name is ignored without an error, as in the two setters below.
	if (RenderObjectData* r = findObject(object))
		r->assignSprite(m_resources->getSprite(sprite));
}

void GameLua::setTexture( const lang::String& object, const lang::String& sheet )
{
	RenderObjectData* r = findObject(object);
	// The sheet is looked up only for an existing object. If either is missing, the object keeps
	// its old texture.
	game::SpriteSheet* s = r ? m_resources->getSpriteSheet(sheet) : nullptr;
	if (!s)
		return;
	// Image and sheet are set together so that they always belong to each other. A texture sends a
	// static object to the masked batch in drawGame.
	r->texture = s->getImage();
	r->textureSheet = s;
}

void GameLua::setRollingSound( const lang::String& object, const lang::String& sound )
{
	if (RenderObjectData* r = findObject(object))
		r->rollingSound = sound;
}

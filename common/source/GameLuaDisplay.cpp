// GameLua: the on-screen display. Localised text blocks, word wrapping,
// framed boxes, filled, textured and outlined rectangles and lines, direct
// control of the 2D state, the sling scope and the trajectories, all in
// screen pixels through the context's current 2D state.
#include "GameLua.h"

#include "RenderStateUtil.h"

#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <img/ImageReader.h>
#include <io/IOException.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lang/UTFConverter.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/ReturnValue.h>
#include <math/float4.h>

#include <cmath>
#include <vector>

namespace
{

// Turns the Lua tables and numbers that scripts pass in into draw calls on the resources and the
// context. The drawing natives share one mutable RenderState2D, so what setRenderState, setAlpha
// or drawUIText leaves there also shapes later draws until something overwrites it. Text is
// measured and drawn with the font last chosen through the resources, and clipText leaves its
// wrapped lines in m_clippedText instead of returning them. Trajectory points go into one of two
// banks of three lists, which startNewTrajectory swaps. At the end, encoded image data is turned
// into a sheet holding a single sprite.
const unsigned short BREAK_NEWLINE = 0x0A;
const unsigned short BREAK_SPACE = 0x20;
const unsigned short BREAK_HYPHEN = 0x2D;
const unsigned short BREAK_ZERO_WIDTH_SPACE = 0x200B;
/** Where a word too wide for a line breaks first, and what it keeps with the character before. */
const unsigned short SLASH = 0x2F;
const unsigned short COLON = 0x3A;

// The hyphen differs from the other three: clipText leaves it at the end of its line, while the
// break that ends a line is otherwise normally dropped.
bool isBreak( unsigned short c )
{
	return c == BREAK_NEWLINE || c == BREAK_SPACE || c == BREAK_HYPHEN || c == BREAK_ZERO_WIDTH_SPACE;
}

bool isHighSurrogate( unsigned short c )
{
	return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate( unsigned short c )
{
	return c >= 0xDC00 && c <= 0xDFFF;
}

/** The text's UTF-16 code units. */
std::vector<unsigned short> utf16( const lang::String& text )
{
	// The buffer is sized generously first and then cut to the count that getUTF16 reports, so
	// size() is the number of code units.
	std::vector<unsigned short> units( size_t(text.length()) + 1 );
	const int n = text.getUTF16( reinterpret_cast<short*>(units.data()), int(units.size()) );
	units.resize( size_t(n) );
	return units;
}

/** Code units [begin, end) as a String. */
lang::String substring( const std::vector<unsigned short>& units, int begin, int end )
{
	// An empty range is normal: a blank line in the source text reaches this with begin equal to
	// end.
	if (end <= begin)
		return lang::String();
	// The length is given in bytes, two for each code unit: the range [3, 8) passes 10.
	return lang::String( units.data() + begin, 2 * (end - begin), lang::UTFConverter(lang::UTFConverter::ENCODING_UTF16) );
}

/** The anchor from a table's hanchor and vanchor keywords, over TOP, LEFT. */
game::Anchor anchorOf( const lua::LuaTable& table )
{
	game::Anchor anchor( game::Anchor::TOP, game::Anchor::LEFT );
	anchor.fromString( table.getString("hanchor").c_str() );
	anchor.fromString( table.getString("vanchor").c_str() );
	return anchor;
}

/** The component of a colour table, 1.0 when it is not a number. */
float componentOf( const lua::LuaTable& table, const char* key )
{
	// A missing channel counts as full, so a table with nothing but red = 0 gives an opaque cyan.
	return table.isNumber(key) ? table.getNumber(key) : 1.f;
}

int toInt( float v )
{
	return lua::luaNumberToInt( v );
}

} // namespace

// The natives bound with registerLuaMethod read the Lua stack themselves, since they accept
// optional trailing arguments; those bound with registerMethod have a fixed typed signature.
void GameLua::registerDisplayNatives()
{
	registerMethod("drawRect", this, &GameLua::drawRect);
	registerMethod("drawTexturedRect", this, &GameLua::drawTexturedRect);
	registerLuaMethod("setRenderState", this, &GameLua::setRenderState);
	registerMethod("setAlpha", this, &GameLua::setAlpha);
	registerMethod("drawLine2D", this, &GameLua::drawLine2D);
	registerMethod("drawRectLines", this, &GameLua::drawRectLines);
	registerMethod("drawSlingScopeNative", this, &GameLua::drawSlingScope);
	registerMethod("clipText", this, &GameLua::clipText);
	registerMethod("startNewTrajectory", this, &GameLua::startNewTrajectory);
	registerMethod("addToTrajectory", this, &GameLua::addToTrajectory);
	registerMethod("addPuffToTrajectory", this, &GameLua::addPuffToTrajectory);
	registerMethod("setLevelLimits", this, &GameLua::setLevelLimits);
	registerLuaMethod("drawBoxNative", this, &GameLua::drawBox);
	registerLuaMethod("drawUITextNative", this, &GameLua::drawUIText);
}

// Text ------------------------------------------------------------------------

int GameLua::drawUIText( lua::LuaState* state )
{
	const int args = state->top();
	const lua::LuaTable text = state->toTable(1);
	const float offsetX = state->toNumber(2);
	const float offsetY = state->toNumber(3);
	float baseScaleX = 1.f;
	float baseScaleY = 1.f;
	float angle = 0.f;
	float blockScale = 1.f;
	// The base scale is read only as a pair: with four arguments the fourth is ignored and both
	// factors stay 1.
	if (args >= 5)
	{
		baseScaleX = state->toNumber(4);
		baseScaleY = state->toNumber(5);
	}
	if (args >= 6)
		angle = state->toNumber(6);
	if (args >= 7)
		blockScale = state->toNumber(7);

	// Visibility has to be stated: a table without a boolean "visible" draws nothing, just like
	// one set to false.
	if (!(text.isBoolean("visible") && text.getBoolean("visible")))
		return 0;
	// Three factors multiply: a base of 2, a table scale of 0.5 and a block scale of 1.5 give 1.5.
	const float sx = baseScaleX * text.getNumber("scaleX") * blockScale;
	const float sy = baseScaleY * text.getNumber("scaleY") * blockScale;
	// The font is chosen before the two modes part, because isStringOnScreen measures with it as
	// well. It stays selected afterwards.
	m_resources->useFont(text.isString("font") ? text.getString("font") : lang::String("FONT_BASIC"));
	const float tx = text.getNumber("x");
	const float ty = text.getNumber("y");

	if (text.isBoolean("clipped") && text.getBoolean("clipped"))
	{
		// Line mode: each line on screen draws itself, given the block's position.
		const lua::LuaTable lines = text.getTable("lines");
		lua_State* L = state->getState();
		// The lines are counted from 1 as in Lua, and the first nil ends the list, so entries
		// after a gap are not drawn.
		for (int i = 1; !lines.isNil(i); ++i)
		{
			const lua::LuaTable line = lines.getTable(i);
			const game::Anchor anchor = anchorOf(line);
			const lang::String s = m_resources->getString(line.getString("group"), line.getString("text"));
			// The line's own offset goes into this visibility test only; the draw call below gets
			// the position without it.
			const float x = (tx + line.getNumber("x")) * blockScale + offsetX;
			const float y = (ty + line.getNumber("y")) * blockScale + offsetY;
			if (!isStringOnScreen(s, x, y, sx, sy, anchor))
				continue;
			// Puts the Lua stack back at the end of each pass, also when the call throws, so a
			// long list of lines cannot pile up values.
			lua::LuaStackRestore restore(L);
			lua::LuaState::pushTable(L, &line);
			lua_getfield(L, -1, "draw");
			// Swaps the function below the line table, which thereby becomes the first argument
			// (self). With the five numbers that follow, this makes the six arguments of the call.
			lua_insert(L, -2);
			lua_pushnumber(L, tx * blockScale + offsetX);
			lua_pushnumber(L, ty * blockScale + offsetY);
			lua_pushnumber(L, sx);
			lua_pushnumber(L, sy);
			lua_pushnumber(L, angle);
			state->call(6, 0);
		}
		return 0;
	}

	// Single mode. Text without a scale is invisible, and the position is divided by the scale.
	if (sx == 0.f || sy == 0.f)
		return 0;
	// The state's scale multiplies the position again when drawing: screen position 200 at scale 2
	// is passed as 100.
	float px = (offsetX + tx * blockScale) / sx;
	float py = (offsetY + ty * blockScale) / sy;
	if (text.isBoolean("floorCoordinates") && text.getBoolean("floorCoordinates"))
	{
		// Rounding comes after the division, so it snaps to units of the scaled text: at scale 2
		// the position moves in steps of two pixels.
		px = floorf(px);
		py = floorf(py);
	}
	math::float2 pivot(0.f, 0.f);
	// One pivot coordinate alone is not enough; without both, the text turns about (0, 0).
	if (text.isNumber("rotationPivotX") && text.isNumber("rotationPivotY"))
		pivot = math::float2(text.getNumber("rotationPivotX"), text.getNumber("rotationPivotY"));
	const game::Anchor anchor = anchorOf(text);
	const lang::String group = text.getString("group");
	const lang::String id = text.getString("text");

	gr::RenderState2D& s = m_context->getRenderState2D();
	// Text with no alpha, or an alpha of 1 or more, leaves the state's alpha alone and is drawn
	// with whatever is set there.
	const bool faded = text.isNumber("alpha") && text.getNumber("alpha") < 1.f;
	if (faded)
		s.m_alpha = text.getNumber("alpha");
	s.m_scale = math::float2(sx, sy);
	RenderStateUtil::setAngle(s, angle);
	s.m_pivot = pivot;
	try
	{
		m_resources->drawString(group, id, px, py, anchor);
	}
	catch (...)
	{
		// The alpha goes back to 1 on failure too, or later draws would stay faded. Scale, angle
		// and pivot remain as set above.
		if (faded)
			s.m_alpha = 1.f;
		throw;
	}
	if (faded)
		s.m_alpha = 1.f;
	return 0;
}

// Compares the text's extent with the screen, using the current font. With ascent 20, descent 5,
// scaleY 2 and y 100, the text spans 100 to 150 for a top anchor, 60 to 110 for VCENTER and 50 to
// 100 for BOTTOM. Rotation is not considered.
bool GameLua::isStringOnScreen( const lang::String& text, float x, float y, float scaleX, float scaleY,
	game::Anchor anchor ) const
{
	const float ascent = float(m_resources->getFontMaxAscending()) * scaleY;
	const float descent = float(m_resources->getFontMaxDescending()) * scaleY;
	float top = y;
	float bottom = y + ascent + descent;
	if (anchor.m_vertical == game::Anchor::VCENTER)
	{
		top = y - ascent;
		bottom = y + descent;
	}
	else if (anchor.m_vertical == game::Anchor::BOTTOM)
	{
		top = y - (ascent + descent);
		bottom = y;
	}
	// The huge count asks for the width of the whole string.
	const float width = float(m_resources->getStringWidth(text, 0, 0x7FFFFFFF)) * scaleX;
	return top < float(m_context->height()) && bottom >= 0.f && x < float(m_context->width()) && x + width >= 0.f;
}

// Wraps greedily: each pass of the outer loop takes as many words as fit from start on and stores
// them as one line. The caller must have selected the font already, since all measuring uses the
// current one. Empty text gives an empty table and a widest line of 0.
void GameLua::clipText( const lang::String& group, const lang::String& id, float width )
{
	const lang::String text = m_resources->getString(group, id);
	const std::vector<unsigned short> u = utf16(text);
	const int n = int(u.size());
	lua::LuaTable lines(m_state);
	int widest = 0;
	int lineNumber = 1;
	int start = 0;

	// Each pass must leave next beyond start, or the loop would not end; the branches below all
	// see to that, even for a width of 0.
	while (start < n)
	{
		// p is where the next word is looked for, end is where the line stops so far, next is
		// where the following line starts, and count is the number of words accepted.
		int p = start;
		int end = start;
		int next = n;
		int count = 0;
		for (;;)
		{
			int q = p;
			while (q < n && !isBreak(u[q]))
				++q;
			// A hyphen belongs to the word before it, so it is measured with it: "well-known" is
			// first tried as "well-".
			const int b = q < n && u[q] == BREAK_HYPHEN ? q + 1 : q;
			// The whole line is measured from its start, inner spaces included, and must be
			// strictly narrower than width; an exact match does not fit.
			if (float(m_resources->getStringWidth(text, start, b - start)) < width)
			{
				++count;
				end = b;
				if (b < n && u[b] == BREAK_NEWLINE)
				{
					// The newline itself is consumed. One standing at start gives an empty line,
					// so blank lines survive.
					next = b + 1;
					break;
				}
				// Skipping the spaces here keeps them from opening the next line, and spaces that
				// end the text produce no extra line.
				p = b;
				while (p < n && (u[p] == BREAK_SPACE || u[p] == BREAK_ZERO_WIDTH_SPACE))
					++p;
				if (p >= n)
				{
					next = n;
					break;
				}
			}
			else if (count > 0)
			{
				// The word at p did not fit, so it opens the next line. At 10 units a character
				// and width 80, "one two three" stops after "one two" (70) and goes on at "three".
				// If a newline stands at p, this break takes its place, so that no extra blank
				// line appears.
				next = p < n && u[p] == BREAK_NEWLINE ? p + 1 : p;
				break;
			}
			else
			{
				// The first word alone is too wide: a path breaks after the last of
				// its slashes that fits (not one that starts it), any other word
				// where it stops fitting, but not right before a colon, which stays
				// with what stands before it. At least one character goes on the
				// line (a surrogate pair whole).
				int length = 0;
				// Stops at the first length that no longer fits, so the line gets one unit less:
				// at 10 per unit and width 45 it stops at 5, and end becomes start + 4.
				while (start + length < n && float(m_resources->getStringWidth(text, start, length)) < width)
					++length;
				end = start + length - 1;
				int slash = end;
				// slash is the position just after a slash. If seven units of "ab/cd/efg" fit, it
				// moves back from 7 to 6 and the line is "ab/cd/".
				while (slash > start + 1 && u[slash - 1] != SLASH)
					--slash;
				if (slash > start + 1)
					end = slash;
				// If four units of "abcd:e" fit, the line becomes "abc" and the next one starts
				// with "d:e".
				if (end > start + 1 && end < n && u[end] == COLON)
					--end;
				// Cutting between the two halves of a surrogate pair would leave an invalid
				// character on both lines, so the whole pair moves down.
				if (end > start && end < n && isLowSurrogate(u[end]) && isHighSurrogate(u[end - 1]))
					--end;
				// Nothing fits, or only half a pair did. One character is taken even though it is
				// too wide, which keeps the outer loop moving.
				if (end <= start)
				{
					end = start + 1;
					if (end < n && isHighSurrogate(u[start]) && isLowSurrogate(u[end]))
						++end;
				}
				next = end;
				break;
			}
		}

		lines.setString(lineNumber, substring(u, start, end));
		const int w = m_resources->getStringWidth(text, start, end - start);
		widest = w > widest ? w : widest;
		++lineNumber;
		start = next;
	}

	// Each call replaces the result of the one before, so a script has to use the lines before it
	// wraps another text.
	m_clippedText.setTable("lines", lines);
	m_clippedText.setNumber("widestLine", float(widest));
}

// Boxes, rectangles and lines --------------------------------------------------

int GameLua::drawBox( lua::LuaState* state )
{
	const int args = state->top();
	const lua::LuaTable style = state->toTable(1);
	const float x = state->toNumber(2);
	const float y = state->toNumber(3);
	const float w = state->toNumber(4);
	const float h = state->toNumber(5);
	const lang::String hanchor = state->toString(6);
	const lang::String vanchor = state->toString(7);
	// An explicit nil in the eighth place counts as no colour.
	const bool coloured = args >= 8 && !state->isNil(8);
	const lua::LuaTable colour = coloured ? state->toTable(8) : lua::LuaTable();

	gr::RenderState2D& s = m_context->getRenderState2D();
	// The box is given in plain screen pixels, so any translation, scale or angle left by earlier
	// draws is cleared. These values are not put back afterwards.
	s.m_translation = math::float2(0.f, 0.f);
	s.m_scale = math::float2(1.f, 1.f);
	RenderStateUtil::resetAngle(s);

	// Any other keyword means left or top. With x 300, w 200 and HCENTER, the box starts at 200.
	const float hOffset = hanchor == "HCENTER" ? -0.5f * w : hanchor == "RIGHT" ? -w : 0.f;
	const float vOffset = vanchor == "VCENTER" ? -0.5f * h : vanchor == "BOTTOM" ? -h : 0.f;
	const float bx = x + hOffset;
	const float by = y + vOffset;

	// A frame piece that the style lacks counts as size 0. The frame lies outside the w by h area,
	// so these sizes widen the box outwards.
	const float topH = style.isString("topMiddle") ? float(m_resources->getSpriteHeight(style.getString("topMiddle"))) : 0.f;
	const float bottomH = style.isString("bottomMiddle") ? float(m_resources->getSpriteHeight(style.getString("bottomMiddle"))) : 0.f;
	const float leftW = style.isString("left") ? float(m_resources->getSpriteWidth(style.getString("left"))) : 0.f;
	const float rightW = style.isString("right") ? float(m_resources->getSpriteWidth(style.getString("right"))) : 0.f;

	// Only the vertical extent, frame included, decides whether the box is skipped: by -50, h 30
	// and a bottom piece of 10 end at -10, above the screen.
	if (float(m_context->height()) < floorf(by - topH) || floorf(by + h + bottomH) < 0.f)
		return 0;

	const game::Anchor topLeft(game::Anchor::TOP, game::Anchor::LEFT);
	// Edge pieces are stretched along their side only: the top and bottom over w, the left and
	// right over h, each keeping its own thickness.
	if (style.isString("topMiddle"))
		m_resources->drawSprite(style.getString("topMiddle"), floorf(bx), floorf(by - topH), floorf(w), floorf(topH), topLeft);
	if (style.isString("bottomMiddle"))
		m_resources->drawSprite(style.getString("bottomMiddle"), floorf(bx), floorf(by + h), floorf(w), floorf(bottomH), topLeft);
	if (style.isString("left"))
		m_resources->drawSprite(style.getString("left"), floorf(bx - leftW), floorf(by), floorf(leftW), floorf(h), topLeft);
	if (style.isString("right"))
		m_resources->drawSprite(style.getString("right"), floorf(bx + w), floorf(by), floorf(rightW), floorf(h), topLeft);
	// Corners keep their natural size and are anchored by the corner that touches the box, so this
	// one grows up and to the left.
	if (style.isString("topLeft"))
		m_resources->drawSprite(style.getString("topLeft"), floorf(bx), floorf(by),
			game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT));
	if (style.isString("topRight"))
		m_resources->drawSprite(style.getString("topRight"), floorf(bx + w), floorf(by),
			game::Anchor(game::Anchor::BOTTOM, game::Anchor::LEFT));
	if (style.isString("bottomLeft"))
		m_resources->drawSprite(style.getString("bottomLeft"), floorf(bx), floorf(by + h),
			game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT));
	if (style.isString("bottomRight"))
		m_resources->drawSprite(style.getString("bottomRight"), floorf(bx + w), floorf(by + h),
			game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
	// A colour takes precedence over the style's center sprite. Passing false for keepState makes
	// drawRect replace the whole 2D state, alpha and pivot included, by a default one.
	if (coloured)
		drawRect(componentOf(colour, "red"), componentOf(colour, "green"), componentOf(colour, "blue"),
			componentOf(colour, "alpha"), floorf(bx), floorf(by), floorf(bx + w - 1.f), floorf(by + h - 1.f), false);
	else if (style.isString("center"))
		m_resources->drawSprite(style.getString("center"), floorf(bx), floorf(by), floorf(w), floorf(h), topLeft);
	return 0;
}

void GameLua::drawRect( float r, float g, float b, float a, float x0, float y0, float x1, float y1, bool keepState )
{
	if (!keepState)
		m_context->getRenderState2D() = gr::RenderState2D();
	// Components run from 0 to 1 here and are scaled to 255. The size is converted from the
	// difference of the corners, so 0.5 to 10.5 gives 10.
	m_context->fillRect2D(RenderStateUtil::argb(a * 255.f, r * 255.f, g * 255.f, b * 255.f),
		toInt(x0), toInt(y0), toInt(x1 - x0), toInt(y1 - y0));
}

void GameLua::drawTexturedRect( const lang::String& sprite, float x0, float y0, float x1, float y1, bool )
{
	m_context->getRenderState2D() = gr::RenderState2D();
	const game::Sprite* found = m_resources->getSprite(sprite);
	// A sprite that is unknown or has no sheet or image draws nothing, though the 2D state has
	// been reset by then.
	gr::Image* image = found && found->getSheet() ? found->getSheet()->getImage() : nullptr;
	if (!image)
		return;
	const gr::Texture* texture = image->getTexture();
	// Holds the texture's size, then the offset of the pattern: with m_topLeftX at 0, a sprite 64
	// pixels into its sheet gives -64.
	const math::float4 parameters(float(texture ? texture->width() : image->width()),
		float(texture ? texture->height() : image->height()),
		m_topLeftX - float(found->getPositionInSheetX()), m_topLeftY - float(found->getPositionInSheetY()));
	m_context->texturizeRect2D(image, parameters, toInt(x0), toInt(y0), toInt(x1 - x0), toInt(y1 - y0));
}

void GameLua::drawLine2D( float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a )
{
	// Unlike drawRect, this passes the components on unscaled, and argb takes the alpha first.
	m_context->drawLine2D(RenderStateUtil::argb(a, r, g, b), toInt(x0), toInt(y0), toInt(x1), toInt(y1), toInt(width));
}

void GameLua::drawRectLines( float x0, float y0, float x1, float y1, float width, float r, float g, float b, float a )
{
	drawLine2D(x0, y0, x1, y0, width, r, g, b, a);
	drawLine2D(x0, y0, x0, y1, width, r, g, b, a);
	drawLine2D(x0, y1, x1, y1, width, r, g, b, a);
	drawLine2D(x1, y0, x1, y1, width, r, g, b, a);
}

// The 2D state -------------------------------------------------------------------

int GameLua::setRenderState( lua::LuaState* state )
{
	const int args = state->top();
	float v[8] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
	// Rounds the count down to whole groups, so half a pair is never applied: three arguments set
	// just the translation, six stop after the angle.
	const int used = args >= 8 ? 8 : args >= 7 ? 7 : args >= 5 ? 5 : args >= 4 ? 4 : args >= 2 ? 2 : 0;
	for (int i = 0; i < used; ++i)
		v[i] = state->toNumber(i + 1);

	gr::RenderState2D& s = m_context->getRenderState2D();
	// Groups that were not passed keep their current values in the state.
	if (used >= 2)
		s.m_translation = math::float2(v[0], v[1]);
	if (used >= 4)
		s.m_scale = math::float2(v[2], v[3]);
	if (used >= 5)
		RenderStateUtil::setAngle(s, v[4]);
	if (used >= 7)
		s.m_pivot = math::float2(v[5], v[6]);
	if (used >= 8)
		s.m_alpha = v[7];
	return 0;
}

void GameLua::setAlpha( float alpha )
{
	// Lasts until something sets it again, including drawRect without keepState, which resets the
	// whole state.
	m_context->getRenderState2D().m_alpha = alpha;
}

// Sling scope and trajectories ------------------------------------------------------

void GameLua::drawSlingScope( float vx, float vy, float force )
{
	const float gravityY = m_world->GetGravity().y;
	// Box2D lets a body move at most b2_maxTranslation in one step, so at 30 steps a second this
	// is the fastest the bird can fly. Both components shrink by the same factor, which keeps the
	// direction.
	const float maxSpeed = b2_maxTranslation * 30.f;
	const lua::LuaTable band = getTable("rubberBandPos");
	const float bandX = band.getNumber("x");
	const float bandY = band.getNumber("y");

	const float speed = sqrtf(vx * vx + vy * vy);
	if (speed > maxSpeed)
	{
		vx = vx * maxSpeed / speed;
		vy = vy * maxSpeed / speed;
	}

	const float animation = getNumber("g_sling_scope_animation");
	const float physicsToWorld = getNumber("physicsToWorld");

	gr::RenderState2D& s = m_context->getRenderState2D();
	// The loop rewrites both for each dot, so the originals are kept for its arithmetic and put
	// back at the end.
	const math::float2 scale = s.m_scale;
	const math::float2 translation = s.m_translation;

	// The pull of the band on the bird; a bird without mass gets none.
	float k = 0.f;
	if (fabsf(force) > 0.01f)
	{
		const RenderObjectData* bird = findObject(getString("currentBirdName"));
		const float mass = bird && bird->body ? bird->body->GetMass() : 0.f;
		// Acceleration per step squared, as 900 is 30 times 30: a force of 900 on a mass of 2
		// gives 0.5.
		if (mass > 0.f)
			k = force / 900.f / mass;
	}

	const double stepX = vx / 30.0;
	const double stepY = vy / 30.0;
	const double stepGravity = gravityY / 900.0;
	const game::Anchor anchor = RenderStateUtil::pivotAnchor();
	// The animation value shifts all dots along the path by a part of their 0.2 second spacing:
	// 0.5 starts them at 0.1, and 1 is back at 0, so the motion loops without a jump.
	for (double t = fmod(animation * 0.2, 0.2); t < 3.0; t += 0.2)
	{
		const double steps = t * 30.0;
		const double n = floor(steps);
		// The dots shrink towards the end of the path. As t stays below 3, f stays above 0 and the
		// divisions by it are valid.
		const double f = 1.0 - t / 3.0;
		// Sums the steps the way the physics does, adding acceleration to the velocity before
		// moving: after three steps that is 1 + 2 + 3 = 6, not the 4.5 of the continuous formula.
		const double t0 = (n * n + n) / 2.0;
		const double t1 = ((n + 1.0) * (n + 1.0) + (n + 1.0)) / 2.0;
		const double x0 = bandX + stepX * n;
		const double x1 = bandX + stepX * (n + 1.0);
		const double y0 = bandY + stepY * n + t0 * stepGravity + t0 * k;
		const double y1 = bandY + stepY * (n + 1.0) + t1 * stepGravity + t1 * k;
		// Blends between the whole steps around t. Dividing by f cancels the smaller scale set
		// below, so just the dot's size changes, not its place.
		const double x = (x0 + (x1 - x0) * (steps - n)) * physicsToWorld / f;
		const double y = (y0 + (y1 - y0) * (steps - n)) * physicsToWorld / f;
		s.m_translation = math::float2(float(translation.x / f), float(translation.y / f));
		s.m_scale = math::float2(float(scale.x * f), float(scale.y * f));
		m_resources->drawSprite("PARTICLE_SLINGDOT", float(x), float(y), anchor);
	}

	s.m_scale = scale;
	s.m_translation = translation;
}

void GameLua::startNewTrajectory()
{
	// Switches between offsets 0 and 3. Only the bank switched to is emptied, so the previous
	// trajectory stays in the other.
	m_trajectoryOffset = m_trajectoryOffset > 0 ? 0 : m_trajectoryOffset + 3;
	for (int i = m_trajectoryOffset; i < m_trajectoryOffset + 3; ++i)
	{
		m_trajectoryPoints[i].clear();
		m_trajectoryPuffs[i].clear();
	}
	// Offsets 0 and 3 map to name lists 0 and 1. The list is cleared first, or the names would
	// pile up with each reuse of the bank.
	lang::Array<lang::String>& names = m_trailSprites[m_trajectoryOffset / 3];
	names.clear();
	names.add("TRAIL_WHITE_1");
	names.add("TRAIL_WHITE_2");
	names.add("TRAIL_WHITE_3");
	names.add("BIRD_SPECIAL");
}

void GameLua::addTrajectoryPoint( lang::Array<math::float2>* lists, float list, float x, float y )
{
	// Scripts number the lists from 1; with the bank at offset 3, list 2 is index 4. The negated
	// test also turns away NaN, which would pass a plain check for values out of range.
	if (!(list >= 1.f && list < 4.f))
		return;
	lists[m_trajectoryOffset + toInt(list) - 1].add(math::float2(x, y));
}

void GameLua::addToTrajectory( float list, float x, float y )
{
	addTrajectoryPoint(m_trajectoryPoints, list, x, y);
}

void GameLua::addPuffToTrajectory( float list, float x, float y )
{
	addTrajectoryPoint(m_trajectoryPuffs, list, x, y);
}

// Takes four values but keeps the first and third, the horizontal limits.
void GameLua::setLevelLimits( float a, float, float c, float )
{
	m_levelLimitLeft = toInt(a);
	m_levelLimitRight = toInt(c);
}

// Sprite images -------------------------------------------------------------------

bool GameLua::hasSpriteImage( const lang::String& sprite, const lang::String& sheet ) const
{
	const game::SpriteSheet* found = m_resources->getSpriteSheet(sheet);
	return found && found->getSprite(sprite);
}

// Failures are not passed on to the caller: any exception is logged and becomes false.
bool GameLua::createSpriteImage( const void* data, int size, io::FileFormat format, const lang::String& sprite,
	const lang::String& sheet, float pivotX, float pivotY )
{
	try
	{
		// Thrown inside the try, so missing data takes the same logged path as a failed decode.
		if (!data || size <= 0)
			lang::throwError(io::IOException(lang::Format("No image data for {0}", sprite)));
		io::ByteArrayInputStream in(data, size);
		// Data of unknown format is read as PNG.
		img::ImageReader reader(&in, format == io::FILEFORMAT_UNKNOWN ? io::FILEFORMAT_PNG : format);
		const int width = reader.surfaceWidth();
		const int height = reader.surfaceHeight();
		const int levels = reader.mipLevels() > 1 ? reader.mipLevels() : 1;
		// The third argument counts the levels beyond the base one, so an image without mipmaps
		// passes 0.
		lang::Ptr<gr::Image> image = m_context->createImage(width, height, levels - 1, reader.format(), nullptr);
		if (gr::Texture* texture = image->getTexture())
			texture->setName(sprite);
		const gr::SurfaceFormat imageFormat = image->format();
		for (int level = 0; level < levels; ++level)
		{
			// The size is asked for anew at each level; width and height above keep the base size
			// for the sprite.
			const int w = reader.surfaceWidth();
			const int h = reader.surfaceHeight();
			// The memory of a single row of w pixels in the image's own format, so rows are packed
			// without padding.
			const int pitch = imageFormat.getMemoryUsage(w, 1);
			lang::Array<unsigned char> pixels;
			pixels.resize(imageFormat.getMemoryUsage(w, h), 0);
			reader.readSurface(pixels.begin(), pitch, w, h, imageFormat, nullptr, gr::SurfaceFormat());
			image->blt(0, 0, pixels.begin(), pitch, level, w, h, imageFormat, nullptr, gr::SurfaceFormat());
		}
		lang::Ptr<game::SpriteSheet> created = new game::SpriteSheet(image);
		// The pivot comes in as a fraction of the size: 0.5 of a 64 pixel width is 32. The sheet
		// is added only after all levels are loaded, so a failed decode registers nothing.
		created->createSprite(sprite, 0, 0, width, height, toInt(float(width) * pivotX), toInt(float(height) * pivotY));
		m_resources->addSpriteSheet(sheet, created);
		return true;
	}
	catch (...)
	{
		lang::Debug::printf("Failed to create image %s for sheet %s!\n", sprite.c_str(), sheet.c_str());
		return false;
	}
}

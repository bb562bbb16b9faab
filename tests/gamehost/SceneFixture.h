#ifndef TESTS_GAMEHOST_SCENEFIXTURE_H
#define TESTS_GAMEHOST_SCENEFIXTURE_H

// The drawing tests' set-up: the script host on the recording fake context,
// sprite sheets built in memory and registered in the host's resource cache,
// a fixed-width bitmap font, object records with bodies of a chosen mass,
// and the logged image draws read back as named sprites.
#include "support/gamehost/GameHostFixture.h"

#include "Particles.h"

#include <content/FontData.h>
#include <content/RgbaCanvas.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <io/FileOutputStream.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace gamehosttest
{

/** One sprite of a sheet made in memory. */
struct SpriteSpec
{
	std::string	name;
	int			width;
	int			height;
	int			pivotX;
	int			pivotY;
};

/** One logged image draw, with the sprite it showed. */
struct Drawn
{
	/** The sprite's name ("?" for a draw of no known sprite). */
	std::string			sprite;
	/** The drawing position after the anchor (the sprite's top-left corner before the state). */
	float				x;
	float				y;
	float				width;
	float				height;
	gr::RenderState2D	state;

	/** Where the top-left corner lands on screen, for an unrotated state. */
	float	screenX() const		{return (x + state.m_translation.x) * state.m_scale.x;}
	float	screenY() const		{return (y + state.m_translation.y) * state.m_scale.y;}
};

class SceneFixture : public GameHostFixture
{
protected:
	/** Images of the sheets made here: sprite name by (image, x in the sheet, y in the sheet). */
	std::map<std::tuple<const void*, int, int>, std::string>	m_spriteAt;

	void SetUp() override
	{
		GameHostFixture::SetUp();
		// Images without a texture draw by source rectangle, which names the sprite.
		m_context->m_imagesHaveTexture = false;
	}

	/**
	 * A sheet of the sprites side by side on one image (no texture unless
	 * the context makes them), registered under key.
	 */
	game::SpriteSheet* addSheet( const std::string& key, const std::vector<SpriteSpec>& sprites )
	{
		int width = 0;
		int height = 1;
		for (const SpriteSpec& s : sprites)
		{
			width += s.width;
			height = s.height > height ? s.height : height;
		}
		lang::Ptr<gr::Image> image = m_context->createImage(width > 0 ? width : 1, height, 0,
			gr::SurfaceFormat::A8R8G8B8, nullptr);
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
		int x = 0;
		for (const SpriteSpec& s : sprites)
		{
			sheet->createSprite(s.name.c_str(), x, 0, s.width, s.height, s.pivotX, s.pivotY);
			m_spriteAt[std::make_tuple(static_cast<const void*>(image.ptr()), x, 0)] = s.name;
			x += s.width;
		}
		resources()->addSpriteSheet(key.c_str(), sheet);
		return sheet;
	}

	/** The fixed-width font "FONT_BASIC": a-z, space, hyphen, slash and colon, each 10 wide, ascent 8, descent 2. */
	void addFont( const char* key = "FONT_BASIC" )
	{
		const std::string folder = m_root + "/fonts";
		std::filesystem::create_directories(folder);
		content::RgbaCanvas(16, 16, 0xFFFFFFFFu).savePng(folder + "/glyphs.png");
		content::FontData font;
		font.image = "glyphs.png";
		for (unsigned c = 'a'; c <= 'z'; ++c)
			font.glyphs.push_back({c, 0, 0, 10, 10, 8});
		for (unsigned c : {' ', '-', '/', ':'})
			font.glyphs.push_back({c, 0, 0, 10, 10, 8});
		{
			io::FileOutputStream out((folder + "/" + key + ".dat").c_str());
			font.writeContainer(out);
		}
		resources()->setPath(m_root.c_str());
		resources()->createBitmapFont((std::string("fonts/") + key + ".dat").c_str(), false);
	}

	/** The logged image draws, in order, with their sprites. */
	std::vector<Drawn> drawn() const
	{
		std::vector<Drawn> out;
		for (const testgr::Call* c : m_context->calls("Image::draw"))
		{
			Drawn d;
			d.x = float(c->args[0]);
			d.y = float(c->args[1]);
			d.state = c->state;
			if (c->text == "rect")
			{
				auto it = m_spriteAt.find(std::make_tuple(c->object, int(c->args[2]), int(c->args[3])));
				d.sprite = it != m_spriteAt.end() ? it->second : "?";
				d.width = float(c->args[6]);
				d.height = float(c->args[7]);
			}
			else
			{
				d.sprite = "?";
				d.width = float(c->args[2]);
				d.height = float(c->args[3]);
			}
			out.push_back(d);
		}
		return out;
	}

	/** The names of the drawn sprites, in order, joined by spaces. */
	std::string drawnNames() const
	{
		std::string out;
		for (const Drawn& d : drawn())
			out += (out.empty() ? "" : " ") + d.sprite;
		return out;
	}

	/**
	 * An object record with a body in the host's world: static (mass 0) or
	 * dynamic with a mass, drawn with sprite at (x, y) physics units.
	 */
	GameLua::RenderObjectData* addObject( const char* name, const char* sprite, float mass, float x = 0.f,
		float y = 0.f, float zOrder = 0.f )
	{
		b2World* world = GameLuaInspector::world(*m_host);
		b2BodyDef def;
		def.type = mass != 0.f ? b2_dynamicBody : b2_staticBody;
		def.position.Set(x, y);
		b2Body* body = world->CreateBody(&def);
		if (mass != 0.f)
		{
			b2PolygonShape box;
			box.SetAsBox(0.5f, 0.5f);
			body->CreateFixture(&box, mass);
		}
		GameLua::RenderObjectData* r = new GameLua::RenderObjectData;
		r->name = name;
		r->body = body;
		r->assignSprite(resources()->getSprite(sprite));
		r->drawX = x;
		r->drawY = y;
		r->zOrder = zOrder;
		GameLuaInspector::addObject(*m_host, name, r);
		return r;
	}

	/** The object names in the host's table order. */
	std::vector<std::string> objectOrder() const
	{
		std::vector<std::string> out;
		for (auto it = GameLuaInspector::objects(*m_host).begin(); it; ++it)
			out.push_back(it.key().c_str());
		return out;
	}

	Particles& particles()		{return *GameLuaInspector::particles(*m_host);}
};

/** Near-equality for positions computed in single precision. */
inline bool near( double a, double b, double tolerance = 1e-3 )
{
	return std::fabs(a - b) <= tolerance * (1.0 + std::fabs(b));
}

} // gamehosttest

#endif

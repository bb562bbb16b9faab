/*
 * Holds one rectangle of a sprite sheet with its pivot and works out its texture coordinates once,
 * at construction. Drawing goes back through the sheet, which applies the anchor; a sprite without
 * a sheet draws nothing.
 */
#include <game/Sprite.h>

#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>

namespace game
{

Sprite::Sprite( SpriteSheet* sheet, int x, int y, int width, int height, int pivotX, int pivotY ) :
	m_sheet(sheet),
	m_x(short(x)),
	m_y(short(y)),
	m_width(short(width)),
	m_height(short(height)),
	m_pivotX(short(pivotX)),
	m_pivotY(short(pivotY))
{
	for (math::float2& c : m_texCoords)
		c = math::float2(0.f, 0.f);

	gr::Image* image = sheet ? sheet->getImage() : nullptr;
	gr::Texture* texture = image ? image->getTexture() : nullptr;
	if (texture)
	{
		const float tw = float( texture->width() );
		const float th = float( texture->height() );
		// Uses the stored short values, so both drawing paths see the same rectangle. With x 32,
		// width 16 and a texture 128 wide, u runs from 0.25 to 0.375.
		const float u0 = tw > 0.f ? float(m_x) / tw : 0.f;
		const float u1 = tw > 0.f ? float(m_x + m_width) / tw : 0.f;
		const float v0 = th > 0.f ? float(m_y) / th : 0.f;
		const float v1 = th > 0.f ? float(m_y + m_height) / th : 0.f;
		m_texCoords[0] = math::float2( u0, v0 );
		m_texCoords[1] = math::float2( u1, v0 );
		m_texCoords[2] = math::float2( u0, v1 );
		m_texCoords[3] = math::float2( u1, v1 );
	}
}

Sprite::~Sprite()
{
}

void Sprite::draw( gr::Context* context, float x, float y, Anchor anchor ) const
{
	if (m_sheet)
		m_sheet->drawSprite( context, this, x, y, float(m_width), float(m_height), anchor );
}

void Sprite::draw( gr::Context* context, float x, float y, float width, float height, Anchor anchor ) const
{
	if (m_sheet)
		m_sheet->drawSprite( context, this, x, y, width, height, anchor );
}

} // game

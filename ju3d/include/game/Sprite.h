#ifndef GAME_SPRITE_H
#define GAME_SPRITE_H

#include <game/Anchor.h>
#include <lang/Object.h>
#include <math/float2.h>

namespace gr {class Context;}

namespace game
{

class SpriteSheet;

/**
 * A named rectangle of a sprite sheet's image with a pivot. The sheet holds
 * the owning reference; the sprite keeps a plain pointer back to it.
 * Coordinates are stored as signed 16-bit numbers (wider values are
 * truncated to 16 bits).
 */
class Sprite : public lang::Object
{
public:
	/**
	 * Stores the six numbers as signed 16-bit values and, when the sheet's
	 * image has a texture, computes the texture coordinates of the corners.
	 */
	Sprite( SpriteSheet* sheet, int x, int y, int width, int height, int pivotX, int pivotY );
	~Sprite() override;

	/** Draws the sprite at its own size (see SpriteSheet::drawSprite). */
	void				draw( gr::Context* context, float x, float y, Anchor anchor ) const;

	/** Draws the sprite stretched to the given size; the anchor uses the sprite's own size and pivot. */
	void				draw( gr::Context* context, float x, float y, float width, float height, Anchor anchor ) const;

	SpriteSheet*		getSheet() const					{return m_sheet;}
	int					getWidth() const					{return m_width;}
	int					getHeight() const					{return m_height;}
	int					getPivotX() const					{return m_pivotX;}
	int					getPivotY() const					{return m_pivotY;}
	int					getPositionInSheetX() const			{return m_x;}
	int					getPositionInSheetY() const			{return m_y;}

	/** Texture coordinates: top-left, top-right, bottom-left, bottom-right (zero without a texture). */
	const math::float2*	getTextureCoordinates() const		{return m_texCoords;}

private:
	SpriteSheet*		m_sheet;
	short				m_x;
	short				m_y;
	short				m_width;
	short				m_height;
	short				m_pivotX;
	short				m_pivotY;
	math::float2		m_texCoords[4];

	Sprite( const Sprite& );
	Sprite& operator=( const Sprite& );
};

} // game

#endif

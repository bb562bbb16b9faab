#ifndef GAME_COMPOSPRITE_H
#define GAME_COMPOSPRITE_H

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {class Context;}

namespace game
{

/**
 * A drawable made of sprites placed at fixed offsets from a common reference
 * point, anchored by the bounding box of all its parts.
 */
class CompoSprite : public lang::Object
{
public:
	/** One part. */
	class Entry
	{
	public:
		/** Name of the part's sprite. */
		lang::String			m_name;
		/** The part's sprite. */
		Sprite*					m_sprite;
		/** Offset of the part's pivot from the reference point. */
		float					m_x;
		float					m_y;
		/**
		 * References that keep the part's sprite and the sprite's sheet alive
		 * as long as the part, so that releasing or reloading a sheet never
		 * leaves a part dangling.
		 */
		lang::Ptr<Sprite>		m_spriteRef;
		lang::Ptr<SpriteSheet>	m_sheetRef;

		Entry() : m_sprite(nullptr), m_x(0.f), m_y(0.f) {}
		Entry( const lang::String& name, Sprite* sprite, float x, float y );
	};

	CompoSprite();
	~CompoSprite() override;

	/** Inserts a part before index (getSpriteCount() appends) and recomputes the bounds. */
	void			addSprite( int index, const lang::String& name, float x, float y, Sprite* sprite );

	/** Removes the part at index, keeping the order of the rest, and recomputes the bounds. */
	void			removeSprite( int index );

	/**
	 * Draws the parts in order. The anchor places the bounding box (VPIVOT and
	 * HPIVOT put the reference point on x, y). Under a rotated 2D state every
	 * part turns about its own pivot and its offset about the reference point.
	 */
	void			draw( gr::Context* context, float x, float y, Anchor anchor ) const;

	Entry&			getSpriteEntry( int index )				{return m_parts[index];}
	const Entry&	getSpriteEntry( int index ) const		{return m_parts[index];}
	int				getSpriteCount() const					{return m_parts.size();}
	/** Size of the bounding box of all parts (0 without parts). */
	int				getWidth() const						{return m_width;}
	int				getHeight() const						{return m_height;}
	/** The reference point from the top-left corner of the bounding box. */
	int				getPivotX() const						{return m_pivotX;}
	int				getPivotY() const						{return m_pivotY;}

private:
	lang::Array<Entry>	m_parts;
	int					m_width;
	int					m_height;
	int					m_pivotX;
	int					m_pivotY;

	void			updateBounds();

	CompoSprite( const CompoSprite& );
	CompoSprite& operator=( const CompoSprite& );
};

} // game

#endif

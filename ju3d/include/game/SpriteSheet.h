#ifndef GAME_SPRITESHEET_H
#define GAME_SPRITESHEET_H

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <gr/Image.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {class Context;}

namespace game
{

class ContainerReader;

/**
 * One image and its named sprites. The sheet's table holds the only owning
 * references to its sprites; other holders keep plain pointers (or, for
 * composite sprite parts, their own references to the sprite and the sheet).
 *
 * Sheet files are resource containers with "SPRT" chunks (version 1) or the
 * older headerless form: one SPRT body from byte 0.
 */
class SpriteSheet : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::Ptr<Sprite> >	SpriteTable;

	/** A sheet over an existing image (may be null), with no sprites. */
	explicit SpriteSheet( gr::Image* image );

	/**
	 * Loads a container or headerless sprite-sheet file. The image named in
	 * the file is looked up in the file's directory and created with the
	 * context; a later SPRT chunk replaces the image (earlier sprites keep
	 * their coordinates).
	 * @exception io::IOException "Malformed JU3D file: {0}", stream and image errors.
	 */
	SpriteSheet( gr::Context* context, const lang::String& fileName );

	~SpriteSheet() override;

	/** A new sprite over this sheet, replacing a sprite of the same name. */
	Sprite*				createSprite( const lang::String& name, int x, int y, int width, int height,
							int pivotX, int pivotY );

	void				removeSprite( const lang::String& name );

	/** The sprite of that name, or null. */
	Sprite*				getSprite( const lang::String& name ) const;

	/**
	 * Draws a sprite of this sheet's image at (x, y) with the drawn size,
	 * moved by the anchor (the sprite's own size and pivot): VPIVOT and
	 * BASELINE subtract the pivot, BOTTOM the height, VCENTER half of it;
	 * HPIVOT, RIGHT and HCENTER likewise horizontally.
	 */
	void				drawSprite( gr::Context* context, const Sprite* sprite, float x, float y,
							float width, float height, Anchor anchor ) const;

	/** Draws the named sprite at its own size; false (nothing drawn) when the sheet has no such sprite. */
	bool				drawSprite( gr::Context* context, const lang::String& name, float x, float y,
							Anchor anchor ) const;

	/** Draws the named sprite stretched; false (nothing drawn) when the sheet has no such sprite. */
	bool				drawSprite( gr::Context* context, const lang::String& name, float x, float y,
							float width, float height, Anchor anchor ) const;

	/** The image, or null when the file had no version-1 SPRT chunk. */
	gr::Image*			getImage() const					{return m_image;}

	/** Width of the image, 0 without one. */
	int					getWidth() const;

	/** Height of the image, 0 without one. */
	int					getHeight() const;

	const SpriteTable&	getSprites() const					{return m_sprites;}

private:
	lang::Ptr<gr::Image>	m_image;
	SpriteTable				m_sprites;

	void				readBody( gr::Context* context, ContainerReader& reader );

	SpriteSheet( const SpriteSheet& );
	SpriteSheet& operator=( const SpriteSheet& );
};

} // game

#endif

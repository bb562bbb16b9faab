#ifndef GAME_COMPOSPRITESET_H
#define GAME_COMPOSPRITESET_H

#include <game/CompoSprite.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game
{

class ContainerReader;
class SpriteProvider;

/**
 * Named composite sprites, read from resource containers with "COMP" chunks
 * (versions 1 and 2; there is no headerless form).
 */
class CompoSpriteSet : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::Ptr<CompoSprite>, lang::Hash<lang::String> >	CompoSpriteTable;

	/** An empty set. */
	CompoSpriteSet();

	/**
	 * Reads a composite-sprite file; the parts are found by name through the provider.
	 * @exception io::IOException "Malformed JU3D file: {0}" without the magic or
	 * for a total length larger than the data; stream errors.
	 * @exception lang::Exception "Sprite \"{0}\" not loaded while loading {1}"
	 * for a part the provider does not know.
	 */
	CompoSpriteSet( const lang::String& fileName, SpriteProvider* provider );

	~CompoSpriteSet() override;

	/** Stores the composite under the name (taking a reference), replacing one of the same name. */
	void					add( const lang::String& name, CompoSprite* sprite );

	/** The composite of that name, or null. */
	CompoSprite*			getCompoSprite( const lang::String& name ) const;

	void					removeSprite( const lang::String& name );

	const CompoSpriteTable&	getCompoSprites() const				{return m_sprites;}

private:
	CompoSpriteTable		m_sprites;

	void					readChunk( ContainerReader& reader, int version, SpriteProvider* provider );

	CompoSpriteSet( const CompoSpriteSet& );
	CompoSpriteSet& operator=( const CompoSpriteSet& );
};

} // game

#endif

/*
 * Reads named groups of sprites from a container file and keeps them in a table by name. The parts
 * are resolved through the provider during reading, so the sprites a file refers to have to be
 * available beforehand. Groups can also be added and removed by hand.
 */
#include <game/CompoSpriteSet.h>

#include <game/ContainerReader.h>
#include <game/SpriteProvider.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

namespace game
{

namespace
{

const int COMP = ContainerReader::tag( 'C', 'O', 'M', 'P' );

} // namespace

CompoSpriteSet::CompoSpriteSet()
{
}

CompoSpriteSet::CompoSpriteSet( const lang::String& fileName, SpriteProvider* provider )
{
	ContainerReader reader( fileName );
	// There is no bare form as there is for fonts: a file without the header is refused.
	if (!reader.readHeader())
		reader.throwMalformed();
	int version = 0;
	while (reader.nextChunk(COMP, 1, 2, &version))
		readChunk( reader, version, provider );
}

CompoSpriteSet::~CompoSpriteSet()
{
}

void CompoSpriteSet::readChunk( ContainerReader& reader, int version, SpriteProvider* provider )
{
	io::DataInputStream& in = reader.data();
	const int count = in.readShort();
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<CompoSprite> compo = new CompoSprite;
		const lang::String name = in.readUTF();
		const int parts = in.readShort();
		for (int k = 0; k < parts; ++k)
		{
			const lang::String spriteName = in.readUTF();
			Sprite* sprite = provider ? provider->getSprite( spriteName ) : nullptr;
			// A null provider ends here too, at the first part.
			if (!sprite)
				lang::throwError( lang::Exception(lang::Format("Sprite \"{0}\" not loaded while loading {1}",
					spriteName, lang::printable(reader.fileName()))) );
			const int x = in.readShort();
			const int y = in.readShort();
			// The current count as index appends, so parts keep the file's order, which is also
			// their drawing order.
			compo->addSprite( compo->getSpriteCount(), spriteName, float(x), float(y), sprite );
		}
		if (version == 2)
		{
			// Extra records: read and ignored.
			const int extras = in.readShort();
			for (int k = 0; k < extras; ++k)
			{
				// These have to be consumed, or the next group's name would be read from the
				// middle of them.
				in.readUTF();
				in.readShort();
				in.readShort();
			}
		}
		m_sprites.put( name, compo );
	}
}

void CompoSpriteSet::add( const lang::String& name, CompoSprite* sprite )
{
	m_sprites.put( name, sprite );
}

CompoSprite* CompoSpriteSet::getCompoSprite( const lang::String& name ) const
{
	return m_sprites.get( name );
}

void CompoSpriteSet::removeSprite( const lang::String& name )
{
	m_sprites.remove( name );
}

} // game

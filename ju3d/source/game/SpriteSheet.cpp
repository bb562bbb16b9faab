/*
 * Keeps one image and a table of named sprites cut from it, filled from a file or by createSprite.
 * Drawing by name looks the sprite up and hands it to the one drawSprite that does the work: it
 * shifts the position by the anchor and then draws from the texture or from the image's pixels.
 */
#include <game/SpriteSheet.h>

#include <game/ContainerReader.h>
#include <gr/Context.h>
#include <gr/Image.h>

namespace game
{

namespace
{

const int SPRT = ContainerReader::tag( 'S', 'P', 'R', 'T' );

} // namespace

SpriteSheet::SpriteSheet( gr::Image* image ) :
	m_image(image)
{
}

SpriteSheet::SpriteSheet( gr::Context* context, const lang::String& fileName )
{
	ContainerReader reader( fileName );
	// A file without the container header is read as a single bare body in the same layout as a
	// chunk's content.
	if (reader.readHeader())
	{
		while (reader.nextChunk(SPRT, 1, 1, nullptr))
			readBody( context, reader );
	}
	else
	{
		readBody( context, reader );
	}
}

SpriteSheet::~SpriteSheet()
{
}

void SpriteSheet::readBody( gr::Context* context, ContainerReader& reader )
{
	io::DataInputStream& in = reader.data();
	const lang::String imageName = in.readUTF();
	// The image must be in place before the first sprite is created, because the Sprite
	// constructor asks the sheet for it to compute texture coordinates.
	m_image = context->createImage( reader.pathOf(imageName) );

	// The count is a signed 16-bit value; 0 or less adds no sprites.
	const int count = in.readShort();
	for (int i = 0; i < count; ++i)
	{
		const lang::String name = in.readUTF();
		const int x = in.readShort();
		const int y = in.readShort();
		const int width = in.readShort();
		const int height = in.readShort();
		const int pivotX = in.readShort();
		const int pivotY = in.readShort();
		createSprite( name, x, y, width, height, pivotX, pivotY );
	}
}

Sprite* SpriteSheet::createSprite( const lang::String& name, int x, int y, int width, int height,
	int pivotX, int pivotY )
{
	lang::Ptr<Sprite> sprite = new Sprite( this, x, y, width, height, pivotX, pivotY );
	m_sprites.put( name, sprite );
	return sprite;
}

void SpriteSheet::removeSprite( const lang::String& name )
{
	m_sprites.remove( name );
}

Sprite* SpriteSheet::getSprite( const lang::String& name ) const
{
	return m_sprites.get( name );
}

void SpriteSheet::drawSprite( gr::Context* context, const Sprite* sprite, float x, float y,
	float width, float height, Anchor anchor ) const
{
	if (!sprite || !m_image)
		return;

	// Offsets come from the sprite's stored size and pivot. Top and left need no shift and fall to
	// the default.
	switch (anchor.m_vertical)
	{
	case Anchor::BASELINE:
	case Anchor::VPIVOT:	y -= float( sprite->getPivotY() ); break;
	case Anchor::BOTTOM:	y -= float( sprite->getHeight() ); break;
	// The shift rounds an odd size down to whole pixels: height 15 moves y up by 7, not 7.5.
	case Anchor::VCENTER:	y -= float( sprite->getHeight() >> 1 ); break;
	default:				break;
	}
	switch (anchor.m_horizontal)
	{
	case Anchor::HPIVOT:	x -= float( sprite->getPivotX() ); break;
	case Anchor::RIGHT:		x -= float( sprite->getWidth() ); break;
	case Anchor::HCENTER:	x -= float( sprite->getWidth() >> 1 ); break;
	default:				break;
	}

	// The precomputed coordinates are of use only with a texture; otherwise the image gets the
	// source rectangle in pixels.
	if (m_image->getTexture())
		m_image->draw( context, x, y, width, height, sprite->getTextureCoordinates() );
	else
		m_image->draw( context, x, y, sprite->getPositionInSheetX(), sprite->getPositionInSheetY(),
			sprite->getWidth(), sprite->getHeight(), width, height );
}

bool SpriteSheet::drawSprite( gr::Context* context, const lang::String& name, float x, float y,
	Anchor anchor ) const
{
	const Sprite* sprite = getSprite( name );
	// False means the name is unknown. A known sprite gives true even if the sheet has no image
	// and nothing is drawn.
	if (!sprite)
		return false;
	drawSprite( context, sprite, x, y, float(sprite->getWidth()), float(sprite->getHeight()), anchor );
	return true;
}

bool SpriteSheet::drawSprite( gr::Context* context, const lang::String& name, float x, float y,
	float width, float height, Anchor anchor ) const
{
	const Sprite* sprite = getSprite( name );
	if (!sprite)
		return false;
	drawSprite( context, sprite, x, y, width, height, anchor );
	return true;
}

int SpriteSheet::getWidth() const
{
	return m_image ? m_image->width() : 0;
}

int SpriteSheet::getHeight() const
{
	return m_image ? m_image->height() : 0;
}

} // game

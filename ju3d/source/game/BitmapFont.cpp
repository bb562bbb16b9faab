#include <game/BitmapFont.h>

#include <game/ContainerReader.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <lang/ByteTempBuffer.h>
#include <lang/UTFConverter.h>

#include <climits>
#include <cstdio>

namespace game
{

namespace
{

const int FONT = ContainerReader::tag( 'F', 'O', 'N', 'T' );

/** The replacement character, whose glyph stands in for the characters a font lacks. */
const unsigned short STAND_IN = 0xFFFD;

bool isHighSurrogate( unsigned short unit )	{return unit >= 0xD800 && unit <= 0xDBFF;}
bool isLowSurrogate( unsigned short unit )	{return unit >= 0xDC00 && unit <= 0xDFFF;}

// Widths are summed in 64 bits and limited here, so a very long text ends at the int range instead
// of overflowing.
int clampInt( long long v )
{
	return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

/**
 * The text as UTF-16 code units in a scratch block of 2 x byte length + 2
 * bytes (from the scratch arena, or the heap when it does not fit there).
 */
class UTF16Text
{
public:
	explicit UTF16Text( const lang::String& text ) :
		m_buffer(2 * unitCapacity(text) + 2),
		m_units(reinterpret_cast<unsigned short*>(m_buffer.buffer())),
		m_count(text.getUTF16(reinterpret_cast<short*>(m_buffer.buffer()), unitCapacity(text) + 1))
	{
	}

	const unsigned short*	units() const	{return m_units;}
	int						count() const	{return m_count;}

private:
	// Must stay declared before the other two members: they are initialized from the block, in
	// declaration order. A text of 5 bytes gets a block of 12 bytes, and getUTF16 is given room
	// for 6 units.
	lang::ByteTempBuffer	m_buffer;
	unsigned short*			m_units;
	int						m_count;

	// At most one unit per byte; a text beyond the largest block is cut short.
	static int				unitCapacity( const lang::String& text )
	{
		// Keeps the constructor's size within int: 2 x 1073741814 + 2 is 2147483630.
		const int most = (INT_MAX - 16) / 2 - 1;
		return text.length() < most ? text.length() : most;
	}
};

} // namespace

BitmapFont::BitmapFont( gr::Context* context, const lang::String& fileName ) :
	m_tracking(0),
	m_maxAscending(0),
	m_maxDescending(0),
	m_leading(0),
	m_standIn(nullptr)
{
	ContainerReader reader( fileName );
	if (reader.readHeader())
	{
		// Since readBody starts afresh, the last of several matching chunks is the one that stays.
		while (reader.nextChunk(FONT, 1, 1, nullptr))
			readBody( context, reader );
	}
	else
	{
		// readHeader has gone back to the start, so the whole file is read as one bare body.
		readBody( context, reader );
	}
}

BitmapFont::~BitmapFont()
{
}

void BitmapFont::readBody( gr::Context* context, ContainerReader& reader )
{
	// A font starts afresh with every body: the glyph table never points into a replaced sheet.
	m_glyphs.clear();
	m_standIn = nullptr;
	m_maxAscending = 0;
	m_maxDescending = 0;

	io::DataInputStream& in = reader.data();
	const lang::String imageName = in.readUTF();
	lang::Ptr<gr::Image> image = context->createImage( reader.pathOf(imageName) );
	m_sheet = new SpriteSheet( image );

	m_leading = in.readShort();
	m_tracking = in.readShort();
	const int count = in.readShort();
	for (int i = 0; i < count; ++i)
	{
		const unsigned short code = static_cast<unsigned short>( in.readShort() );
		const int x = in.readShort();
		const int y = in.readShort();
		const int width = in.readShort();
		const int height = in.readShort();
		const int baseline = in.readShort();
		if (baseline > m_maxAscending)
			m_maxAscending = baseline;
		// The part below the baseline: a height of 20 with baseline 15 gives 5. Both maxima start
		// at 0, so neither ends up negative.
		if (height - baseline > m_maxDescending)
			m_maxDescending = height - baseline;

		// The largest code, 65535, needs five digits and the terminator.
		char name[8];
		snprintf( name, sizeof(name), "%u", unsigned(code) );
		Sprite* glyph = m_sheet->createSprite( name, x, y, width, height, 0, baseline );
		m_glyphs.put( code, glyph );
	}
	// Looked up after the loop because the file may list this glyph at any position. It is null
	// when the font has none.
	m_standIn = m_glyphs.get( STAND_IN );
}

const Sprite* BitmapFont::glyphAt( const unsigned short* units, int i, int end, int* taken ) const
{
	*taken = 1;
	if (const Sprite* glyph = m_glyphs.get( units[i] ))
		return glyph;
	if (m_standIn && isHighSurrogate(units[i]) && i + 1 < end && isLowSurrogate(units[i + 1]) &&
		!m_glyphs.containsKey(units[i + 1]))
		*taken = 2;
	return m_standIn;
}

void BitmapFont::drawString( gr::Context* context, const lang::String& text, float x, float y,
	Anchor anchor ) const
{
	// INT_MAX stands for the whole text; the overload below cuts it to the units that exist.
	drawString( context, text, 0, INT_MAX, x, y, anchor );
}

void BitmapFont::drawString( gr::Context* context, const lang::String& text, int begin, int count,
	float x, float y, Anchor anchor ) const
{
	if (text.length() == 0)
		return;
	const UTF16Text units( text );
	const int n = units.count();
	if (begin < 0 || begin >= n)
		return;
	if (count > n - begin)
		count = n - begin;
	drawString( context, units.units(), begin, count, x, y, anchor );
}

void BitmapFont::drawString( gr::Context* context, const unsigned short* units, int begin, int count,
	float x, float y, Anchor anchor ) const
{
	if (begin < 0 || count <= 0)
		return;

	// Turns y into the baseline. With ascent 15 and descent 5, TOP adds 15, VCENTER adds 15 - 10 =
	// 5 and BOTTOM takes off 5; the other settings treat y as the baseline already.
	switch (anchor.m_vertical)
	{
	case Anchor::TOP:		y += float( m_maxAscending ); break;
	case Anchor::VCENTER:	y += float( m_maxAscending - ((m_maxAscending + m_maxDescending) >> 1) ); break;
	case Anchor::BOTTOM:	y -= float( m_maxDescending ); break;
	default:				break;
	}
	switch (anchor.m_horizontal)
	{
	case Anchor::RIGHT:		x -= float( getStringWidth(units, begin, count) ); break;
	case Anchor::HCENTER:	x -= float( getStringWidth(units, begin, count) >> 1 ); break;
	default:				break;
	}

	const Anchor glyphAnchor( Anchor::VPIVOT, Anchor::HPIVOT );
	const unsigned short* unit = units + begin;
	int taken = 1;
	for (int i = 0; i < count; i += taken)
	{
		const Sprite* glyph = glyphAt( unit, i, count, &taken );
		if (glyph)
		{
			glyph->draw( context, x, y, glyphAnchor );
			x += float( glyph->getWidth() + m_tracking );
		}
	}
}

lang::String BitmapFont::filter( const lang::String& text ) const
{
	if (text.length() == 0)
		return lang::String();
	const UTF16Text units( text );
	unsigned short* kept = const_cast<unsigned short*>( units.units() );
	// Compacts the scratch block in place: n does not pass i, so no unit is overwritten before it
	// is read.
	int n = 0;
	for (int i = 0; i < units.count(); ++i)
		if (m_glyphs.containsKey(units.units()[i]))
			kept[n++] = units.units()[i];
	return lang::String( kept, 2 * n, lang::UTFConverter(lang::UTFConverter::ENCODING_UTF16) );
}

int BitmapFont::getStringWidth( const lang::String& text, int begin, int count ) const
{
	if (text.length() == 0)
		return 0;
	const UTF16Text units( text );
	const int n = units.count();
	if (begin < 0 || begin >= n)
		return getStringWidth( units.units(), 0, 0 );
	if (count > n - begin)
		count = n - begin;
	return getStringWidth( units.units(), begin, count );
}

int BitmapFont::getStringWidth( const unsigned short* units, int begin, int count ) const
{
	if (count < 0 || begin < 0)
		count = 0;
	long long width = 0;
	// Every unit counts a tracking, with or without a glyph; the two units
	// of one character that the stand-in stands for count one.
	int steps = 0;
	int taken = 1;
	for (int i = 0; i < count; i += taken, ++steps)
	{
		const Sprite* glyph = glyphAt( units + begin, i, count, &taken );
		if (glyph)
			width += glyph->getWidth();
	}
	// Tracking lies between characters: three glyphs of width 10 with tracking 2 give 30 + 2 x 2 =
	// 34. An empty range has no steps and so gives minus one tracking.
	width += (long long)(steps - 1) * m_tracking;
	return clampInt( width );
}

bool BitmapFont::isCharacterSupported( short code ) const
{
	// Codes from 0x8000 up arrive negative in a short; the cast restores the key readBody stored
	// them under.
	return m_glyphs.containsKey( static_cast<unsigned short>(code) );
}

} // game

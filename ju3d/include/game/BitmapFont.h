#ifndef GAME_BITMAPFONT_H
#define GAME_BITMAPFONT_H

#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>

namespace game
{

class ContainerReader;

/**
 * A font whose glyphs are sprites of one glyph image, looked up by UTF-16
 * code unit. Glyph sprites have the pivot (0, baseline) and are named by
 * their code in decimal. Strings are drawn glyph after glyph with the
 * tracking between glyphs.
 *
 * Font files are resource containers with a "FONT" chunk (version 1) or the
 * older headerless form: one FONT body from byte 0. A second FONT chunk
 * starts the font afresh (glyphs and metrics of the first are dropped).
 *
 * A font with a glyph for the replacement character U+FFFD draws that glyph
 * for every character it lacks, so that no character of a text goes
 * unseen: for each code unit without a glyph, and once for the two units
 * of a character beyond 16 bits when neither has one. A font without it
 * draws nothing for such a unit and does not advance.
 */
class BitmapFont : public IFont
{
public:
	typedef lang::Hashtable<unsigned short, Sprite*, lang::Hash<unsigned short> >	GlyphTable;

	/**
	 * Loads the font.
	 * @exception io::IOException "Malformed JU3D file: {0}", stream and image errors.
	 */
	BitmapFont( gr::Context* context, const lang::String& fileName );
	~BitmapFont() override;

	void					drawString( gr::Context* context, const lang::String& text, float x, float y,
								Anchor anchor ) const override;
	/** A negative begin, or one at or past the end, draws nothing. */
	void					drawString( gr::Context* context, const lang::String& text, int begin, int count,
								float x, float y, Anchor anchor ) const override;
	lang::String			filter( const lang::String& text ) const override;
	/** A negative begin or a begin past the end is an empty range (width -tracking, as for count 0). */
	int						getStringWidth( const lang::String& text, int begin, int count ) const override;
	int						getMaxAscending() const override		{return m_maxAscending;}
	int						getMaxDescending() const override		{return m_maxDescending;}
	int						getLeading() const override				{return m_leading;}
	int						getTracking() const override			{return m_tracking;}

	/**
	 * Draws the code units begin .. begin + count - 1 of the array; the
	 * caller keeps the range inside it (a negative begin or count draws nothing).
	 */
	void					drawString( gr::Context* context, const unsigned short* units, int begin, int count,
								float x, float y, Anchor anchor ) const;

	/**
	 * Width of the code units begin .. begin + count - 1: the widths of those
	 * with glyphs plus (count - 1) tracking; a negative count counts as 0.
	 * With a stand-in (U+FFFD) units without glyphs count its width, and a
	 * character of two units that it stands in for counts one tracking.
	 */
	int						getStringWidth( const unsigned short* units, int begin, int count ) const;

	/** True when the font has a glyph for the code unit (the stand-in stands in for none). */
	bool					isCharacterSupported( short code ) const;

	/** The glyph sheet (every glyph under the decimal text of its code). */
	SpriteSheet*			getGlyphSheet() const					{return m_sheet;}

private:
	GlyphTable				m_glyphs;
	lang::Ptr<SpriteSheet>	m_sheet;
	int						m_tracking;
	int						m_maxAscending;
	int						m_maxDescending;
	int						m_leading;
	/** The glyph of U+FFFD, drawn for units without a glyph; null when the font has none. */
	const Sprite*			m_standIn;

	void					readBody( gr::Context* context, ContainerReader& reader );
	/**
	 * The glyph drawn for the unit at i of units (end: the end of the range),
	 * or the stand-in, or null; taken is set to the units it stands for.
	 */
	const Sprite*			glyphAt( const unsigned short* units, int i, int end, int* taken ) const;

	BitmapFont( const BitmapFont& );
	BitmapFont& operator=( const BitmapFont& );
};

} // game

#endif

#ifndef GAME_IFONT_H
#define GAME_IFONT_H

#include <game/Anchor.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace gr {class Context;}

namespace game
{

/**
 * A font that draws and measures strings on one line. Texts are UTF-8;
 * ranges (begin, count) count UTF-16 code units.
 */
class IFont : public lang::Object
{
public:
	~IFont() override {}

	/** Draws the whole text (the ranged form with begin 0 and count 2147483647). */
	virtual void			drawString( gr::Context* context, const lang::String& text, float x, float y,
								Anchor anchor ) const = 0;

	/** Draws the code units begin .. begin + count - 1 of the text (count clamped to the end of the text). */
	virtual void			drawString( gr::Context* context, const lang::String& text, int begin, int count,
								float x, float y, Anchor anchor ) const = 0;

	/** The text without the code units the font has no glyph for. */
	virtual lang::String	filter( const lang::String& text ) const = 0;

	/** The width the ranged drawString takes; 0 for an empty text. */
	virtual int				getStringWidth( const lang::String& text, int begin, int count ) const = 0;

	virtual int				getMaxAscending() const = 0;
	virtual int				getMaxDescending() const = 0;
	virtual int				getLeading() const = 0;
	virtual int				getTracking() const = 0;
};

} // game

#endif

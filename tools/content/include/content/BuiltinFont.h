#ifndef CONTENT_BUILTINFONT_H
#define CONTENT_BUILTINFONT_H

#include <vector>

namespace content
{

/**
 * The content tools' own small bitmap font: printable ASCII, the letters
 * ä, ö and å and their capitals, the ellipsis "…" (U+2026) and the
 * replacement character (U+FFFD, a box with a question mark in it, 7 cells
 * wide), the other glyphs up to 5 cells wide, in a 9-cell-high box whose
 * baseline lies 7 cells below the top (two cells of descender below it).
 * Glyphs are proportional: a glyph is as wide as its widest row.
 */
class BuiltinFont
{
public:
	/** Height of every glyph in cells. */
	static const int	HEIGHT = 9;
	/** Distance from a glyph's top down to its baseline, in cells. */
	static const int	BASELINE = 7;

	/** True when the font has a glyph for the Unicode code point. */
	static bool					has( unsigned code );

	/** Width of the glyph in cells (0 for a code without a glyph). */
	static int					width( unsigned code );

	/** True when the cell (column, row) of the glyph is set. */
	static bool					cell( unsigned code, int column, int row );

	/** Every code point the font has, ascending. */
	static std::vector<unsigned>	codes();
};

} // content

#endif

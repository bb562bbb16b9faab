#ifndef TESTS_GAMEPLAY_SCREENTEXT_H
#define TESTS_GAMEPLAY_SCREENTEXT_H

// The game's texts read off the screen of $DISPLAY: a picture of a part of
// it, and the lines of text in it, each the run of rows that hold a text's
// pixels. The game's fonts draw white (FONT_BASIC) and dark brown
// (FONT_DARK); a text on the scene is white with a dark copy a font pixel
// (2 screen pixels) to each side.
#include "platform_linux/SdlTestWindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace gameplaytest
{

/** The colour (0xRRGGBB) of FONT_DARK, and of the shadows around the white texts. */
const unsigned long FONT_DARK_COLOUR = 0x3E2614ul;

/** How far a white text's dark copies lie from it, in screen pixels. */
const int SHADOW_OFFSET = 2;

/** The height of a line of the game's fonts in screen pixels: nine rows of font pixels, two screen pixels each. */
const int FONT_HEIGHT = 18;

/** What the screen of $DISPLAY shows in a rectangle, read once: its colours, row by row. */
class ScreenPicture
{
public:
	explicit ScreenPicture( const platform::Rect& rect ) :
		m_width( rect.width ), m_height( rect.height ), m_colours( sdltest::screenColours(rect) )
	{
	}

	/** Whether the screen could be read. */
	bool	read() const	{return !m_colours.empty();}
	int		width() const	{return m_width;}
	int		height() const	{return m_height;}

	/** The colour (0xRRGGBB) at (x, y) of the picture; -1 outside it or when it was not read. */
	long at( int x, int y ) const
	{
		if (!read() || x < 0 || y < 0 || x >= m_width || y >= m_height)
			return -1;
		return static_cast<long>( m_colours[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] );
	}

private:
	int							m_width;
	int							m_height;
	std::vector<unsigned long>	m_colours;
};

/** Whether a colour is the white of FONT_BASIC (each channel at least 250). */
inline bool isWhite( long colour )
{
	return colour >= 0 && ((colour >> 16) & 0xFF) >= 250 && ((colour >> 8) & 0xFF) >= 250 && (colour & 0xFF) >= 250;
}

/** Whether a colour lies within distance of colour other in each channel. */
inline bool near( long colour, unsigned long other, int distance )
{
	if (colour < 0)
		return false;
	for (int shift = 0; shift <= 16; shift += 8)
	{
		if (std::abs(static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((other >> shift) & 0xFF)) > distance)
			return false;
	}
	return true;
}

/**
 * Whether (x, y) of the picture is a pixel of a white text with its dark
 * copies around it: white, with a copy's colour a shadow's offset away on
 * both sides, across or up and down, as it lies around a stroke a font
 * pixel wide. (The sky's clouds and the sparkles are white without it; a
 * cloud beside a text has the copy on one side only.)
 */
inline bool inShadowedText( const ScreenPicture& picture, int x, int y )
{
	const long dark = static_cast<long>( FONT_DARK_COLOUR );
	const int d = SHADOW_OFFSET;
	return isWhite( picture.at(x, y) ) && ((picture.at(x - d, y) == dark && picture.at(x + d, y) == dark) ||
		(picture.at(x, y - d) == dark && picture.at(x, y + d) == dark));
}

/** A line of text on the screen: its first and last rows and the columns of its leftmost and rightmost pixels. */
struct TextLine
{
	int	top = 0;
	int	bottom = 0;
	int	left = 0;
	int	right = 0;
	int	width() const	{return right - left + 1;}
	int	height() const	{return bottom - top + 1;}
};

/**
 * The lines of text in the picture, top to bottom: each run of rows that
 * hold a pixel for which isText(x, y) holds, with its leftmost and rightmost
 * such pixel. Rows are counted from firstRow at the picture's top.
 */
inline std::vector<TextLine> textLines( const ScreenPicture& picture, const std::function<bool(int, int)>& isText,
	int firstRow = 0 )
{
	std::vector<TextLine> lines;
	bool inLine = false;
	for (int y = 0; y < picture.height(); ++y)
	{
		int left = -1, right = -1;
		for (int x = 0; x < picture.width(); ++x)
		{
			if (isText(x, y))
			{
				if (left < 0)
					left = x;
				right = x;
			}
		}
		if (left < 0)
		{
			inLine = false;
			continue;
		}
		if (!inLine)
		{
			lines.push_back( TextLine() );
			lines.back().top = firstRow + y;
			lines.back().left = left;
			lines.back().right = right;
			inLine = true;
		}
		TextLine& line = lines.back();
		line.bottom = firstRow + y;
		line.left = std::min( line.left, left );
		line.right = std::max( line.right, right );
	}
	return lines;
}

/** The lines as text for a message: "[rows 10-27, columns 20-300] ..." */
inline std::string linesText( const std::vector<TextLine>& lines )
{
	std::string text;
	for (const TextLine& l : lines)
		text += "[rows " + std::to_string(l.top) + "-" + std::to_string(l.bottom) + ", columns " +
			std::to_string(l.left) + "-" + std::to_string(l.right) + "] ";
	return text;
}

} // gameplaytest

#endif

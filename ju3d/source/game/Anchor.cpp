/*
 * Turns anchor keywords into a vertical and a horizontal setting and moves rectangles by them.
 * fromString sets one axis per call, so a pair of keywords takes two calls; offsetRect reads both
 * axes and shifts the rectangle without resizing it.
 */
#include <game/Anchor.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace game
{

void Anchor::fromString( const char* keyword )
{
	// A null or empty keyword leaves both axes as they were, so the caller's defaults survive.
	if (!keyword || !*keyword)
		return;

	static const struct
	{
		const char*	name;
		bool		vertical;
		int			value;
	} keywords[] =
	{
		{"TOP", true, TOP},
		{"VCENTER", true, VCENTER},
		{"BOTTOM", true, BOTTOM},
		{"BASELINE", true, BASELINE},
		{"VPIVOT", true, VPIVOT},
		{"LEFT", false, LEFT},
		{"HCENTER", false, HCENTER},
		{"RIGHT", false, RIGHT},
		{"HPIVOT", false, HPIVOT},
	};
	for (const auto& k : keywords)
	{
		if (!strcmp(keyword, k.name))
		{
			if (k.vertical)
				m_vertical = Vertical(k.value);
			else
				m_horizontal = Horizontal(k.value);
			return;
		}
	}
	lang::throwError( lang::Exception(lang::Format("Invalid anchor: {0}", keyword)) );
}

gr::Rect Anchor::offsetRect( const gr::Rect& rect, int pivotX, int pivotY ) const
{
	// Wrapping 32-bit arithmetic: any rectangle and pivot give a defined result.
	const int h = int( unsigned(rect.bottom()) - unsigned(rect.top()) );
	const int w = int( unsigned(rect.right()) - unsigned(rect.left()) );

	// With top 10, bottom 31 and VCENTER, h is 21 and dy is 10, so the result runs from 0 to 21.
	// TOP and LEFT take the default branch and shift by nothing.
	unsigned dy = 0;
	switch (m_vertical)
	{
	case BASELINE:
	case VPIVOT:	dy = unsigned(pivotY); break;
	case BOTTOM:	dy = unsigned(h); break;
	case VCENTER:	dy = unsigned(h >> 1); break;
	default:		break;
	}
	unsigned dx = 0;
	switch (m_horizontal)
	{
	case HPIVOT:	dx = unsigned(pivotX); break;
	case RIGHT:		dx = unsigned(w); break;
	case HCENTER:	dx = unsigned(w >> 1); break;
	default:		break;
	}
	return gr::Rect( int(unsigned(rect.left()) - dx), int(unsigned(rect.top()) - dy),
		int(unsigned(rect.right()) - dx), int(unsigned(rect.bottom()) - dy) );
}

void Anchor::offset( int&, int&, int, int, int ) const
{
}

} // game

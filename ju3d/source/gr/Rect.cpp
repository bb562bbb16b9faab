/*
 * Intersects, merges, trims and overlap-tests axis-aligned rectangles held as two corners; ranges
 * that merely touch do not overlap.
 */
#include <gr/Rect.h>

namespace gr
{

Rect& Rect::operator&=( const Rect& o )
{
	if (o.m_x0 > m_x0) m_x0 = o.m_x0;
	if (o.m_y0 > m_y0) m_y0 = o.m_y0;
	if (o.m_x1 < m_x1) m_x1 = o.m_x1;
	if (o.m_y1 < m_y1) m_y1 = o.m_y1;
	return *this;
}

Rect& Rect::operator|=( const Rect& o )
{
	if (o.m_x0 < m_x0) m_x0 = o.m_x0;
	if (o.m_y0 < m_y0) m_y0 = o.m_y0;
	if (o.m_x1 > m_x1) m_x1 = o.m_x1;
	if (o.m_y1 > m_y1) m_y1 = o.m_y1;
	return *this;
}

// Trims each side where an edge of b falls strictly inside: x 0..10 against b at 4..20 becomes
// 0..4.
Rect Rect::difference( const Rect& b ) const
{
	Rect c( *this );
	if (m_x0 < b.m_x1 && b.m_x1 < m_x1)
		c.m_x0 = b.m_x1;
	if (m_x0 < b.m_x0 && b.m_x0 < m_x1)
		c.m_x1 = b.m_x0;
	if (m_y0 < b.m_y1 && b.m_y1 < m_y1)
		c.m_y0 = b.m_y1;
	if (m_y0 < b.m_y0 && b.m_y0 < m_y1)
		c.m_y1 = b.m_y0;
	return c;
}

bool Rect::isOverlapping( const Rect& b ) const
{
	return b.m_x0 < m_x1 && m_x0 < b.m_x1 && b.m_y0 < m_y1 && m_y0 < b.m_y1;
}

} // gr

#ifndef GR_RECT_H
#define GR_RECT_H

namespace gr
{

/**
 * Integer rectangle: left, top, right and bottom, right and bottom
 * exclusive. An unbounded rectangle is (-32000, -32000, 32000, 32000).
 */
class Rect
{
public:
	int		m_x0;
	int		m_y0;
	int		m_x1;
	int		m_y1;

	Rect() : m_x0(0), m_y0(0), m_x1(0), m_y1(0) {}
	Rect( int width, int height ) : m_x0(0), m_y0(0), m_x1(width), m_y1(height) {}
	Rect( int x0, int y0, int x1, int y1 ) : m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1) {}

	void	setLeft( int x0 )				{m_x0 = x0;}
	void	setTop( int y0 )				{m_y0 = y0;}
	void	setRight( int x1 )				{m_x1 = x1;}
	void	setBottom( int y1 )				{m_y1 = y1;}

	int		left() const					{return m_x0;}
	int		top() const						{return m_y0;}
	int		right() const					{return m_x1;}
	int		bottom() const					{return m_y1;}
	int		width() const					{return m_x1 - m_x0;}
	int		height() const					{return m_y1 - m_y0;}

	/** Intersection (not normalised when empty). */
	Rect&	operator&=( const Rect& o );
	Rect	operator&( const Rect& o ) const	{Rect r(*this); r &= o; return r;}

	/** Union. */
	Rect&	operator|=( const Rect& o );
	Rect	operator|( const Rect& o ) const	{Rect r(*this); r |= o; return r;}

	/** This rectangle with the edges of o that cut into it moved inwards (tests use this rectangle's edges). */
	Rect	difference( const Rect& o ) const;

	/** True when the two rectangles share an area (touching edges do not). */
	bool	isOverlapping( const Rect& o ) const;

	bool	operator==( const Rect& o ) const	{return m_x0 == o.m_x0 && m_y0 == o.m_y0 && m_x1 == o.m_x1 && m_y1 == o.m_y1;}
	bool	operator!=( const Rect& o ) const	{return !(*this == o);}
};

} // gr

#endif

#ifndef GAME_ANCHOR_H
#define GAME_ANCHOR_H

#include <gr/Rect.h>

namespace game
{

/**
 * Which point of a drawable (sprite, composite sprite, string) lands on the
 * position given to a drawing call: a vertical and a horizontal alignment,
 * passed by value. Each drawable gives the values their meaning.
 */
class Anchor
{
public:
	enum Vertical
	{
		TOP			= 0,
		VCENTER		= 1,
		BOTTOM		= 2,
		BASELINE	= 3,
		VPIVOT		= 4
	};

	enum Horizontal
	{
		LEFT		= 0,
		HCENTER		= 1,
		RIGHT		= 2,
		HPIVOT		= 3
	};

	/** Vertical alignment. */
	Vertical	m_vertical;
	/** Horizontal alignment. */
	Horizontal	m_horizontal;

	/** TOP and LEFT. */
	Anchor() : m_vertical(TOP), m_horizontal(LEFT) {}
	Anchor( Vertical vertical, Horizontal horizontal ) : m_vertical(vertical), m_horizontal(horizontal) {}

	/**
	 * Sets the one field that the keyword names: TOP, VCENTER, BOTTOM,
	 * BASELINE or VPIVOT the vertical, LEFT, HCENTER, RIGHT or HPIVOT the
	 * horizontal one (case-sensitive). A null or empty keyword changes nothing.
	 * @exception lang::Exception "Invalid anchor: {0}" for any other keyword.
	 */
	void		fromString( const char* keyword );

	/**
	 * The rectangle moved so that its anchored point lands on the
	 * rectangle's own origin (pivot relative to the rectangle's corner).
	 */
	gr::Rect	offsetRect( const gr::Rect& rect, int pivotX, int pivotY ) const;

	/** Leaves its arguments unchanged. */
	void		offset( int& x, int& y, int width, int height, int pivot ) const;

	Vertical	vertical() const						{return m_vertical;}
	Horizontal	horizontal() const						{return m_horizontal;}
	void		setVertical( Vertical vertical )		{m_vertical = vertical;}
	void		setHorizontal( Horizontal horizontal )	{m_horizontal = horizontal;}

	bool		operator==( const Anchor& o ) const		{return m_vertical == o.m_vertical && m_horizontal == o.m_horizontal;}
	bool		operator!=( const Anchor& o ) const		{return !(*this == o);}
};

} // game

#endif

/*
 * Combines sprites, each at an offset from a common reference point, into one picture that is
 * measured and drawn as a whole. Adding or removing a part recomputes the size and pivot, and draw
 * uses these to turn the anchor into the position of the reference point before drawing the parts
 * in list order.
 */
#include <game/CompoSprite.h>

#include <gr/Context.h>
#include <gr/RenderState2D.h>

#include <climits>

namespace game
{

namespace
{

// A part offset truncated toward zero (NaN counts as 0, the rest is clamped to int).
long long truncated( float v )
{
	if (!(v == v))
		return 0;
	// The float constant rounds up to 2147483648, which no int holds, so equality has to be caught
	// here before the cast.
	if (v >= 2147483647.f)
		return INT_MAX;
	if (v <= -2147483648.f)
		return INT_MIN;
	return (long long)(int)v;
}

int clampInt( long long v )
{
	return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

} // namespace

CompoSprite::Entry::Entry( const lang::String& name, Sprite* sprite, float x, float y ) :
	m_name(name),
	m_sprite(sprite),
	m_x(x),
	m_y(y),
	m_spriteRef(sprite),
	m_sheetRef(sprite ? sprite->getSheet() : nullptr)
{
}

CompoSprite::CompoSprite() :
	m_width(0),
	m_height(0),
	m_pivotX(0),
	m_pivotY(0)
{
}

CompoSprite::~CompoSprite()
{
}

void CompoSprite::addSprite( int index, const lang::String& name, float x, float y, Sprite* sprite )
{
	m_parts.add( index, Entry(name, sprite, x, y) );
	updateBounds();
}

void CompoSprite::removeSprite( int index )
{
	m_parts.remove( index );
	updateBounds();
}

void CompoSprite::updateBounds()
{
	if (m_parts.size() == 0)
	{
		m_width = m_height = m_pivotX = m_pivotY = 0;
		return;
	}

	long long left = 0, right = 0, top = 0, bottom = 0;
	for (int i = 0; i < m_parts.size(); ++i)
	{
		const Entry& e = m_parts[i];
		const long long px = truncated( e.m_x );
		const long long py = truncated( e.m_y );
		// A part without a sprite still counts, as a point of no size at its offset.
		const long long w = e.m_sprite ? e.m_sprite->getWidth() : 0;
		const long long h = e.m_sprite ? e.m_sprite->getHeight() : 0;
		const long long pivX = e.m_sprite ? e.m_sprite->getPivotX() : 0;
		const long long pivY = e.m_sprite ? e.m_sprite->getPivotY() : 0;
		const long long l = px - pivX;
		const long long r = px + w - pivX;
		const long long t = py - pivY;
		const long long b = py + h - pivY;
		// The first part sets all four edges. Starting from 0 instead would pull the reference
		// point into the bounds of parts that lie to one side of it.
		if (i == 0 || l < left)
			left = l;
		if (i == 0 || r > right)
			right = r;
		if (i == 0 || t < top)
			top = t;
		if (i == 0 || b > bottom)
			bottom = b;
	}
	m_width = clampInt( right - left );
	m_height = clampInt( bottom - top );
	// The reference point measured from the top left corner. A single part at x 10 with width 20
	// and pivot 5 spans 5 to 25, so the width is 20 and the pivot -5.
	m_pivotX = clampInt( -left );
	m_pivotY = clampInt( -top );
}

void CompoSprite::draw( gr::Context* context, float x, float y, Anchor anchor ) const
{
	// Moves x and y to the reference point. With width 20 and pivot -5, LEFT at x 100 gives 95,
	// and a part at offset 10 with pivot 5 then starts at 100.
	switch (anchor.m_vertical)
	{
	case Anchor::TOP:		y += float( m_pivotY ); break;
	case Anchor::VCENTER:	y += float( (long long)m_pivotY - (m_height >> 1) ); break;
	case Anchor::BOTTOM:	y += float( (long long)m_pivotY - m_height ); break;
	default:				break;
	}
	switch (anchor.m_horizontal)
	{
	case Anchor::LEFT:		x += float( m_pivotX ); break;
	case Anchor::HCENTER:	x += float( (long long)m_pivotX - (m_width >> 1) ); break;
	case Anchor::RIGHT:		x += float( (long long)m_pivotX - m_width ); break;
	default:				break;
	}

	const Anchor pivot( Anchor::VPIVOT, Anchor::HPIVOT );
	gr::RenderState2D& state = context->getRenderState2D();
	if (state.m_angle == 0.f)
	{
		for (int i = 0; i < m_parts.size(); ++i)
		{
			const Entry& e = m_parts[i];
			if (e.m_sprite)
				e.m_sprite->draw( context, x + e.m_x, y + e.m_y, pivot );
		}
		return;
	}

	// Each part turns about its own pivot, its offset about the reference point.
	const float c = state.m_axisX.x;
	const float s = state.m_axisX.y;
	// The destructor puts the caller's pivot back however the loop ends, also when a part's draw
	// throws.
	struct PivotRestore
	{
		gr::RenderState2D&	state;
		math::float2		saved;
		~PivotRestore()		{state.m_pivot = saved;}
	} restore = {state, state.m_pivot};
	for (int i = 0; i < m_parts.size(); ++i)
	{
		const Entry& e = m_parts[i];
		if (!e.m_sprite)
			continue;
		state.m_pivot = math::float2( float(e.m_sprite->getPivotX()), float(e.m_sprite->getPivotY()) );
		// Rotates the offset by the axis: with c 0 and s 1, an offset of (10, 0) becomes (0, 10).
		e.m_sprite->draw( context, x + c * e.m_x - s * e.m_y, y + s * e.m_x + c * e.m_y, pivot );
	}
}

} // game

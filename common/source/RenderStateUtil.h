#ifndef RENDERSTATEUTIL_H
#define RENDERSTATEUTIL_H

#include <game/Anchor.h>
#include <gr/RenderState2D.h>
#include <math/float2.h>

#include <cmath>

/** Small helpers of the game's 2D drawing. */
struct RenderStateUtil
{
	/** Pixels of the world per physics unit. */
	static constexpr float	WORLD_SCALE = 20.0f;

	/** The anchor that puts a sprite's pivot on the drawing point. */
	static game::Anchor		pivotAnchor()
	{
		return game::Anchor( game::Anchor::VPIVOT, game::Anchor::HPIVOT );
	}

	/** Sets the state's angle and both axes (cos, sin, -sin, cos). */
	static void				setAngle( gr::RenderState2D& s, float angle )
	{
		const float c = cosf( angle );
		const float sn = sinf( angle );
		s.m_angle = angle;
		s.m_axisX = math::float2( c, sn );
		s.m_axisY = math::float2( -sn, c );
	}

	/** Angle 0 and the identity rotation. */
	static void				resetAngle( gr::RenderState2D& s )
	{
		s.m_angle = 0.f;
		s.m_axisX = math::float2( 1.f, 0.f );
		s.m_axisY = math::float2( 0.f, 1.f );
	}

	/** A colour component 0..255 from a number: clamped, truncated, NaN as 0. */
	static unsigned int		colourByte( float c )
	{
		if (!(c > 0.f))
			return 0u;
		if (c > 255.f)
			return 255u;
		return static_cast<unsigned int>( c );
	}

	/** 0xAARRGGBB from components 0..255 (clamped, truncated, NaN as 0). */
	static unsigned int		argb( float a, float r, float g, float b )
	{
		return colourByte(a) << 24 | colourByte(r) << 16 | colourByte(g) << 8 | colourByte(b);
	}
};

#endif

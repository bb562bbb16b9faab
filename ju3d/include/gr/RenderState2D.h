#ifndef GR_RENDERSTATE2D_H
#define GR_RENDERSTATE2D_H

#include <gr/Rect.h>
#include <math/float2.h>

namespace gr
{

/**
 * 2D drawing state, owned by the context and edited in place by callers
 * between draw calls. Whoever sets the angle sets both axes with it
 * (axisX = (cos a, sin a), axisY = (-sin a, cos a)); an angle of exactly 0
 * tells image drawing that the axes are the identity.
 */
class RenderState2D
{
public:
	/** Blend factors of the software blitters. */
	enum BlendFactor
	{
		BLEND_ZERO				= 0,
		BLEND_ONE				= 1,
		BLEND_SRCALPHA			= 4,
		BLEND_INVSRCALPHA		= 5
	};

	/** Clip rectangle in logical pixels. */
	Rect			m_clipRect;
	/** Image of the local x axis. */
	math::float2	m_axisX;
	/** Image of the local y axis. */
	math::float2	m_axisY;
	/** Translation in logical pixels. */
	math::float2	m_translation;
	/** Scale of the whole transformed position (about the screen's top-left corner). */
	math::float2	m_scale;
	/** Rotation pivot relative to the item's drawing position. */
	math::float2	m_pivot;
	/** Not read by any operation. */
	math::float2	m_reserved0;
	/** Opacity factor of everything drawn. */
	float			m_alpha;
	/** Not read by any operation. */
	float			m_reserved1;
	/** Rotation angle in radians. */
	float			m_angle;
	/** Not read by any operation. */
	bool			m_reserved2;
	/** Source blend factor of the software blits (1 one, 4 source alpha). */
	int				m_srcBlend;
	/** Destination blend factor of the software blits (0 zero, 1 one, 5 one minus source alpha). */
	int				m_dstBlend;

	/** The default state. */
	RenderState2D() :
		m_clipRect(-32000, -32000, 32000, 32000),
		m_axisX(1.f, 0.f),
		m_axisY(0.f, 1.f),
		m_translation(0.f, 0.f),
		m_scale(1.f, 1.f),
		m_pivot(0.f, 0.f),
		m_reserved0(0.f, 0.f),
		m_alpha(1.f),
		m_reserved1(1.f),
		m_angle(0.f),
		m_reserved2(true),
		m_srcBlend(BLEND_ONE),
		m_dstBlend(BLEND_INVSRCALPHA)
	{
	}
};

} // gr

#endif

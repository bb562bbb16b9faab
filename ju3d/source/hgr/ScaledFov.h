#ifndef HGR_SCALEDFOV_H
#define HGR_SCALEDFOV_H

#include <hgr/ViewFrustum.h>
#include <math/float2.h>

namespace hgr
{

/**
 * Scope in which a frustum's stored angle is replaced by scale times the
 * angle plus bias (the kind of angle, vertical or horizontal, stays); the
 * angle is put back when the scope ends, also by an exception.
 */
class ScaledFov
{
public:
	ScaledFov( ViewFrustum& frustum, const math::float2& scaleBias ) :
		m_frustum(frustum), m_fov(frustum.m_fov), m_vertical(frustum.m_fovIsVertical)
	{
		m_frustum.m_fov = scaleBias.x * m_fov + scaleBias.y;
	}

	~ScaledFov()
	{
		m_frustum.m_fov = m_fov;
		m_frustum.m_fovIsVertical = m_vertical;
	}

private:
	ViewFrustum&	m_frustum;
	float			m_fov;
	int				m_vertical;

	ScaledFov( const ScaledFov& );
	ScaledFov& operator=( const ScaledFov& );
};

} // hgr

#endif

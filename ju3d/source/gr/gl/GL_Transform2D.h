#ifndef GR_GL_TRANSFORM2D_H
#define GR_GL_TRANSFORM2D_H

// The 2D position transform shared by the 2D operations of the OpenGL 2 back end.
#include <gr/RenderState2D.h>
#include <math/float3.h>

namespace gr
{

/** Depth of every 2D vertex. */
const float GL_DEPTH_2D = 0.001f;

/**
 * Normalised device position of the local point (px, py) of an item drawn
 * at (x, y) in the 2D state s, on a logical screen of w by h pixels: the
 * item turns about the state's pivot by its axes, moves by its translation
 * and scales about the screen's top-left corner.
 */
inline math::float3 transform2D( const RenderState2D& s, float w, float h, float x, float y, float px, float py )
{
	const float dx = px - s.m_pivot.x;
	const float dy = py - s.m_pivot.y;
	const float sx = x + s.m_translation.x + s.m_pivot.x + s.m_axisX.x * dx + s.m_axisY.x * dy;
	const float sy = y + s.m_translation.y + s.m_pivot.y + s.m_axisX.y * dx + s.m_axisY.y * dy;
	return math::float3( sx * 2.f * s.m_scale.x / w - 1.f, 1.f - sy * 2.f * s.m_scale.y / h, GL_DEPTH_2D );
}

/** The transform of an unrotated item (axes and pivot not used): the logical position (sx, sy) to device. */
inline math::float3 toDevice2D( const RenderState2D& s, float w, float h, float sx, float sy )
{
	return math::float3( sx * 2.f * s.m_scale.x / w - 1.f, 1.f - sy * 2.f * s.m_scale.y / h, GL_DEPTH_2D );
}

/** True when the n points lie wholly outside the screen square -1..1 (to the left, below, right or above). */
inline bool isOffScreen2D( const math::float3* p, int n )
{
	float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
	for (int i = 1; i < n; ++i)
	{
		if (p[i].x < minX) minX = p[i].x;
		if (p[i].x > maxX) maxX = p[i].x;
		if (p[i].y < minY) minY = p[i].y;
		if (p[i].y > maxY) maxY = p[i].y;
	}
	return maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f;
}

} // gr

#endif

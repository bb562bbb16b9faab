#ifndef HGR_VIEWFRUSTUM_H
#define HGR_VIEWFRUSTUM_H

#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>

namespace hgr
{

/**
 * Projection parameters of a camera: aspect, front and back plane distances
 * and one field-of-view angle, kept either as the vertical or as the
 * horizontal angle (the other is derived on demand). Builds the six
 * world-space planes of the view volume and tests boxes and spheres against
 * them.
 *
 * Planes are stored as (normal, w) with the normal pointing out of the
 * volume: a point p lies outside a plane when dot(normal, p) + w > 0. The
 * plane order is left, right, front, back, top, bottom; the camera looks
 * along its +z axis.
 */
class ViewFrustum
{
public:
	/** Number of planes getPlanes writes. */
	static constexpr int	PLANE_COUNT = 6;

	/** Width divided by height. */
	float					m_aspect;
	float					m_front;
	float					m_back;
	/** Field-of-view angle in radians, vertical when m_fovIsVertical is non-zero. */
	float					m_fov;
	int						m_fovIsVertical;

	/** Aspect 1.33, front 1, back 10000, vertical angle 1.2886412 (1.57 horizontal at 1.33). */
	ViewFrustum();

	/** Stores a vertical angle. */
	void					setVerticalFov( float angle )			{m_fov = angle; m_fovIsVertical = 1;}
	/** Stores a horizontal angle. */
	void					setHorizontalFov( float angle )			{m_fov = angle; m_fovIsVertical = 0;}
	void					setFront( float front )					{m_front = front;}
	void					setBack( float back )					{m_back = back;}
	void					setAspect( float aspect )				{m_aspect = aspect;}

	float					front() const							{return m_front;}
	float					back() const							{return m_back;}
	float					aspect() const							{return m_aspect;}
	/** The stored angle, of the kind fovIsVertical() tells. */
	float					fov() const								{return m_fov;}
	bool					fovIsVertical() const					{return m_fovIsVertical != 0;}

	/** The stored angle when it is vertical, else the vertical angle derived from it. */
	float					verticalFov() const;
	/** The stored angle when it is horizontal, else the horizontal angle derived from it. */
	float					horizontalFov() const;

	/** Vertical angle of a horizontal one: 2 atan(|tan(horizontal / 2)| / aspect). */
	static float			getVerticalFov( float horizontal, float front, float aspect );
	/** Horizontal angle of a vertical one: 2 atan(|tan(vertical / 2)| aspect). */
	static float			getHorizontalFov( float vertical, float front, float aspect );

	/**
	 * Size of the visible rectangle on the front plane: width 2 front
	 * |tan(horizontalFov() / 2)|, height width / aspect, distance front. Any
	 * output may be null.
	 */
	void					getViewDimensions( float* width, float* height, float* distance ) const;

	/**
	 * The six planes (left, right, front, back, top, bottom) of the view
	 * volume of a camera with the world transform tm.
	 */
	void					getPlanes( const math::float3x4& tm, math::float4* planes ) const;

	/**
	 * Tests a box given by its corners against the planes, trying plane
	 * `index` first (the order 0-5 with entries 0 and index exchanged).
	 * Returns false when the box lies wholly outside one plane and stores that
	 * plane's number in index; true when it may be visible. An index outside
	 * 0-5 is taken as 0.
	 */
	static bool				testAABox( const math::float3& min, const math::float3& max, const math::float4* planes,
								int& index );

	/** As testAABox for the box min-max of a space placed in the world by tm. */
	static bool				testOBox( const math::float3x4& tm, const math::float3& min, const math::float3& max,
								const math::float4* planes, int& index );

	/**
	 * Tests a sphere at the translation of tm against the planes, from
	 * `index` to 5 and then from 0 to index - 1. The radius is scaled by the
	 * longest column of tm's 3x3 part when some column's squared length
	 * differs from 1 by more than 1e-5. Returns false (storing the rejecting
	 * plane in index) when the sphere lies wholly outside one plane.
	 */
	static bool				testSphere( const math::float3x4& tm, float radius, const math::float4* planes,
								int& index );
};

} // hgr

#endif

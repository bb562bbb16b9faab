/*
 * Derives view angles, front-plane dimensions and six clip planes from a perspective frustum, and
 * tests boxes and spheres against those planes. Normals point outward, so a positive signed
 * distance means outside. getPlanes fills the array that the static tests read. A test rejects at
 * the first plane with the whole volume outside and returns its number through index, so a later
 * call can try that plane first.
 */
#include <hgr/ViewFrustum.h>

#include <math.h>

namespace hgr
{

namespace
{

/** +1 for a component whose sign bit is clear, -1 for one whose sign bit is set (-0 included). */
inline float signOf( float v )
{
	return signbit(v) ? -1.f : 1.f;
}

// A hint out of range becomes 0, because the tests use the result as an array index.
inline int firstPlane( int index )
{
	return index >= 0 && index < ViewFrustum::PLANE_COUNT ? index : 0;
}

/** True when p lies outside the plane. */
inline bool outside( const math::float4& plane, const math::float3& p )
{
	return plane.x*p.x + plane.y*p.y + plane.z*p.z + plane.w > 0.f;
}

} // namespace

ViewFrustum::ViewFrustum() :
	m_aspect(1.33f),
	m_front(1.f),
	m_back(10000.f),
	m_fov(1.2886412f),
	m_fovIsVertical(1)
{
}

float ViewFrustum::verticalFov() const
{
	return m_fovIsVertical ? m_fov : getVerticalFov( m_fov, m_front, m_aspect );
}

float ViewFrustum::horizontalFov() const
{
	return m_fovIsVertical ? getHorizontalFov( m_fov, m_front, m_aspect ) : m_fov;
}

float ViewFrustum::getVerticalFov( float horizontal, float /*front*/, float aspect )
{
	// The width on the front plane is 2 front |tan(h/2)|; the front distance cancels out.
	return 2.f * atanf( fabsf(tanf(horizontal * .5f)) / aspect );
}

float ViewFrustum::getHorizontalFov( float vertical, float /*front*/, float aspect )
{
	// Inverse of getVerticalFov: 90 degrees vertical at aspect 1.33 gives 2 atan(1 * 1.33), about
	// 106 degrees.
	return 2.f * atanf( fabsf(tanf(vertical * .5f)) * aspect );
}

void ViewFrustum::getViewDimensions( float* width, float* height, float* distance ) const
{
	const float w = 2.f * m_front * fabsf( tanf(horizontalFov() * .5f) );
	if (width)
		*width = w;
	if (height)
		*height = w / m_aspect;
	if (distance)
		*distance = m_front;
}

void ViewFrustum::getPlanes( const math::float3x4& tm, math::float4* planes ) const
{
	const math::float3 p = tm.translation();
	const math::float3 f = tm.getColumn( 2 );
	const float h = horizontalFov();
	const float v = verticalFov();
	const math::float3 xAxis( 1.f, 0.f, 0.f );
	const math::float3 yAxis( 0.f, 1.f, 0.f );

	// The four side planes pass through the translation of tm; each outward axis normal is turned
	// by half the view angle before tm rotates it.
	planes[0].setPlane( tm.rotate(math::float3(-1.f, 0.f, 0.f).rotate(yAxis, -h * .5f)), p );
	planes[1].setPlane( tm.rotate(math::float3(1.f, 0.f, 0.f).rotate(yAxis, h * .5f)), p );
	// f is not normalised here, so a scaled column 2 moves the front and back planes by the same
	// factor.
	planes[2].setPlane( -f, p + f * m_front );
	planes[3].setPlane( f, p + f * m_back );
	planes[4].setPlane( tm.rotate(math::float3(0.f, 1.f, 0.f).rotate(xAxis, -v * .5f)), p );
	planes[5].setPlane( tm.rotate(math::float3(0.f, -1.f, 0.f).rotate(xAxis, v * .5f)), p );
}

bool ViewFrustum::testAABox( const math::float3& min, const math::float3& max, const math::float4* planes, int& index )
{
	int order[PLANE_COUNT] = {0, 1, 2, 3, 4, 5};
	const int first = firstPlane( index );
	// Swapping keeps each plane tested once: hint 3 gives the order 3, 1, 2, 0, 4, 5.
	order[0] = first;
	order[first] = 0;

	const math::float3 c = (min + max) * .5f;
	const math::float3 e = (max - min) * .5f;
	for (int k = 0; k < PLANE_COUNT; ++k)
	{
		const math::float4& plane = planes[order[k]];
		// This is the corner lying deepest on the inner side; if it is outside, so are the other
		// seven. For normal (1,0,0), w = -5 and x from 6 to 8, the corner has x = 7 - 1 = 6, and 6
		// - 5 > 0 rejects the box.
		const math::float3 corner( c.x - e.x * signOf(plane.x), c.y - e.y * signOf(plane.y),
			c.z - e.z * signOf(plane.z) );
		if (outside(plane, corner))
		{
			index = order[k];
			return false;
		}
	}
	// No single plane excludes the box, which may still miss the frustum near its edges; index
	// stays unchanged.
	return true;
}

bool ViewFrustum::testOBox( const math::float3x4& tm, const math::float3& min, const math::float3& max,
	const math::float4* planes, int& index )
{
	int order[PLANE_COUNT] = {0, 1, 2, 3, 4, 5};
	const int first = firstPlane( index );
	order[0] = first;
	order[first] = 0;

	// The box as the unit cube -1..1 mapped by B = tm * (half sizes on the diagonal, centre as translation).
	const math::float3 c = (min + max) * .5f;
	const math::float3 e = (max - min) * .5f;
	const math::float3x4 b = tm * math::float3x4( e.x, 0.f, 0.f, c.x,  0.f, e.y, 0.f, c.y,  0.f, 0.f, e.z, c.z );
	const math::float3 t = b.translation();
	const math::float3 col0 = b.getColumn( 0 );
	const math::float3 col1 = b.getColumn( 1 );
	const math::float3 col2 = b.getColumn( 2 );
	for (int k = 0; k < PLANE_COUNT; ++k)
	{
		const math::float4& plane = planes[order[k]];
		const math::float3& n = plane.xyz();
		// The columns are the box's half axes after tm, so choosing each sign by its dot product
		// with n finds the innermost corner under rotation and scale.
		const math::float3 corner = t - col0 * signOf(math::dot(n, col0)) - col1 * signOf(math::dot(n, col1))
			- col2 * signOf(math::dot(n, col2));
		if (outside(plane, corner))
		{
			index = order[k];
			return false;
		}
	}
	return true;
}

bool ViewFrustum::testSphere( const math::float3x4& tm, float radius, const math::float4* planes, int& index )
{
	float maxSquared = 0.f;
	bool scaled = false;
	for (int j = 0; j < 3; ++j)
	{
		const math::float3 col = tm.getColumn( j );
		const float sq = math::dot( col, col );
		if (fabsf(sq - 1.f) > 1e-5f)
			scaled = true;
		if (sq > maxSquared)
			maxSquared = sq;
	}
	// The longest column sets the scale, so the sphere still covers a non-uniformly scaled one:
	// scales 1, 2, 3 turn radius 2 into 6.
	if (scaled)
		radius *= sqrtf( maxSquared );

	const math::float3 centre = tm.translation();
	const int first = firstPlane( index );
	for (int k = 0; k < PLANE_COUNT; ++k)
	{
		const int i = (first + k) % PLANE_COUNT;
		const math::float4& plane = planes[i];
		// Needs unit plane normals to compare true distances; a sphere just touching the plane is
		// kept.
		if (radius < math::dot(plane.xyz(), centre) + plane.w)
		{
			index = i;
			return false;
		}
	}
	return true;
}

} // hgr

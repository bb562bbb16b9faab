/*
 * Builds plane coefficients, tests finiteness and normalises over all four components, w included.
 */
#include <math/float4.h>
#include "finiteFloats.h"

namespace math
{

void float4::setPlane( const float3& normal, const float3& point )
{
	x = normal.x;
	y = normal.y;
	z = normal.z;
	// Makes dot(normal, p) + w zero on the plane: normal (0,1,0) through (5,3,2) gives w = -3.
	w = -dot( normal, point );
}

bool float4::finite() const
{
	return finiteFloats( &x, 4 );
}

float4 normalize0( const float4& v )
{
	float len = std::sqrt( v.x*v.x + v.y*v.y + v.z*v.z + v.w*v.w );
	float f = 0.f;
	if ( len >= NORMAL_MIN )
		f = 1.f / len;
	return float4( v.x*f, v.y*f, v.z*f, v.w*f );
}

} // math

/*
 * Rotates a vector through a temporary axis-angle matrix, tests finiteness, and normalises with a
 * zero result where the length is below NORMAL_MIN.
 */
#include <math/float3.h>
#include <math/float3x3.h>
#include "finiteFloats.h"

namespace math
{

float3 float3::rotate( const float3& axis, float angle ) const
{
	return float3x3( axis, angle ).rotate( *this );
}

bool float3::finite() const
{
	return finiteFloats( &x, 3 );
}

float3 normalize0( const float3& v )
{
	float len = std::sqrt( v.x*v.x + v.y*v.y + v.z*v.z );
	float f = 0.f;
	if ( len >= NORMAL_MIN )
		f = 1.f / len;
	return float3( v.x*f, v.y*f, v.z*f );
}

} // math

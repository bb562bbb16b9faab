/*
 * Normalises 2D vectors, returning zero for lengths below NORMAL_MIN, and tests both components
 * for finiteness.
 */
#include <math/float2.h>
#include "finiteFloats.h"

namespace math
{

bool float2::finite() const
{
	return finiteFloats( &x, 2 );
}

float2 normalize0( const float2& v )
{
	float len = std::sqrt( v.x*v.x + v.y*v.y );
	float f = 0.f;
	if ( len >= NORMAL_MIN )
		f = 1.f / len;
	return float2( v.x*f, v.y*f );
}

} // math

#ifndef MATH_FINITEFLOATS_H
#define MATH_FINITEFLOATS_H

namespace math
{

/** Largest finite float, 3.4028235e38. */
const float FINITE_MAX = 3.40282347e+38f;
/** Smallest positive normal float, 1.1754944e-38. */
const float NORMAL_MIN = 1.17549435e-38f;

/**
 * True when each of the n floats lies within +-FINITE_MAX; tested in storage order,
 * stopping at the first failure (NaN fails both comparisons).
 */
inline bool finiteFloats( const float* v, int n )
{
	for ( int i = 0 ; i < n ; ++i )
	{
		if ( !(v[i] >= -FINITE_MAX && v[i] <= FINITE_MAX) )
			return false;
	}
	return true;
}

} // math

#endif // MATH_FINITEFLOATS_H

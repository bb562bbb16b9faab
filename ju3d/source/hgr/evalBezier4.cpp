/*
 * Evaluates a one-dimensional cubic Bezier in power form; t = 0 gives p[0], t = 1 gives p[3].
 */
#include <hgr/evalBezier4.h>

namespace hgr
{

float evalBezier4( float t, const float* p )
{
	const float c = 3.f * (p[1] - p[0]);
	const float b = 3.f * (p[2] - p[1]) - c;
	const float a = p[3] - p[0] - c - b;
	return a * t * t * t + b * t * t + c * t + p[0];
}

} // hgr

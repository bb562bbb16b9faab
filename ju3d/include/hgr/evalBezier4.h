#ifndef HGR_EVALBEZIER4_H
#define HGR_EVALBEZIER4_H

namespace hgr
{

/**
 * The cubic Bezier curve of the four control values p[0..3] at t, in power
 * form: c = 3(p1 - p0), b = 3(p2 - p1) - c, a = p3 - p0 - c - b, result
 * a t^3 + b t^2 + c t + p0.
 */
float evalBezier4( float t, const float* p );

} // hgr

#endif

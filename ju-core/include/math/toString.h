#ifndef MATH_TOSTRING_H
#define MATH_TOSTRING_H

#include <lang/String.h>

namespace math
{

class float2;
class float3;
class float4;
class float3x3;
class float3x4;
class float4x4;

/** "(x, y)" with each component printed as %g. */
lang::String	toString( const float2& v );
/** "(x, y, z)" with each component printed as %g. */
lang::String	toString( const float3& v );
/** "(x, y, z, w)" with each component printed as %g. */
lang::String	toString( const float4& v );

/**
 * One line per row, elements printed as %10g and separated by ", "; the first row is
 * enclosed in '/' and '\', middle rows in '|' and '|', the last row in '\' and '/'.
 * Rows are separated by a line feed; no line feed follows the last row.
 */
lang::String	toString( const float3x3& m );
lang::String	toString( const float3x4& m );
lang::String	toString( const float4x4& m );

} // math

#endif // MATH_TOSTRING_H

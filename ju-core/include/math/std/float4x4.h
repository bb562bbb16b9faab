#ifndef MATH_STD_FLOAT4X4_H
#define MATH_STD_FLOAT4X4_H

// The matrix types live in math/float4x4.h; this path is kept for includes that name the std folder.
#include <math/float4x4.h>

#endif // MATH_STD_FLOAT4X4_H

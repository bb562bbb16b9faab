/*
 * Turns vectors and matrices into readable text. Vectors become one line in parentheses, while the
 * matrix overloads hand their first element and dimensions to matrixString, which prints one line
 * per row. %g keeps six significant digits, so 1234567 shows as 1.23457e+06 and the text does not
 * restore exact values.
 */
#include <math/toString.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4x4.h>
#include <stdio.h>

namespace math
{

namespace
{
	// The text of a rows x cols matrix with row-major elements e, formatted into a bounded buffer.
	lang::String matrixString( const float* e, int rows, int cols )
	{
		char buf[512];
		const int size = (int)sizeof(buf);
		int n = 0;
		for ( int r = 0 ; r < rows ; ++r )
		{
			// Slashes on the first and last rows and bars between them draw tall parentheses.
			const char open = (r == 0 ? '/' : (r == rows-1 ? '\\' : '|'));
			const char close = (r == 0 ? '\\' : (r == rows-1 ? '/' : '|'));
			// snprintf returns the length it wanted to write, so n can pass size after a cut; this
			// test keeps size-n positive.
			if ( n < size )
				n += snprintf( buf+n, size-n, "%c", open );
			for ( int c = 0 ; c < cols ; ++c )
			{
				if ( n < size )
					n += snprintf( buf+n, size-n, c == 0 ? "%10g" : ", %10g", (double)e[r*cols+c] );
			}
			// The newline goes between rows, with none after the last.
			if ( n < size )
				n += snprintf( buf+n, size-n, r+1 < rows ? "%c\n" : "%c", close );
		}
		buf[size-1] = 0;
		return lang::String( buf );
	}
}

lang::String toString( const float2& v )
{
	char buf[256];
	snprintf( buf, sizeof(buf), "(%g, %g)", (double)v.x, (double)v.y );
	return lang::String( buf );
}

lang::String toString( const float3& v )
{
	char buf[256];
	snprintf( buf, sizeof(buf), "(%g, %g, %g)", (double)v.x, (double)v.y, (double)v.z );
	return lang::String( buf );
}

lang::String toString( const float4& v )
{
	char buf[256];
	snprintf( buf, sizeof(buf), "(%g, %g, %g, %g)", (double)v.x, (double)v.y, (double)v.z, (double)v.w );
	return lang::String( buf );
}

lang::String toString( const float3x3& m )
{
	// The elements are read through one pointer, so they must lie contiguously, row by row.
	return matrixString( &m.m[0][0], 3, 3 );
}

lang::String toString( const float3x4& m )
{
	return matrixString( &m.m[0][0], 3, 4 );
}

lang::String toString( const float4x4& m )
{
	return matrixString( &m.m[0][0], 4, 4 );
}

} // math

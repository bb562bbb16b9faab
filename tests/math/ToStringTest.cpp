/*
 * Checks the exact text that toString gives for the vector and matrix types, down to spaces,
 * brackets and line breaks. The results go through str() into std::string, so that comparisons and
 * failure messages work on ordinary text. The last test uses the longest float texts, where a
 * result cut short would show.
 */
#include "MathTestUtil.h"
#include <math/toString.h>
#include <string>

using namespace math;
using namespace mathtest;

namespace
{
	std::string str( const lang::String& s )
	{
		return std::string( s.c_str() );
	}
}

TEST(ToString, Vectors)
{
	struct Case { std::string text; std::string expected; };
	const Case cases[] =
	{
		{ str(toString(float2(1, 2.5f))), "(1, 2.5)" },
		{ str(toString(float2(-0.f, 1e20f))), "(-0, 1e+20)" },
		{ str(toString(float3(1, 2, 3))), "(1, 2, 3)" },
		{ str(toString(float3(0.1f, -7, 1234567))), "(0.1, -7, 1.23457e+06)" },
		{ str(toString(float4(1, 2, 3, 4))), "(1, 2, 3, 4)" },
		{ str(toString(float4(INF, -INF, 0, 3.4028235e38f))), "(inf, -inf, 0, 3.40282e+38)" },
	};
	for ( const Case& c : cases )
		EXPECT_EQ( c.expected, c.text );
}

TEST(ToString, Float3x3)
{
	const std::string t = str( toString(float3x3(1.f)) );
	// Each number is right-aligned to ten characters: nine spaces before a 1, six before -0.5
	// after the usual separator.
	EXPECT_EQ( "/         1,          0,          0\\\n"
		"|         0,          1,          0|\n"
		"\\         0,          0,          1/", t );
}

TEST(ToString, Float3x4AndFloat4x4)
{
	EXPECT_EQ( "/         1,          2,          3,          4\\\n"
		"|         5,          6,          7,          8|\n"
		"\\         9,         10,         11,       -0.5/",
		str(toString(float3x4(1,2,3,4, 5,6,7,8, 9,10,11,-0.5f))) );

	EXPECT_EQ( "/         1,          0,          0,          0\\\n"
		"|         0,          1,          0,          0|\n"
		"|         0,          0,          1,          0|\n"
		"\\         0,          0,          0,          1/",
		str(toString(float4x4(1.f))) );
}

TEST(ToString, LongestTextsFit)
{
	// the widest %g values of floats
	const float w = -1.17549435e-38f;
	float4x4 m;
	for ( int r = 0 ; r < 4 ; ++r )
		for ( int c = 0 ; c < 4 ; ++c )
			m[r][c] = w;
	const std::string t = str( toString(m) );
	// Four rows of 2 border characters, four 12-character numbers and three two-character
	// separators, plus 3 line breaks: 4*56 + 3 = 227.
	EXPECT_EQ( 4u*(2 + 4*12 + 3*2) + 3, t.size() );
	EXPECT_EQ( "/-1.17549e-38, -1.17549e-38, -1.17549e-38, -1.17549e-38\\", t.substr(0, t.find('\n')) );
	EXPECT_EQ( '/', t.back() );

	EXPECT_EQ( "(-1.17549e-38, -1.17549e-38, -1.17549e-38, -1.17549e-38)", str(toString(float4(w, w, w, w))) );
	// fabs clears the sign bit, as a NaN with the sign set may print as -nan.
	EXPECT_EQ( "(nan, 0)", str(toString(float2(std::fabs(NaN), 0))) );
}

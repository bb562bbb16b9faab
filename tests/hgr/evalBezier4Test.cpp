// The cubic Bezier curve of four control values.
#include <gtest/gtest.h>
#include <hgr/evalBezier4.h>

TEST(evalBezier4, PowerFormOfTheCubicBezierCurve)
{
	const struct { float p[4]; float t; float expected; } cases[] = {
		{{0, 1, 2, 3}, .5f, 1.5f},		// evenly spaced control values: a straight line
		{{0, 1, 2, 3}, .25f, .75f},
		{{0, 0, 1, 1}, .5f, .5f},
		{{0, 0, 1, 1}, .25f, .15625f},	// 3 (1 - t) t^2 + t^3
		{{2, 5, -1, 7}, 0.f, 2.f},		// the ends are the first and last values
		{{2, 5, -1, 7}, 1.f, 7.f},
		{{2, 5, -1, 7}, .5f, 2.f * .125f + 3 * 5.f * .125f + 3 * -1.f * .125f + 7.f * .125f},
		{{0, 0, 1, 1}, 2.f, -4.f},		// beyond 1 the cubic continues: a = -2, b = 3
	};
	for (const auto& c : cases)
		EXPECT_FLOAT_EQ( hgr::evalBezier4(c.t, c.p), c.expected ) << "t " << c.t;
}

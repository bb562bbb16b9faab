// One frame of the demo's first level, drawn by the game application on each
// OpenGL back end from the built data folder (run under xvfb-run), with the
// same frames, keys and random numbers: the two pictures agree pixel by pixel
// within a small tolerance.
#include "GameLua.h"

#include "support/gamehost/GameAppRun.h"

#include <gl/GLBackEnds.h>
#include <gl/GLTestWindow.h>
#include <lua/LuaTable.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using gamehosttest::GameAppRun;

namespace
{

const int W = 640;
const int H = 480;

void noPresent()
{
}

/**
 * The game on a fresh OpenGL context and a context of the back end: the
 * title for two frames, SPACE, then a second and a half of level 1 (past its
 * title, the first bird in the sling); the last frame's pixels, red, green,
 * blue, alpha from the top row.
 */
std::vector<unsigned char> demoFrame( gltest::BackEnd backEnd )
{
	std::string error;
	EXPECT_TRUE(gltest::openWindow(W, H, &error)) << error;
	EXPECT_TRUE(gltest::renewContext(&error)) << error;
	lang::Ptr<gr::Context> context = gltest::createContext(backEnd, W, H, &noPresent);
	std::vector<unsigned char> pixels;
	{
		GameAppRun run(context, JU_GAME_BUNDLE);
		run.frames(2);
		run.press(framework::App::KEY_SPACE);
		run.frames(45);
		const lua::LuaTable world = run.app()->getGameLua()->getTable("objects").getTable("world");
		EXPECT_TRUE(world.isTable("base")) << "level 1 on the " << gltest::backEndName(backEnd) << " back end";
		pixels = gltest::readPixels();
	}
	context = nullptr;
	return pixels;
}

} // namespace

TEST(BackEndParityGL, TheDemoLevelLooksAlikeOnBothBackEnds)
{
	const std::vector<unsigned char> programmable = demoFrame(gltest::BackEnd::OpenGL2);
	const std::vector<unsigned char> fixed = demoFrame(gltest::BackEnd::FixedFunction);
	ASSERT_EQ(programmable.size(), size_t(W) * size_t(H) * 4);
	ASSERT_EQ(fixed.size(), programmable.size());

	const int TOLERANCE = 8;
	int maxDiff = 0;
	long long sum = 0;
	int over = 0;
	int firstOver = -1;
	for (size_t i = 0; i < programmable.size(); i += 4)
	{
		int pixelDiff = 0;
		for (size_t c = 0; c < 3; ++c)
		{
			const int d = std::abs(int(programmable[i + c]) - int(fixed[i + c]));
			sum += d;
			pixelDiff = d > pixelDiff ? d : pixelDiff;
		}
		maxDiff = pixelDiff > maxDiff ? pixelDiff : maxDiff;
		if (pixelDiff > TOLERANCE && over++ == 0)
			firstOver = int(i / 4);
	}
	const double mean = double(sum) / double(W * H * 3);
	EXPECT_EQ(over, 0) << "pixels differing by more than " << TOLERANCE << "; the first at (" << firstOver % W << ", "
		<< firstOver / W << "); largest difference " << maxDiff << ", mean " << mean;
	EXPECT_LE(mean, 0.05) << "largest difference " << maxDiff;
	std::printf("back ends: largest difference %d, mean %.4f\n", maxDiff, mean);
}

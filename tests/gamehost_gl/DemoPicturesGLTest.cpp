// The demo as a player sees it, drawn by the game application from the built
// data folder on the OpenGL back ends (run under xvfb-run): level 2's water
// joins its tiles without seams on both back ends, the title's white lines
// keep a dark edge all round where they cross the sun and the clouds, and
// the title's name keeps clear of the sun.
#include "support/gamehost/GameAppRun.h"

#include <gl/GLBackEnds.h>
#include <gl/GLTestWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using gamehosttest::GameAppRun;

namespace
{

void noPresent()
{
}

/** The window's picture of w x h read back: red, green, blue, alpha, the top row first. */
struct Picture
{
	int							width;
	int							height;
	std::vector<unsigned char>	bytes;

	Picture( int w, int h ) : width(w), height(h), bytes(gltest::readPixels())
	{
	}

	const unsigned char* at( int x, int y ) const	{return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4];}

	/** The largest difference of a colour channel between two pixels. */
	static int difference( const unsigned char* a, const unsigned char* b )
	{
		int d = 0;
		for (int c = 0; c < 3; ++c)
			d = std::max(d, std::abs(int(a[c]) - int(b[c])));
		return d;
	}

	/** Brightness, 0 to 255. */
	int luma( int x, int y ) const
	{
		const unsigned char* p = at(x, y);
		return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
	}

	std::string colour( int x, int y ) const
	{
		std::ostringstream text;
		text << "(" << int(at(x, y)[0]) << ", " << int(at(x, y)[1]) << ", " << int(at(x, y)[2]) << ")";
		return text.str();
	}
};

/**
 * The game on a fresh OpenGL context of the back end in a window of w x h,
 * handed to play; the context goes after it.
 */
template <class F>
void playOn( gltest::BackEnd backEnd, int w, int h, F play )
{
	std::string error;
	ASSERT_TRUE(gltest::openWindow(w, h, &error)) << error;
	ASSERT_TRUE(gltest::renewContext(&error)) << error;
	lang::Ptr<gr::Context> context = gltest::createContext(backEnd, w, h, &noPresent);
	{
		GameAppRun run(context, JU_GAME_BUNDLE);
		play(run);
	}
	context = nullptr;
}

/** The world's zoom of the demo's view in a window w pixels wide: 56 physics units of 20 pixels across. */
double zoomOf( int w )
{
	return w / (56.0 * 20.0);
}

} // namespace

// Level 2, reached by playing level 1 (each bird stopped right after its
// launch), drawn without its background layers and objects so that its water
// lies over the plain sky: below its waves and above the shore, every row of
// the water is one colour from the left edge to the right. The tiles of the
// water layer meet at fractional pixels at this zoom.
TEST(DemoPicturesGL, LevelTwosWaterHasNoSeamsOnEitherBackEnd)
{
	const int W = 640, H = 480;
	for (gltest::BackEnd backEnd : {gltest::BackEnd::OpenGL2, gltest::BackEnd::FixedFunction})
		playOn(backEnd, W, H, [&](GameAppRun& run)
		{
			// Frames of a tenth of a second while the game waits: the level's
			// title, then the end of each flight.
			const float WAIT = 0.1f;
			run.frames(2);
			run.press(framework::App::KEY_SPACE);
			run.frames(14, WAIT);
			for (int bird = 0; bird < 2; ++bird)
			{
				run.lua("flown = currentBirdName");
				run.press(framework::App::KEY_SPACE);
				run.lua("objects.world[flown].frozen = true; setSleeping(flown, true)");
				run.frames(10, WAIT);
			}
			run.press(framework::App::KEY_SPACE);
			run.frames(14, WAIT);
			run.lua("levelShown = loadedObjects.filename; drawBackgroundNative = function() end; "
				"drawGameNative = function() end");
			run.frames(1);
			EXPECT_EQ(std::string(run.app()->getGameLua()->getString("levelShown").c_str()), "level2.lua");
			const Picture picture(W, H);

			// The ground line, and the water's surface 70 pixels above it; waves
			// reach 10 pixels below the surface, the shore 12 above the ground.
			const double z = zoomOf(W);
			const double ground = H * 0.82;
			int seams = 0;
			std::string first;
			for (int y = int(ground - 56 * z); y <= int(ground - 14 * z); ++y)
				for (int x = 1; x < W; ++x)
					if (Picture::difference(picture.at(x, y), picture.at(0, y)) > 3 && seams++ == 0)
						first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + picture.colour(x, y) +
							", the row starts with " + picture.colour(0, y);
			EXPECT_EQ(seams, 0) << gltest::backEndName(backEnd) << ": the first at " << first;
		});
}

// The title in a 4:3 window, with the sun moved under the line "Press SPACE
// or click to play" (the title keeps its lines clear of the sun where it
// stands) and the best scores over a cloud: drawn once with its texts and
// once without (the same frame), every white pixel of the texts borders on
// its own white or on pixels far darker than itself, never on the sky, the
// sun or a cloud behind it.
TEST(DemoPicturesGL, TheTitlesWhiteLinesHaveADarkEdgeAllRound)
{
	const int W = 1024, H = 768;
	playOn(gltest::BackEnd::OpenGL2, W, H, [&](GameAppRun& run)
	{
		run.lua("highscores.level1 = 2310; highscores.level2 = 1850; blockTable.themes.meadow.bgLayers[1][6] = 400");
		run.frames(2);
		// The clouds drift: four seconds on, one lies under the best scores.
		run.frames(4, 1.f);
		run.frames(1, 0.f);
		const Picture texts(W, H);
		run.lua("_G.res.drawString = function() end");
		run.frames(1, 0.f);
		const Picture plain(W, H);

		// Where the texts changed the picture.
		std::vector<char> drawn(size_t(W) * size_t(H));
		for (int y = 0; y < H; ++y)
			for (int x = 0; x < W; ++x)
				drawn[size_t(y) * size_t(W) + size_t(x)] = Picture::difference(texts.at(x, y), plain.at(x, y)) > 8;
		auto near = [&](int x, int y)
		{
			for (int v = std::max(0, y - 2); v <= std::min(H - 1, y + 2); ++v)
				for (int u = std::max(0, x - 2); u <= std::min(W - 1, x + 2); ++u)
					if (drawn[size_t(v) * size_t(W) + size_t(u)])
						return true;
			return false;
		};

		// What lies behind the lines: the sun's yellow under the first, a cloud's
		// white under the best scores.
		int sun = 0, cloud = 0, white = 0, edges = 0, weak = 0;
		std::string firstWeak;
		for (int y = 1; y < H - 1; ++y)
			for (int x = 1; x < W - 1; ++x)
			{
				const unsigned char* p = plain.at(x, y);
				if (p[0] > 240 && p[1] > 200 && p[2] < 140 && near(x, y))
					++sun;
				if (p[0] > 240 && p[1] > 240 && p[2] > 240 && near(x, y))
					++cloud;
				// A white pixel of the texts, and its four neighbours.
				const unsigned char* t = texts.at(x, y);
				if (!drawn[size_t(y) * size_t(W) + size_t(x)] || t[0] < 235 || t[1] < 235 || t[2] < 235)
					continue;
				++white;
				const int ns[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
				for (const auto& n : ns)
				{
					const unsigned char* q = texts.at(n[0], n[1]);
					if (q[0] >= 235 && q[1] >= 235 && q[2] >= 235)
						continue;
					++edges;
					if (texts.luma(n[0], n[1]) > texts.luma(x, y) - 120 && weak++ == 0)
						firstWeak = "(" + std::to_string(n[0]) + ", " + std::to_string(n[1]) + ") is " +
							texts.colour(n[0], n[1]) + " beside " + texts.colour(x, y);
				}
			}
		EXPECT_GT(sun, 100) << "the sun lies under the texts";
		EXPECT_GT(cloud, 100) << "a cloud lies under the texts";
		EXPECT_GT(white, 1000);
		EXPECT_EQ(weak, 0) << "of " << edges << " edges of white text pixels; the first at " << firstWeak;
	});
}

// The title's name (the sprite "LOGO", yellow letters) and the sun (yellow)
// in windows of the usual shapes, the narrow ones and the wide ones, where
// the sun stands higher: the box of the pixels the name changes and the box
// of the sun's warm pixels (red well above blue, which neither the sky, the
// clouds nor the mountains have) do not overlap. The texts and the particles
// are left out of the frames. One window size a process: a window of another
// size closes the first and unloads the driver, whose allocations then show
// as leaks.
class DemoTitleGL : public testing::TestWithParam<std::pair<int, int>>
{
};

TEST_P(DemoTitleGL, TheTitlesNameKeepsClearOfTheSun)
{
	const int W = GetParam().first, H = GetParam().second;
	playOn(gltest::BackEnd::OpenGL2, W, H, [&](GameAppRun& run)
	{
		run.frames(2);
		run.lua("clearParticles(); _G.res.drawString = function() end; showLogo = false; "
			"local draw = _G.res.drawSprite; "
			"_G.res.drawSprite = function(name, ...) if name ~= 'LOGO' or showLogo then return draw(name, ...) end end");
		run.frames(1, 0.f);
		const Picture plain(W, H);
		run.lua("showLogo = true");
		run.frames(1, 0.f);
		const Picture named(W, H);

		struct Box
		{
			int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
			void add( int x, int y )
			{
				left = std::min(left, x);
				top = std::min(top, y);
				right = std::max(right, x);
				bottom = std::max(bottom, y);
			}
			bool empty() const	{return right < 0;}
			std::string text() const
			{
				return "(" + std::to_string(left) + ", " + std::to_string(top) + ")-(" + std::to_string(right) + ", " +
					std::to_string(bottom) + ")";
			}
		};
		Box name, sun;
		for (int y = 0; y < H; ++y)
			for (int x = 0; x < W; ++x)
			{
				if (Picture::difference(named.at(x, y), plain.at(x, y)) > 8)
					name.add(x, y);
				const unsigned char* p = plain.at(x, y);
				if (y < H / 2 && int(p[0]) > int(p[2]) + 40)
					sun.add(x, y);
			}
		const std::string where = "the name at " + name.text() + ", the sun at " + sun.text();
		ASSERT_FALSE(name.empty()) << where;
		ASSERT_FALSE(sun.empty()) << where;
		EXPECT_TRUE(name.right < sun.left || sun.right < name.left || name.bottom < sun.top || sun.bottom < name.top)
			<< where;
	});
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, DemoTitleGL,
	testing::Values(std::make_pair(1024, 640), std::make_pair(1024, 768), std::make_pair(1280, 800),
		std::make_pair(1280, 720), std::make_pair(800, 600)),
	[](const testing::TestParamInfo<std::pair<int, int>>& info)
	{
		return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
	});

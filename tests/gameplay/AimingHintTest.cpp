// The aiming hint at the foot of level 1 as the screen shows it, with the
// game's own program in the windows it opens: 640x480 on an 800x600 screen
// under a window manager (its 800x600 smallest size does not fit there with
// the manager's frame, so the window keeps its first size, 80% of the
// screen), 512x384 on a 640x480 screen, the smallest of screens and of the
// windows, and 1024x819 on a 1280x1024 screen. The hint is the only white below the
// ground line: its lines, read off the screen, must lie within the score's
// margins and hold the whole hint, as one line shows it in the large window.
#include "gameplay/GameplayRun.h"
#include "gameplay/ScreenText.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** How long the hint may take to show after the title's click (the sanitizers slow the game). */
const std::chrono::seconds SHOW_LIMIT( 60 );

/** The margin that the score keeps from the window's sides, and the hint's lines within it. */
const int MARGIN = 20;

/**
 * The space between two words of FONT_BASIC: the space's glyph (3 cells at
 * scale 2) and a tracking of 2 on each side.
 */
const int WORD_SPACE = 10;

/** The lines of white (the hint's glyphs) below the ground line of the window's content, top to bottom. */
std::vector<TextLine> whiteLinesBelowTheGround( const platform::Rect& content )
{
	// The ground line stands at 82% of the height; the grass above it.
	const int top = content.height * 82 / 100 + 2;
	const ScreenPicture picture( platform::Rect(content.x, content.y + top, content.width, content.height - top) );
	return textLines( picture, [&]( int x, int y ) {return isWhite( picture.at(x, y) );}, top );
}

/** What the screen shows of the hint in one of the game's windows. */
struct HintShown
{
	/** The window's content, "WxH"; empty when the game did not show it. */
	std::string				size;
	int						width = 0;
	std::vector<TextLine>	lines;
};

/**
 * The game on the display of $DISPLAY: its title clicked, then the hint's
 * lines once the hint shows (the same twice in a row: the intro went).
 */
HintShown hintInLevelOne()
{
	HintShown shown;
	GameWindow w;
	const platform::Rect content = sdltest::serverContent( w.window );
	if (!w.ready() || content.width <= 0 || !clickIn(w.display, w.window))
		return shown;
	shown.size = std::to_string( content.width ) + "x" + std::to_string( content.height );
	shown.width = content.width;
	std::vector<TextLine> before;
	const Clock::time_point until = Clock::now() + SHOW_LIMIT;
	while (Clock::now() < until)
	{
		const std::vector<TextLine> now = whiteLinesBelowTheGround( content );
		if (!now.empty() && linesText(now) == linesText(before))
		{
			shown.lines = now;
			break;
		}
		before = now;
		::usleep( 200000 );
	}
	return shown;
}

TEST_F(Gameplay, TheAimingHintShowsWholeInEveryWindowTheGameOpens)
{
	struct Case
	{
		const char*							name;
		sdltest::ManagedDisplay::Manager	manager;
		const char*							screen;
		const char*							window;
		size_t								lines;
	};
	// The large window first: its one line is the whole hint.
	const Case cases[] = {
		{"a 1280x1024 screen without a manager", sdltest::ManagedDisplay::NONE, "1280x1024x24", "1024x819", 1},
		{"an 800x600 screen under openbox", sdltest::ManagedDisplay::REAL, "800x600x24", "640x480", 2},
		{"a 640x480 screen under openbox", sdltest::ManagedDisplay::REAL, "640x480x24", "512x384", 2},
	};
	int whole = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		sdltest::ManagedDisplay display( c.manager, c.screen );
		ASSERT_TRUE( display.ready() );
		const HintShown shown = hintInLevelOne();
		EXPECT_EQ( c.window, shown.size );
		ASSERT_EQ( c.lines, shown.lines.size() ) << linesText( shown.lines );
		int width = 0;
		for (const TextLine& line : shown.lines)
		{
			EXPECT_GE( line.left, MARGIN ) << linesText( shown.lines );
			EXPECT_LT( line.right, shown.width - MARGIN ) << linesText( shown.lines );
			width += line.width();
		}
		width += WORD_SPACE * static_cast<int>(shown.lines.size() - 1);
		if (whole == 0)
			whole = width;
		// Its lines together are as wide as the whole hint on one line.
		EXPECT_EQ( whole, width ) << linesText( shown.lines );
	}
}

} // namespace

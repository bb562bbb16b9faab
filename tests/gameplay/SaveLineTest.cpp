// The line of a save that failed, as the screen shows it in the smallest
// window the game opens (512x384, on a 640x480 screen under a window
// manager), at the result of each level and on the title that follows:
// with a data folder that is a file (the line takes four lines), and with
// a data folder that is a link to itself at the end of a path of 300
// characters (the host's line takes six lines: the screen shows five, its
// folder shortened further, and standard error has it whole). Read off the
// screen, no line of text lies over another: the result's panel lies whole
// within the window, its lines apart, the save line below it; on the title
// each white line (the prompt to play, the help, the best scores and the
// save line) apart from the others.
//
// The program is a copy of the autoplay program's folder that waits on
// the title and at a result for a click (it flies the birds by itself).
#include "gameplay/GameplayRun.h"
#include "gameplay/ScreenText.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <gtest/gtest.h>

#include <lang/shortened.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** The colour of the result panel's inside. */
const unsigned long PANEL_INSIDE = 0xF6ECCCul;
/**
 * The colour of the panel frame's outer edge, and how far it lies outside
 * the pixels of the inside's colour: the frame is 12 pixels wide, its
 * innermost row of the inside's colour.
 */
const unsigned long PANEL_EDGE = 0x5C3A20ul;
const int FRAME = 11;
/** The logo's yellow. */
const unsigned long LOGO = 0xFFD640ul;

/** How long a level may take to play to its result (two birds flown; the sanitizers slow the game). */
const std::chrono::seconds PLAY_LIMIT( 150 );

/** The rectangle (inclusive) of the picture's pixels of a colour; left > right when there are none. */
struct Box
{
	int	left = 1 << 20;
	int	top = 1 << 20;
	int	right = -1;
	int	bottom = -1;
	bool	found() const	{return left <= right;}
	std::string text() const
	{
		return "[" + std::to_string(left) + "," + std::to_string(top) + " - " + std::to_string(right) + "," +
			std::to_string(bottom) + "]";
	}
};

Box boxOf( const ScreenPicture& picture, unsigned long colour )
{
	Box box;
	for (int y = 0; y < picture.height(); ++y)
		for (int x = 0; x < picture.width(); ++x)
			if (picture.at(x, y) == static_cast<long>(colour))
			{
				box.left = std::min( box.left, x );
				box.right = std::max( box.right, x );
				box.top = std::min( box.top, y );
				box.bottom = std::max( box.bottom, y );
			}
	return box;
}

/**
 * Waits until reading the window's content gives the same twice in a row,
 * and not ""; the picture then, or none. (The scene moves under the texts:
 * the reading holds what a test reads.)
 */
std::unique_ptr<ScreenPicture> waitFor( const platform::Rect& content, std::chrono::seconds limit,
	const std::function<std::string(const ScreenPicture&)>& reading )
{
	std::string before;
	const Clock::time_point until = Clock::now() + limit;
	while (Clock::now() < until)
	{
		std::unique_ptr<ScreenPicture> now( new ScreenPicture(content) );
		const std::string read = now->read() ? reading( *now ) : std::string();
		if (!read.empty() && read == before)
			return now;
		before = read;
		::usleep( 300000 );
	}
	return nullptr;
}

/** Whether a result's panel shows (its inside takes a large part of the window). */
bool panelShown( const ScreenPicture& picture )
{
	const Box inside = boxOf( picture, PANEL_INSIDE );
	return inside.found() && inside.right - inside.left > picture.width() / 2 &&
		inside.bottom - inside.top > picture.height() / 2;
}

/** The white texts that the picture shows, with their dark copies around them. */
std::vector<TextLine> shadowedLines( const ScreenPicture& picture )
{
	return textLines( picture, [&]( int x, int y ) {return inShadowedText( picture, x, y );} );
}

/** A result's panel and the white lines: "" when no panel shows. */
std::string resultRead( const ScreenPicture& picture )
{
	return panelShown( picture ) ? boxOf( picture, PANEL_INSIDE ).text() + linesText( shadowedLines(picture) ) : "";
}

/** The title's logo and white lines: "" while a panel shows or no logo. */
std::string titleRead( const ScreenPicture& picture )
{
	const Box logo = boxOf( picture, LOGO );
	return !panelShown( picture ) && logo.found() ? logo.text() + linesText( shadowedLines(picture) ) : "";
}

/**
 * What is wrong with the result as the picture shows it, "" when nothing:
 * the panel lies within the window, whole (its frame's edge where it
 * should be); its lines (the dark text on its inside) each one line high
 * and apart; no white text on it; below it the save line's lines (as many
 * as saveLines), each one line high, apart and within the window.
 */
std::string resultProblem( const ScreenPicture& picture, size_t saveLines )
{
	const Box inside = boxOf( picture, PANEL_INSIDE );
	Box outer = inside;
	outer.left -= FRAME;
	outer.right += FRAME;
	outer.top -= FRAME;
	outer.bottom += FRAME;
	std::string problem;
	if (outer.left < 0 || outer.top < 0 || outer.right >= picture.width() || outer.bottom >= picture.height())
		problem += "the panel " + outer.text() + " out of the window; ";
	const int middleX = (inside.left + inside.right) / 2, middleY = (inside.top + inside.bottom) / 2;
	if (picture.at(outer.left, middleY) != long(PANEL_EDGE) || picture.at(outer.right, middleY) != long(PANEL_EDGE) ||
		picture.at(middleX, outer.top) != long(PANEL_EDGE) || picture.at(middleX, outer.bottom) != long(PANEL_EDGE))
		problem += "the panel's frame not whole around " + inside.text() + "; ";

	// The panel's lines: FONT_DARK, drawn at fractions of pixels as well (a
	// pixel wholly inside a stroke keeps its colour nearly).
	const std::vector<TextLine> panelLines = textLines( picture, [&]( int x, int y )
	{
		return x > inside.left && x < inside.right && y > inside.top && y < inside.bottom &&
			near( picture.at(x, y), FONT_DARK_COLOUR, 24 );
	} );
	for (const TextLine& line : panelLines)
		if (line.height() > FONT_HEIGHT)
			problem += "the panel's lines over each other: " + linesText( panelLines ) + "; ";
	if (panelLines.size() < 6)
		problem += "not the panel's lines: " + linesText( panelLines ) + "; ";

	const std::vector<TextLine> white = shadowedLines( picture );
	std::vector<TextLine> below;
	for (const TextLine& line : white)
	{
		if (line.bottom >= outer.top && line.top <= outer.bottom && line.right >= outer.left && line.left <= outer.right)
			problem += "white text on the panel: " + linesText( {line} ) + "; ";
		else if (line.top > outer.bottom)
			below.push_back( line );
	}
	if (below.size() != saveLines)
		problem += "the save line below the panel: " + linesText( below ) + "; ";
	for (const TextLine& line : below)
		if (line.height() > FONT_HEIGHT || line.bottom >= picture.height())
			problem += "the save line's lines over each other or cut: " + linesText( below ) + "; ";
	return problem;
}

/**
 * What is wrong with the title as the picture shows it, "" when nothing:
 * its white lines (the prompt to play, the help's three, the two best
 * scores and the save line's lines, as many as saveLines) each one line
 * high and apart, below the logo and within the window.
 */
std::string titleProblem( const ScreenPicture& picture, size_t saveLines )
{
	const Box logo = boxOf( picture, LOGO );
	const std::vector<TextLine> white = shadowedLines( picture );
	std::string problem;
	if (white.size() != 1 + 3 + 2 + saveLines)
		problem += "not the title's lines: ";
	for (const TextLine& line : white)
	{
		if (line.height() > FONT_HEIGHT)
			problem += "lines over each other: ";
		if (line.top <= logo.bottom || line.bottom >= picture.height())
			problem += "a line over the logo " + logo.text() + " or cut: ";
	}
	return problem.empty() ? problem : problem + linesText( white );
}

/**
 * Plays both levels to their results and back to the title in a 512x384
 * window, on the data folder dataHome (XDG_DATA_HOME), where the game
 * cannot make its save folder for the reason given: the game tells the
 * line whole on standard error, and the screen shows it in saveLines lines
 * clear of the result and of the title.
 */
void playWithTheSaveLine( const fs::path& dataHome, const std::string& reason, size_t saveLines )
{
	sdltest::ManagedDisplay display( sdltest::ManagedDisplay::REAL, "640x480x24" );
	ASSERT_TRUE( display.ready() );
	const ProgramFolderCopy copy;
	const std::string autoplay = copy.script( "scripts/autoplay.lua" );
	ASSERT_NE( "<no decrypt>", autoplay ) << "no copy of the autoplay program";
	ASSERT_TRUE( copy.writeScript("scripts/autoplay.lua", autoplay + "\nstartAfter = 3600\nexitAfterResult = 3600\n") );

	GameWindow w( copy.program(), {"XDG_DATA_HOME=" + dataHome.string()} );
	ASSERT_TRUE( w.ready() ) << w.game.output();
	const platform::Rect content = sdltest::serverContent( w.window );
	ASSERT_EQ( "512x384", std::to_string(content.width) + "x" + std::to_string(content.height) );

	for (const char* level : {"level 1", "level 2"})
	{
		SCOPED_TRACE( level );
		// The title's click, then the result's, goes on to the level.
		ASSERT_TRUE( clickIn(w.display, w.window) );
		ASSERT_TRUE( waitFor(content, std::chrono::seconds(30), [&]( const ScreenPicture& p )
		{
			return panelShown( p ) ? "" : "no panel";
		}) );
		const std::unique_ptr<ScreenPicture> result = waitFor( content, PLAY_LIMIT, &resultRead );
		ASSERT_TRUE( result ) << "no result; output:\n" << w.game.output();
		EXPECT_EQ( "", resultProblem(*result, saveLines) );
	}
	// Back on the title, which lists both levels' best scores.
	ASSERT_TRUE( clickIn(w.display, w.window) );
	const std::unique_ptr<ScreenPicture> title = waitFor( content, std::chrono::seconds(30), &titleRead );
	ASSERT_TRUE( title ) << "no title; output:\n" << w.game.output();
	EXPECT_EQ( "", titleProblem(*title, saveLines) );
	const std::string line = std::string( "Could not save in " ) +
		lang::shownPath( (dataHome / JU_GAME_AUTOPLAY_IDENTIFIER).string().c_str() ).c_str() + ": " + reason + "\n";
	EXPECT_NE( std::string::npos, w.game.output().find(line) ) << line << "output:\n" << w.game.output();
}

TEST_F(Gameplay, TheSaveLineLiesClearOfTheResultAndTheTitleInTheSmallestWindow)
{
	// A data folder that is a file: the game cannot make its save folder in it.
	const fs::path dataHome = privateDataHome() / "a_data_folder_that_is_a_file";
	std::ofstream( dataHome ) << "x";
	ASSERT_TRUE( fs::is_regular_file(dataHome) );
	playWithTheSaveLine( dataHome, "that folder could not be made (Not a directory)", 4 );
}

TEST_F(Gameplay, ASaveLineOfSixLinesShowsInFiveClearOfTheResultAndTheTitleInTheSmallestWindow)
{
	// A data folder that is a link to itself at the end of a path of 300
	// characters, which the host shortens to 100 bytes in the line.
	const fs::path folder = privateDataHome() / std::string( 100, 'a' ) / std::string( 100, 'b' ) / std::string( 100, 'c' );
	fs::create_directories( folder );
	const fs::path dataHome = folder / "a_loop";
	fs::create_symlink( "a_loop", dataHome );
	ASSERT_TRUE( fs::is_symlink(dataHome) );
	playWithTheSaveLine( dataHome, "that folder could not be made (Too many levels of symbolic links)", 5 );
}

} // namespace

// A file's text on standard error: a settings file from someone else's
// backup, a level and the main script of the game's own data, each holding
// a string that never ends, with terminal commands, a bell, a byte that is
// no UTF-8 and a mark that turns the direction of text in it. The lines that
// tell of them quote that text escaped once, as they name the folders (whose
// names hold terminal commands too), and stay within a line's bound.
#include "gameplay/GameplayRun.h"

#include <lang/printable.h>
#include <lang/shortened.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gameplaytest;
using Clock = std::chrono::steady_clock;

/** The files' text: a string that never ends. */
const std::string RAW_TEXT = "value = \"\x1b[31mRAW\x07\xff\xe2\x80\xae text\r\n";
/** Its string as the lines quote it. */
const std::string QUOTED = "\"\\x1B[31mRAW\\x07\\xFF\\u{202E} text'";
/** A folder's name with terminal commands in it. */
const std::string ODD_FOLDER = "odd\x1b[7m";
/** The longest line that the game writes about its files (README). */
const size_t LINE_BYTES = 663;

/** Text as a failure shows it: what is raw in it escaped (it may hold what the test looks for). */
std::string visible( const std::string& text )
{
	return lang::linesEscaped( lang::String(text.data(), static_cast<int>(text.size())) ).c_str();
}

/** A path as the lines name it. */
std::string shown( const fs::path& path )
{
	return lang::shownPath( path.c_str() ).c_str();
}

void writeBytes( const fs::path& path, const std::string& bytes )
{
	std::ofstream( path, std::ios::binary | std::ios::trunc ).write( bytes.data(),
		static_cast<std::streamsize>(bytes.size()) );
}

} // namespace

TEST_F(Gameplay, AFilesTextIsQuotedEscapedOnceOnStandardError)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const ProgramFolderCopy copy( JU_GAME_AUTOPLAY_PROGRAM, ODD_FOLDER );
	ASSERT_NE( "", copy.program() ) << "no copy of the autoplay program";
	const fs::path program = copy.program();
	const fs::path home = program.parent_path().parent_path() / "data-home";
	const fs::path saves = home / JU_GAME_AUTOPLAY_IDENTIFIER;
	const fs::path level = copy.dataFile( "levels/level1.lua" );
	const fs::path script = copy.dataFile( "scripts_common/gamelogic.lua" );
	const std::string level1 = readFile( level );
	const std::string mainScript = readFile( script );

	const struct
	{
		const char*	what;
		/** Where the text goes, and encrypted for it. */
		fs::path	file;
		std::string	bytes;
		/** The line that quotes the text begins so. */
		std::string	line;
		/** How often it is written: at least, and at most. */
		size_t		least, most;
		int			status;
	} cases[] =
	{
		{"a save file", saves / "settings.lua", encrypted( RAW_TEXT ),
			"Could not read " + shown( saves / "settings.lua" ) + " (its text fails: ", 1, 1, 0},
		// The title tries the level again and again: the game is ended once it told.
		{"a level", level, dataEncrypted( RAW_TEXT ), "Unable to load level levels/level1.lua: ", 1, 1000, 0},
		{"the main script", script, dataEncrypted( RAW_TEXT ),
			"Error while initializing: Unable to load the main script " + shown( script ) + ": ", 1, 1, 1},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		std::error_code ignored;
		fs::remove_all( home, ignored );
		fs::create_directories( saves );
		writeBytes( level, level1 );
		writeBytes( script, mainScript );
		writeBytes( c.file, c.bytes );

		std::string output;
		int status = -1;
		{
			Child run( program.string(), {"XDG_DATA_HOME=" + home.string()} );
			ASSERT_TRUE( run.started() ) << run.failure();
			const Clock::time_point until = Clock::now() + TIME_LIMIT;
			while (!run.exited() && Clock::now() < until && run.output().find(c.line) == std::string::npos)
				std::this_thread::sleep_for( std::chrono::milliseconds(50) );
			run.signal( SIGTERM );
			ASSERT_TRUE( endsBy(run, until) ) << "it did not end; output:\n" << visible( run.output() );
			output = run.output();
			status = run.status();
		}
		const std::string shownOutput = visible( output );
		ASSERT_TRUE( WIFEXITED(status) ) << status << "; output:\n" << shownOutput;
		EXPECT_EQ( c.status, WEXITSTATUS(status) ) << shownOutput;
		const size_t told = occurrences( output, c.line );
		EXPECT_LE( c.least, told ) << shownOutput;
		EXPECT_GE( c.most, told ) << shownOutput;
		// Each of its lines quotes the text once, escaped once, and so does no other line.
		std::istringstream lines( output );
		size_t quoting = 0;
		for (std::string line; std::getline(lines, line);)
		{
			EXPECT_GE( LINE_BYTES, line.size() ) << visible( line );
			if (line.compare(0, c.line.size(), c.line) != 0)
				continue;
			++quoting;
			EXPECT_EQ( 1u, occurrences(line, QUOTED) ) << visible( line );
		}
		EXPECT_EQ( told, quoting ) << shownOutput;
		EXPECT_EQ( told, occurrences(output, QUOTED) ) << shownOutput;
		for (const char* raw : {"\x1b", "\x07", "\r", "\xff", "\xe2\x80\xae"})
			EXPECT_EQ( std::string::npos, output.find(raw) ) << "a raw " << visible( raw ) << " in:\n" << shownOutput;
		for (const char* twice : {"\\\\x", "\\\\u{"})
			EXPECT_EQ( std::string::npos, output.find(twice) ) << "escaped twice:\n" << shownOutput;
	}
}

TEST_F(Gameplay, AScriptsErrorAndPrintReachNoOutputRaw)
{
	// The main script prints and then raises an error (the scripts reach the
	// library's error through _G), each holding terminal commands, a bell, a
	// carriage return, a byte that is no UTF-8, a mark that turns the
	// direction of text, the four characters that spell an escape and a
	// backslash: on standard error what would command the terminal is
	// escaped, the rest shows as the script wrote it.
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const ProgramFolderCopy copy( JU_GAME_AUTOPLAY_PROGRAM, ODD_FOLDER );
	ASSERT_NE( "", copy.program() ) << "no copy of the autoplay program";
	const fs::path program = copy.program();
	const fs::path home = program.parent_path().parent_path() / "data-home";
	const fs::path script = copy.dataFile( "scripts_common/gamelogic.lua" );
	fs::create_directories( home );
	writeBytes( script, dataEncrypted(
		"print('plain text, caf\\195\\169 \\226\\130\\172\\nits second line\\n')\n"
		"print('raw:\\27[31m\\7\\13\\255\\226\\128\\174 spelt:\\\\x1B[31m backslash:\\\\ end\\n')\n"
		"_G.error('raw:\\27\\7\\13\\255\\226\\128\\174 spelt:\\\\x1B backslash:\\\\ {0} 100%', 0)\n") );

	std::string output;
	int status = -1;
	{
		Child run( program.string(), {"XDG_DATA_HOME=" + home.string()} );
		ASSERT_TRUE( run.started() ) << run.failure();
		const Clock::time_point until = Clock::now() + TIME_LIMIT;
		ASSERT_TRUE( endsBy(run, until) ) << "it did not end; output:\n" << visible( run.output() );
		output = run.output();
		status = run.status();
	}
	const std::string shownOutput = visible( output );
	ASSERT_TRUE( WIFEXITED(status) ) << status << "; output:\n" << shownOutput;
	EXPECT_EQ( 1, WEXITSTATUS(status) ) << shownOutput;
	const std::string error = "Error while initializing: Unable to load the main script " + shown( script ) + ": ";
	const struct
	{
		const char*	what;
		std::string	line;
	} lines[] =
	{
		// print: what would command the terminal escaped, the spelling of an
		// escape and a backslash as written (the spelling prints like the escape).
		{"the print's raw bytes, an escape's spelling, a backslash",
			"raw:\\x1B[31m\\x07\\r\\xFF\\u{202E} spelt:\\x1B[31m backslash:\\ end"},
		// Kept: plain text, printable UTF-8 and the line feeds of what is printed.
		{"the print's plain text", "plain text, caf\xc3\xa9 \xe2\x82\xac"},
		{"the print's second line", "its second line"},
		// The error: the same, after the file's name escaped once, its call stack on its line.
		{"the error", error + "raw:\\x1B\\x07\\r\\xFF\\u{202E} spelt:\\x1B backslash:\\ {0} 100%\\nCall stack:\\n"},
	};
	std::vector<std::string> written;
	std::istringstream in( output );
	for (std::string line; std::getline(in, line);)
		written.push_back( line );
	for (const auto& l : lines)
	{
		const bool found = std::any_of( written.begin(), written.end(), [&l]( const std::string& w )
		{
			return w.compare( 0, l.line.size(), l.line ) == 0;
		} );
		EXPECT_TRUE( found ) << l.what << ": " << visible( l.line ) << "\nnot in:\n" << shownOutput;
	}
	for (const std::string& line : written)
		EXPECT_GE( LINE_BYTES, line.size() ) << visible( line );
	for (const char* raw : {"\x1b", "\x07", "\r", "\xff", "\xe2\x80\xae"})
		EXPECT_EQ( std::string::npos, output.find(raw) ) << "a raw " << visible( raw ) << " in:\n" << shownOutput;
}

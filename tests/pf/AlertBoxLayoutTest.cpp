// The alert box's text broken into lines that its width holds, measured in
// a font whose characters are 7 pixels wide (the box's font on the test
// server), and at most as many lines as the screen holds.
#include <pf/linux/AlertBoxLayout.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pf::AlertBoxLayout;

namespace
{

/** 7 pixels a character (a UTF-8 sequence counts once). */
int measure( const std::string& line )
{
	int characters = 0;
	for (unsigned char c : line)
		characters += (c & 0xC0) != 0x80;
	return 7 * characters;
}

std::vector<std::string> lines( const std::string& text, int characters, int maxLines = 100 )
{
	return AlertBoxLayout::lines( text, 7 * characters, maxLines, &measure );
}

/** The text without spaces and line breaks: what a layout must keep. */
std::string visible( const std::string& text )
{
	std::string kept;
	for (char c : text)
		if (c != ' ' && c != '\n')
			kept += c;
	return kept;
}

} // namespace

TEST(AlertBoxLayout, LinesBreakWhereTheTextSaysAndAtSpaces)
{
	const struct
	{
		const char*					text;
		int							characters;
		std::vector<std::string>	lines;
	} cases[] =
	{
		{"Short", 20, {"Short"}},
		{"", 20, {""}},
		{"exactly ten", 11, {"exactly ten"}},
		{"exactly ten", 10, {"exactly", "ten"}},
		{"one two three four five", 9, {"one two", "three", "four five"}},
		// The space at a break goes; the others stay.
		{"one  two   three", 8, {"one  two", "three"}},
		// The text's own line breaks, "\r\n" too, and empty lines stay.
		{"first\nsecond\r\n\nfourth", 20, {"first", "second", "", "fourth"}},
		// A paragraph's indentation stays.
		{"stack:\n  at one place", 20, {"stack:", "  at one place"}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( std::string("\"") + c.text + "\" in " + std::to_string(c.characters) );
		EXPECT_EQ( c.lines, lines(c.text, c.characters) );
	}
}

TEST(AlertBoxLayout, AWordWiderThanALineBreaksWithin)
{
	const struct
	{
		const char*					text;
		int							characters;
		std::vector<std::string>	lines;
	} cases[] =
	{
		// After its last "/" that the line holds, where that keeps half the line.
		{"folder /home/alice/.local/share/com.dunor.pelzor.", 20,
		 {"folder", "/home/alice/.local/", "share/com.dunor.pelz", "or."}},
		// Else where the line ends.
		{"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
		{"/a/bcdefghijklmnopqrstuvwxyz", 10, {"/a/bcdefgh", "ijklmnopqr", "stuvwxyz"}},
		// Never within a character: "ä" is two bytes.
		{"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 2, {"\xc3\xa4\xc3\xa4", "\xc3\xa4\xc3\xa4", "\xc3\xa4"}},
		// A line narrower than a character holds one.
		{"abc d", 0, {"a", "b", "c", "d"}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( std::string("\"") + c.text + "\" in " + std::to_string(c.characters) );
		EXPECT_EQ( c.lines, lines(c.text, c.characters) );
	}
}

TEST(AlertBoxLayout, EveryLineFitsAndNothingButSpacesAtBreaksGoes)
{
	std::string text = "Error while initializing: Failed to open ";
	for (int i = 0; i < 12; ++i)
		text += "/a-folder-named-" + std::to_string(i) + "-with-a-longer-name";
	text += "/data/shaders/GL2/2d-sprite-alpha-masked.fx with errno 2.\nOpenGL 2.0 renderer not supported! Reason:\n"
		"no context\n\nand a last line of words that goes on and on and on beyond the width of a box";
	for (int characters : {1, 7, 13, 40, 85, 120})
	{
		SCOPED_TRACE( characters );
		const std::vector<std::string> laidOut = lines( text, characters, 10000 );
		for (const std::string& line : laidOut)
			EXPECT_LE( measure(line), 7 * characters ) << line;
		EXPECT_EQ( visible(text), visible(AlertBoxLayout::joined(laidOut)) );
	}
}

TEST(AlertBoxLayout, ATextWithMoreLinesThanTheBoxHoldsEndsWithMore)
{
	const struct
	{
		const char*					text;
		int							characters;
		int							maxLines;
		std::vector<std::string>	lines;
	} cases[] =
	{
		{"one two three four five six", 9, 2, {"one two", "three..."}},
		{"one two three four five six", 9, 3, {"one two", "three", "four f..."}},
		{"a\nb\nc\nd", 5, 3, {"a", "b", "c..."}},
		// Exactly as many lines as it holds: nothing is cut.
		{"a\nb\nc", 5, 3, {"a", "b", "c"}},
		// At least one line, however little is left of it.
		{"one two", 3, 0, {"..."}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( std::string("\"") + c.text + "\" in " + std::to_string(c.characters) + " x " +
			std::to_string(c.maxLines) );
		EXPECT_EQ( c.lines, lines(c.text, c.characters, c.maxLines) );
	}
}

TEST(AlertBoxLayout, ALongTextIsLaidOutOnlyAsFarAsTheBoxHolds)
{
	// 16 KB in one word: measured a few times per line, not per character.
	int measured = 0;
	const std::vector<std::string> laidOut = AlertBoxLayout::lines( std::string(16384, 'x'), 7 * 85, 30,
		[&measured] (const std::string& line) {++measured; return measure( line );} );
	ASSERT_EQ( 30u, laidOut.size() );
	EXPECT_EQ( std::string(82, 'x') + AlertBoxLayout::MORE, laidOut.back() );
	EXPECT_LT( measured, 31 * 40 );
}

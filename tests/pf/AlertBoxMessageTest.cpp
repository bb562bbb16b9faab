// What the program sends the alert box's program: title, text and buttons
// as one message, read back whole or not at all.
#include <pf/linux/AlertBoxMessage.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pf::AlertBoxMessage;

namespace
{

// A message whose text holds what a careless encoding would spoil: a line break, format and escape
// characters, a two-byte character and a NUL. Its indexes 0 and 1 name its two buttons, so a test
// can put one field out of range and leave the others as they are.
AlertBoxMessage sample()
{
	AlertBoxMessage message;
	message.title = "Error while initializing";
	// The length is given because construction from a plain literal would stop at the NUL, which
	// is byte 49 counted from 0.
	message.text = std::string( "Line 1\nLine 2 with %s {0} \\ \"quotes\" and UTF-8 \xc3\xa4\0 after a NUL", 61 );
	message.buttons = {"Retry", "Cancel"};
	message.returnButton = 0;
	message.escapeButton = 1;
	return message;
}

// Compares with EXPECT, so one run reports each field that differs.
void expectSame( const AlertBoxMessage& expected, const AlertBoxMessage& read )
{
	EXPECT_EQ( expected.title, read.title );
	EXPECT_EQ( expected.text, read.text );
	EXPECT_EQ( expected.buttons, read.buttons );
	EXPECT_EQ( expected.returnButton, read.returnButton );
	EXPECT_EQ( expected.escapeButton, read.escapeButton );
}

} // namespace

TEST(AlertBoxMessage, ReadsBackWhatWasSent)
{
	const AlertBoxMessage sent = sample();
	AlertBoxMessage read;
	ASSERT_TRUE( read.decode(sent.encode()) );
	expectSame( sent, read );

	// Decoded into the object that still holds the sample: its title, text and second button must
	// give way to the empty strings and the single button.
	AlertBoxMessage none;
	none.buttons = {"OK"};
	ASSERT_TRUE( read.decode(none.encode()) );
	expectSame( none, read );
}

TEST(AlertBoxMessage, ALongTextIsCutAtTheStartOfACharacter)
{
	// The two-byte character starts at byte MAX_TEXT - 1, so a cut at MAX_TEXT would keep only its
	// first byte. The whole character goes, and the text ends one byte below the limit.
	AlertBoxMessage sent = sample();
	// "ä" (two bytes) across the cut.
	sent.text = std::string( AlertBoxMessage::MAX_TEXT - 1, 'x' ) + "\xc3\xa4" + "tail";
	sent.title = std::string( AlertBoxMessage::MAX_TITLE + 10, 't' );
	AlertBoxMessage read;
	ASSERT_TRUE( read.decode(sent.encode()) );
	EXPECT_EQ( std::string(AlertBoxMessage::MAX_TEXT - 1, 'x'), read.text );
	EXPECT_EQ( std::string(AlertBoxMessage::MAX_TITLE, 't'), read.title );
	EXPECT_EQ( "ab", AlertBoxMessage::cut("abc", 2) );
	EXPECT_EQ( "abc", AlertBoxMessage::cut("abc", 3) );
	// The one character takes three bytes, so a limit of two leaves nothing.
	EXPECT_EQ( "", AlertBoxMessage::cut("\xe2\x82\xac", 2) );
}

TEST(AlertBoxMessage, WhatIsNoWholeMessageIsRefused)
{
	const std::string whole = sample().encode();
	AlertBoxMessage buttons = sample();
	std::vector<std::string> refused =
	{
		"",
		// The byte that closes the box.
		std::string( 1, '\0' ),
		whole.substr( 0, whole.size() - 1 ),
		whole + "x",
		"X" + whole.substr( 1 ),
	};
	// Beginnings of 0, 7, 14 and so on bytes, so that the message breaks off in different places.
	for (size_t size = 0; size < whole.size(); size += 7)
		refused.push_back( whole.substr(0, size) );
	buttons.buttons.clear();
	refused.push_back( buttons.encode() );
	buttons.buttons.assign( AlertBoxMessage::MAX_BUTTONS + 1, "b" );
	buttons.returnButton = buttons.escapeButton = -1;
	refused.push_back( buttons.encode() );
	buttons = sample();
	// With two buttons the highest index is 1.
	buttons.returnButton = 2;
	refused.push_back( buttons.encode() );
	buttons = sample();
	buttons.escapeButton = -2;
	refused.push_back( buttons.encode() );
	for (size_t i = 0; i < refused.size(); ++i)
	{
		// Indexes 0 to 4 are the entries listed above, the last four the button cases, and those
		// between the shortened messages.
		SCOPED_TRACE( i );
		// Filled beforehand, to show that a refused message leaves the title as it was.
		AlertBoxMessage read = sample();
		read.title = "kept";
		EXPECT_FALSE( read.decode(refused[i]) );
		EXPECT_EQ( "kept", read.title );
	}
}

TEST(AlertBoxMessage, OnlyAStatusNamingAButtonOrTheCloseButtonAnswers)
{
	// Button i answers with status A + i, and the close button with A - 1, read as -1. The number
	// of buttons sets the upper end: A + 1 answers for two buttons but not for one.
	const int A = AlertBoxMessage::ANSWERED;
	const struct
	{
		int			status;
		int			buttons;
		bool		answers;
		int			pressed;
		const char*	what;
	} cases[] =
	{
		{A, 1, true, 0, "the only button"},
		{A - 1, 1, true, -1, "the close button"},
		{A + 1, 2, true, 1, "the second of two"},
		{A + 2, 3, true, 2, "the last of three"},
		{A + 1, 1, false, 0, "one past the only button"},
		{A + 2, 2, false, 0, "one past the last of two"},
		{A + AlertBoxMessage::MAX_BUTTONS, AlertBoxMessage::MAX_BUTTONS, false, 0, "past the most buttons"},
		{127, 2, false, 0, "the loader's: a library is missing"},
		{126, 2, false, 0, "the shell's: not executable"},
		{255, 8, false, 0, "the highest status"},
		{AlertBoxMessage::NOT_SHOWN, 2, false, 0, "not shown"},
		{0, 2, false, 0, "none"},
		{A - 2, 2, false, 0, "just below the close button"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( std::string(c.what) + ", status " + std::to_string(c.status) );
		// No case expects 99, so finding it afterwards shows that a refused status wrote nothing
		// to pressed.
		int pressed = 99;
		EXPECT_EQ( c.answers, AlertBoxMessage::answered(c.status, c.buttons, &pressed) );
		EXPECT_EQ( c.answers ? c.pressed : 99, pressed );
	}
}

/*
 * Checks how text groups are loaded, replaced and released per locale from a data file, and how a
 * formatter fills placeholders in texts. Most tests write a file in the container form, the older
 * form or as raw bytes, then open it: loadLocaleCodes reads the locale list, and loadTextGroup
 * goes back to the file for the texts of a locale. A set therefore needs its codes before a group
 * can be loaded, and the file has to stay in place between the two calls. The set holds the
 * groups, and the tests use plain pointers to them.
 */
#include "ContentFixture.h"

#include <content/TextData.h>
#include <game/TextFormatter.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <algorithm>

using namespace gametest;

namespace
{

// A TEXT chunk holds LDAT with the locale codes, LIDS with the ids shared by the locales, and then
// TXGP sub-chunks with the texts. The TXGP sub-chunks carry no code here; they are matched to the
// locales in order, the first one to the first code.
const int TEXT = content::ContainerWriter::tag( "TEXT" );
const int LDAT = content::ContainerWriter::tag( "LDAT" );
const int LIDS = content::ContainerWriter::tag( "LIDS" );
const int TXGP = content::ContainerWriter::tag( "TXGP" );

// texts has one row per locale and one column per id, both in the order of the lists above them:
// row 1, column 1 is "Hei hei", the "fi" text of BYE.
content::TextData enFi()
{
	content::TextData t;
	t.locales = {"en", "fi"};
	t.ids = {"HELLO", "BYE"};
	t.texts = {{"Hello", "Bye"}, {"Hei", "Hei hei"}};
	return t;
}

class TextGroupSetTest : public ContentTest
{
protected:
	// The constructor alone leaves the locale list empty, so the codes are read here. An exception
	// from a malformed file leaves this helper and reaches the test.
	lang::Ptr<game::TextGroupSet> open( const std::string& name )
	{
		lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet( file(name).c_str() );
		set->loadLocaleCodes();
		return set;
	}

	// older only picks the form on disk. The same open() reads both, as the set is not told which
	// form it gets.
	lang::Ptr<game::TextGroupSet> write( const content::TextData& data, bool older = false )
	{
		writeFile( file("t.dat"), [&](io::OutputStream& out) {
			if (older)
				data.writeOlderForm( out );
			else
				data.writeContainer( out );
		} );
		return open( "t.dat" );
	}

	static std::vector<std::string> locales( const game::TextGroupSet& set )
	{
		std::vector<std::string> out;
		for (int i = 0; i < set.getLocales().size(); ++i)
			out.push_back( set.getLocales()[i].c_str() );
		return out;
	}
};

} // namespace

TEST_F(TextGroupSetTest, LocalesAndSelection)
{
	// This test writes t.dat only further down, so construction and getFileName must work without
	// reading it.
	lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet( file("t.dat").c_str() );
	EXPECT_EQ( set->getLocales().size(), 0 );
	EXPECT_EQ( std::string(set->getFileName().c_str()), file("t.dat") );
	set = write( enFi() );
	EXPECT_EQ( locales(*set), (std::vector<std::string>{"en", "fi"}) );

	game::TextGroup* fi = set->loadTextGroup( "fi" );
	ASSERT_NE( fi, nullptr );
	EXPECT_EQ( fi->get("HELLO"), "Hei" );
	EXPECT_EQ( fi->get("BYE"), "Hei hei" );
	EXPECT_EQ( set->getTextGroup("fi"), fi );

	game::TextGroup* en = set->loadTextGroup( "en" );
	ASSERT_NE( en, nullptr );
	EXPECT_EQ( en->get("HELLO"), "Hello" );
	lang::Array<lang::String> ids;
	en->getIDs( ids );
	std::vector<std::string> sorted;
	for (int i = 0; i < ids.size(); ++i)
		sorted.push_back( ids[i].c_str() );
	std::sort( sorted.begin(), sorted.end() );
	EXPECT_EQ( sorted, (std::vector<std::string>{"BYE", "HELLO"}) );

	// Reloading replaces the group.
	EXPECT_NE( set->loadTextGroup("fi"), nullptr );
	// Releasing a known locale that is no longer loaded does nothing, and "en" keeps its group at
	// the same address. The pointer fi is not used past the reload, which replaced its group.
	set->releaseTextGroup( "fi" );
	set->releaseTextGroup( "fi" );
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->getTextGroup( "fi" );}),
		"Trying to get TextGroup for language which is not loaded. Language: \"fi\"" );
	EXPECT_EQ( set->getTextGroup("en"), en );
}

TEST_F(TextGroupSetTest, AllLoadsAndReleasesEveryLocale)
{
	lang::Ptr<game::TextGroupSet> set = write( enFi() );
	// "ALL" stands for every locale of the file, and the group returned is that of the first code,
	// here "en".
	game::TextGroup* first = set->loadTextGroup( "ALL" );
	ASSERT_NE( first, nullptr );
	EXPECT_EQ( first, set->getTextGroup("en") );
	EXPECT_EQ( set->getTextGroup("fi")->get("HELLO"), "Hei" );
	set->releaseTextGroup( "ALL" );
	EXPECT_NE( messageOf<lang::Exception>([&] {set->getTextGroup( "en" );}), "" );
	EXPECT_NE( messageOf<lang::Exception>([&] {set->getTextGroup( "fi" );}), "" );

	// This set never read its locale codes, so "ALL" finds nothing to load and returns null
	// without an exception, although t.dat exists.
	lang::Ptr<game::TextGroupSet> empty = new game::TextGroupSet( file("t.dat").c_str() );
	EXPECT_EQ( empty->loadTextGroup("ALL"), nullptr );
}

TEST_F(TextGroupSetTest, MessagesForUnknownLocales)
{
	lang::Ptr<game::TextGroupSet> set = write( enFi() );
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->loadTextGroup( "sv" );}),
		"Trying to load TextGroup for language not present in data file. Language: \"sv\"" );
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->releaseTextGroup( "sv" );}),
		"Trying to release TextGroup for language not present in data file. Language: \"sv\"" );
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->getTextGroup( "sv" );}),
		"Trying to get TextGroup for language not present in data file. Language: \"sv\"" );
	// "en" is among the codes but has no loaded group, which is reported differently from "sv", a
	// code the file lacks.
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->getTextGroup( "en" );}),
		"Trying to get TextGroup for language which is not loaded. Language: \"en\"" );
}

TEST_F(TextGroupSetTest, ALocaleWithoutItsGroupLoadsAsNull)
{
	// There are three codes but one TXGP, so only "en" gets texts. The unknown XTRA between the
	// ids and the texts has to be stepped over.
	writeContainer( file("t.dat"), [](content::ContainerWriter& w) {
		w.beginChunk( TEXT, 1 );
		w.beginSubChunk( LDAT );
		content::TextData::writeStrings( w.data(), {"en", "fi", "sv"}, true );
		w.endSubChunk();
		w.beginSubChunk( LIDS );
		content::TextData::writeStrings( w.data(), {"A"}, true );
		w.endSubChunk();
		w.beginSubChunk( content::ContainerWriter::tag("XTRA") );
		w.writeRaw( "junk", 4 );
		w.endSubChunk();
		w.beginSubChunk( TXGP );
		content::TextData::writeStrings( w.data(), {"a"}, false );
		w.endSubChunk();
		w.endChunk();
	} );
	lang::Ptr<game::TextGroupSet> set = open( "t.dat" );
	EXPECT_EQ( set->getLocales().size(), 3 );
	EXPECT_EQ( set->loadTextGroup("en")->get("A"), "a" );
	// A missing group is a null result of loading, not an error; it is the later getTextGroup that
	// throws.
	EXPECT_EQ( set->loadTextGroup("sv"), nullptr );
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->getTextGroup( "sv" );}),
		"Trying to get TextGroup for language which is not loaded. Language: \"sv\"" );
	// Everything: the missing group stays missing.
	EXPECT_EQ( set->loadTextGroup("ALL")->get("A"), "a" );
	EXPECT_EQ( messageOf<lang::Exception>([&] {set->getTextGroup( "fi" );}),
		"Trying to get TextGroup for language which is not loaded. Language: \"fi\"" );
}

TEST_F(TextGroupSetTest, IdsMustComeBeforeTheTexts)
{
	writeContainer( file("t.dat"), [](content::ContainerWriter& w) {
		w.beginChunk( TEXT, 1 );
		w.beginSubChunk( LDAT );
		content::TextData::writeStrings( w.data(), {"en", "fi"}, true );
		w.endSubChunk();
		w.beginSubChunk( TXGP );
		content::TextData::writeStrings( w.data(), {"a"}, false );
		w.endSubChunk();
		w.beginSubChunk( LIDS );
		content::TextData::writeStrings( w.data(), {"A"}, true );
		w.endSubChunk();
		w.endChunk();
	} );
	lang::Ptr<game::TextGroupSet> set = open( "t.dat" );
	// open() passes because reading the codes does not need the ids. Loading then meets a TXGP
	// without them. "fi" has no TXGP of its own, yet it fails in the same way, since the walk
	// comes to the first one on its way.
	for (const char* locale : {"en", "fi"})
		EXPECT_EQ( messageOf<io::IOException>([&] {set->loadTextGroup( locale );}),
			"Missing LIDS chunk before TXGP chunk in file " + file("t.dat") );
}

TEST_F(TextGroupSetTest, ContainerRules)
{
	// A TEXT chunk of another version and chunks of other tags are skipped.
	writeContainer( file("t.dat"), [](content::ContainerWriter& w) {
		w.beginChunk( content::ContainerWriter::tag("SPRT"), 1 );
		w.endChunk();
		w.beginChunk( TEXT, 2 );
		w.writeRaw( "\0\0\0\0", 4 );
		w.endChunk();
		enFi().writeChunk( w );
	} );
	lang::Ptr<game::TextGroupSet> set = open( "t.dat" );
	EXPECT_EQ( locales(*set), (std::vector<std::string>{"en", "fi"}) );
	EXPECT_EQ( set->loadTextGroup("fi")->get("BYE"), "Hei hei" );

	writeContainer( file("long.dat"), [](content::ContainerWriter& w) {
		enFi().writeChunk( w );
		// The header declares one byte more than the body has, which is enough for open() to throw
		// while it reads the codes.
		w.setTotalLength( unsigned(w.bodySize() + 1) );
	} );
	EXPECT_EQ( messageOf<io::IOException>([&] {open( "long.dat" );}), "Malformed JU3D file: " + file("long.dat") );

	// Without a TEXT chunk the codes stay as they were.
	writeContainer( file("none.dat"), [](content::ContainerWriter&) {} );
	lang::Ptr<game::TextGroupSet> none = open( "none.dat" );
	EXPECT_EQ( none->getLocales().size(), 0 );

	// A sub-chunk claiming more than the data ends the walk; LIDS is read by its contents.
	writeContainer( file("huge.dat"), [](content::ContainerWriter& w) {
		w.beginChunk( TEXT, 1 );
		w.beginSubChunk( LDAT );
		content::TextData::writeStrings( w.data(), {"en"}, true );
		w.endSubChunk();
		// 0xFFFFFFF8 is 4294967288 unsigned but -8 as a signed 32-bit value, so a signed addition
		// would step backwards. For LIDS the claim has no effect, as its strings tell where it
		// ends, and the walk goes on to XTRA.
		w.writeSubChunkHeader( LIDS, 0xFFFFFFF8u );
		content::TextData::writeStrings( w.data(), {"A"}, true );
		w.writeSubChunkHeader( content::ContainerWriter::tag("XTRA"), 0xFFFFFFF8u );
		// This TXGP does not claim too much itself, but the length claimed by XTRA ends the walk
		// before it is reached, so "en" loads as null.
		w.writeSubChunkHeader( TXGP, 3 );
		content::TextData::writeStrings( w.data(), {"a"}, false );
		w.endChunk();
	} );
	lang::Ptr<game::TextGroupSet> huge = open( "huge.dat" );
	EXPECT_EQ( huge->getLocales().size(), 1 );
	EXPECT_EQ( huge->loadTextGroup("en"), nullptr );
	EXPECT_EQ( messageOf<lang::Exception>([&] {huge->getTextGroup( "en" );}),
		"Trying to get TextGroup for language which is not loaded. Language: \"en\"" );
}

TEST_F(TextGroupSetTest, OlderForm)
{
	content::TextData data;
	data.locales = {"en", "fi", "sv"};
	data.ids = {"ONE", "TWO"};
	data.texts = {{"one", "two"}, {"yksi", "kaksi"}, {"ett", "tv\xC3\xA5"}};
	lang::Ptr<game::TextGroupSet> set = write( data, true );
	EXPECT_EQ( locales(*set), (std::vector<std::string>{"en", "fi", "sv"}) );
	// Loading in another order than that of the file shows that each locale is found by itself,
	// not by reading on from the previous one. The bytes C3 A5 are one letter in UTF-8 and must
	// come back unchanged.
	EXPECT_EQ( set->loadTextGroup("sv")->get("TWO"), "tv\xC3\xA5" );
	EXPECT_EQ( set->loadTextGroup("en")->get("ONE"), "one" );
	EXPECT_EQ( set->loadTextGroup("fi")->get("TWO"), "kaksi" );

	// Cut short: stream errors propagate and the loaded groups stay.
	std::vector<unsigned char> bytes;
	{
		io::ByteArrayOutputStream out;
		data.writeOlderForm( out );
		// The end is counted from size(), and taking off 2 bytes leaves the data of "sv"
		// incomplete.
		bytes.assign( out.array().begin(), out.array().begin() + out.size() - 2 );
	}
	writeBytes( file("t.dat"), bytes );
	EXPECT_EQ( messageOf<io::IOException>([&] {set->loadTextGroup( "sv" );}),
		"Unexpected end of file in " + file("t.dat") + "." );
	// A failed load must not drop the group it was to replace: the old "sv" texts are still there,
	// so a new group may take the place only after it has been read in full.
	EXPECT_EQ( set->getTextGroup("en")->get("TWO"), "two" );
	EXPECT_EQ( set->getTextGroup("sv")->get("TWO"), "tv\xC3\xA5" );
}

TEST_F(TextGroupSetTest, OlderFormOffsetsNeverMoveBackwards)
{
	// A negative offset counts as a huge one: the skip stops at the end, so
	// an id list of 0 reads an empty group instead of going back.
	std::vector<unsigned char> bytes = {0, 0, 0, 0, 5, 1, 0, 2, 'e', 'n', 0, 0, 0xFF, 0xFF, 0xFF, 0xF0};
	// The last four bytes, 0xFFFFFFF0, are -16 as a signed 32-bit integer and 4294967280 unsigned,
	// far beyond the end of this 16-byte file.
	writeBytes( file("t.dat"), bytes );
	lang::Ptr<game::TextGroupSet> set = open( "t.dat" );
	EXPECT_EQ( locales(*set), (std::vector<std::string>{"en"}) );
	// The group must exist and be empty, unlike a container with no TXGP for the locale, which
	// gives null.
	game::TextGroup* en = set->loadTextGroup( "en" );
	ASSERT_NE( en, nullptr );
	lang::Array<lang::String> ids;
	en->getIDs( ids );
	EXPECT_EQ( ids.size(), 0 );
}

TEST(TextGroupTest, GetAddsMissingIds)
{
	lang::Ptr<game::TextGroup> group = new game::TextGroup;
	const game::TextGroup& constGroup = *group;
	// get adds an unknown id with the id itself as its text, even through a const reference, so a
	// lookup can change the group.
	EXPECT_EQ( constGroup.get("MISSING"), "MISSING" );
	lang::Array<lang::String> ids;
	group->getIDs( ids );
	ASSERT_EQ( ids.size(), 1 );
	EXPECT_EQ( ids[0], "MISSING" );

	lang::Ptr<game::TextFormatter> f = new game::TextFormatter;
	f->addPair( "%", "x", false );
	// Unlike get, getFormatted does not add an id the group lacks, so the count stays 1. It also
	// shows that getIDs refills the array: appending would make it 2.
	EXPECT_EQ( group->getFormatted("OTHER", *f), "" );
	group->getIDs( ids );
	EXPECT_EQ( ids.size(), 1 );
	EXPECT_EQ( group->getFormatted("MISSING", *f), "MISSING" );
}

TEST(TextFormatterTest, Cases)
{
	lang::Ptr<game::TextGroup> group = new game::TextGroup;
	group->get( "NAME" );	// NAME -> NAME

	lang::Ptr<game::TextFormatter> f = new game::TextFormatter;
	f->addPair( "%n", "7", false );
	EXPECT_EQ( f->format("a %n b %n", nullptr), "a 7 b 7" );
	f->removePair( "%n" );
	EXPECT_EQ( f->format("a %n", nullptr), "a %n" );

	// The replacement contains the key, so text already put in must not be searched again, or X
	// would grow without end.
	f->addPair( "X", "XX", false );
	EXPECT_EQ( f->format("X", nullptr), "XX" );
	EXPECT_EQ( f->format("aXbX", nullptr), "aXXbXX" );
	f->addPair( "X", "Y", false );		// replaces the pair
	EXPECT_EQ( f->format("XX", nullptr), "YY" );
	f->removePair( "X" );

	// true marks the value as a text id to look up in the group; with a null group the id itself
	// is inserted.
	f->addPair( "{who}", "NAME", true );
	EXPECT_EQ( f->format("hi {who}", nullptr), "hi NAME" );
	EXPECT_EQ( f->format("hi {who}", group), "hi NAME" );
	f->addPair( "{who}", "PLAYER", true );
	EXPECT_EQ( f->format("hi {who}!", group), "hi PLAYER!" );		// an id the group lacks shows as itself
	f->removePair( "{who}" );

	f->addPair( "", "nothing", false );
	EXPECT_EQ( f->format("abc", nullptr), "abc" );
	EXPECT_EQ( f->format("", nullptr), "" );
}

TEST(TextFormatterTest, LookupsThatGrowTheGroupLeaveTheTextIntact)
{
	// Every text id lookup adds an id: the group's table grows while the text
	// being formatted, and each looked-up text, came from it.
	lang::Ptr<game::TextGroup> group = new game::TextGroup;
	std::string text;
	lang::Ptr<game::TextFormatter> f = new game::TextFormatter;
	for (int i = 0; i < 200; ++i)
	{
		// The closing bracket keeps a short key from matching inside a longer one: "<1>" does not
		// occur in "<19>".
		const std::string key = "<" + std::to_string(i) + ">";
		text += key;
		f->addPair( key.c_str(), ("ID" + std::to_string(i)).c_str(), true );
	}
	// The text to format is a text of the group, and one more id it lacks.
	group->get( text.c_str() );
	// get has just stored the text under itself as id, so the string being formatted belongs to
	// the group while the lookups add 200 more ids to that same group.
	const lang::String formatted = group->getFormatted( text.c_str(), *f );
	EXPECT_EQ( formatted.length(), int(text.length()) );		// "<i>" -> "IDi" keeps the length
	EXPECT_EQ( formatted.indexOf("<"), -1 );
	EXPECT_NE( formatted.indexOf("ID199"), -1 );
}

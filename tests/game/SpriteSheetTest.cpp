/*
 * Checks how game::SpriteSheet loads sprite files and how it behaves when filled by hand. Most
 * tests write a small file into the fixture's folder, valid or deliberately malformed, construct a
 * sheet from it, then compare its sprites, image size and recorded createImage calls with what was
 * written. Loading happens inside the constructor, so a bad file shows up as an io::IOException
 * from construction. The last two tests build sheets without a file and exercise creation,
 * replacement, removal and number range.
 */
#include "ContentFixture.h"

#include <content/SheetData.h>
#include <game/SpriteSheet.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <unistd.h>

using namespace gametest;

namespace
{

const int SPRT = content::ContainerWriter::tag( "SPRT" );
const int OTHR = content::ContainerWriter::tag( "OTHR" );

// Every number in a record differs from its neighbours, so two swapped fields cannot pass
// unnoticed, and the negative pivots of B show that the sign survives. The order is name,
// position, size, pivot.
content::SheetData twoSprites( const std::string& image = "sheet.png" )
{
	content::SheetData sheet;
	sheet.image = image;
	sheet.sprites.push_back( {"A", 1, 2, 3, 4, 5, 6} );
	sheet.sprites.push_back( {"B", 10, 20, 30, 40, -5, -6} );
	return sheet;
}

void expectSprite( const game::Sprite* s, int x, int y, int w, int h, int px, int py )
{
	// ASSERT leaves only this helper, which prevents the null dereference below; the calling test
	// carries on.
	ASSERT_NE( s, nullptr );
	EXPECT_EQ( s->getPositionInSheetX(), x );
	EXPECT_EQ( s->getPositionInSheetY(), y );
	EXPECT_EQ( s->getWidth(), w );
	EXPECT_EQ( s->getHeight(), h );
	EXPECT_EQ( s->getPivotX(), px );
	EXPECT_EQ( s->getPivotY(), py );
}

// Both images exist before each test, with different sizes, so getWidth() alone tells which one a
// sheet ended up with: 100 for sheet.png, 16 for other.png.
class SpriteSheetTest : public ContentTest
{
protected:
	void SetUp() override
	{
		writePng( file("sheet.png"), 100, 60 );
		writePng( file("other.png"), 16, 8 );
	}

	lang::Ptr<game::SpriteSheet> load( const std::string& name )
	{
		return new game::SpriteSheet( &m_context, file(name).c_str() );
	}
};

} // namespace

TEST_F(SpriteSheetTest, HeaderlessAndChunkedFilesReadAlike)
{
	writeFile( file("old.dat"), [](io::OutputStream& out) {twoSprites().writeHeaderless( out );} );
	writeFile( file("new.dat"), [](io::OutputStream& out) {twoSprites().writeContainer( out );} );
	for (const char* name : {"old.dat", "new.dat"})
	{
		SCOPED_TRACE( name );
		lang::Ptr<game::SpriteSheet> sheet = load( name );
		ASSERT_NE( sheet->getImage(), nullptr );
		EXPECT_EQ( sheet->getWidth(), 100 );
		EXPECT_EQ( sheet->getHeight(), 60 );
		EXPECT_EQ( sheet->getSprites().size(), 2 );
		expectSprite( sheet->getSprite("A"), 1, 2, 3, 4, 5, 6 );
		expectSprite( sheet->getSprite("B"), 10, 20, 30, 40, -5, -6 );
		EXPECT_EQ( sheet->getSprite("A")->getSheet(), sheet.ptr() );
		EXPECT_EQ( sheet->getSprite("C"), nullptr );
	}
	// One image per loaded file: two files in the loop, two calls.
	EXPECT_EQ( m_context.m_createImageCalls, 2 );
	const std::vector<const testgr::Call*> created = m_context.calls( "createImage" );
	ASSERT_EQ( created.size(), 2u );
	EXPECT_EQ( created[0]->text, file("sheet.png") );
}

TEST_F(SpriteSheetTest, ChunksOfOtherTagsBeforeAndAfterAreSkipped)
{
	writeContainer( file("s.dat"), [](content::ContainerWriter& w) {
		// The foreign chunk comes first, so the sprites are found only if the skip lands exactly
		// on the next header.
		w.beginChunk( OTHR, 1 );
		w.writeRaw( "garbage", 7 );
		w.endChunk();
		twoSprites().writeChunk( w );
		w.beginSubChunk( OTHR );		// another tag without a version
		w.writeRaw( "xyz", 3 );
		w.endSubChunk();
	} );
	lang::Ptr<game::SpriteSheet> sheet = load( "s.dat" );
	EXPECT_EQ( sheet->getSprites().size(), 2 );
	expectSprite( sheet->getSprite("B"), 10, 20, 30, 40, -5, -6 );
}

TEST_F(SpriteSheetTest, UnsupportedVersionYieldsNoImageAndNoSprites)
{
	writeContainer( file("s.dat"), [](content::ContainerWriter& w) {
		// Version 1 is the one that loads elsewhere in these tests; version 2 must be passed over
		// before its image is created.
		twoSprites().writeChunk( w, 2 );
		w.beginChunk( OTHR, 1 );
		// A well-formed sprite body under a foreign tag: the tag decides what is read, not the
		// contents.
		twoSprites().writeBody( w.data() );
		w.endChunk();
	} );
	lang::Ptr<game::SpriteSheet> sheet = load( "s.dat" );
	EXPECT_EQ( sheet->getImage(), nullptr );
	EXPECT_EQ( sheet->getSprites().size(), 0 );
	EXPECT_EQ( m_context.m_createImageCalls, 0 );
	// A sheet without an image answers 0 for its size.
	EXPECT_EQ( sheet->getWidth(), 0 );
	EXPECT_EQ( sheet->getHeight(), 0 );
	// Sprites made on it later draw nothing.
	sheet->createSprite( "X", 0, 0, 4, 4, 0, 0 );
	// True means the name was found, even though no draw call results. An unknown name gives
	// false, see CreateRemoveAndLookUp.
	EXPECT_TRUE( sheet->drawSprite(&m_context, "X", 0.f, 0.f, game::Anchor()) );
	EXPECT_TRUE( draws().empty() );
}

// A stated total length of zero, or one smaller than the real body, is accepted; one that promises
// more than the file holds is rejected.
TEST_F(SpriteSheetTest, TotalLength)
{
	const content::SheetData sheet = twoSprites();
	int body = 0;
	// This must stay ahead of long.dat, whose length is one more than the body size stored here.
	writeContainer( file("exact.dat"), [&](content::ContainerWriter& w) {sheet.writeChunk( w ); body = w.bodySize();} );
	writeContainer( file("zero.dat"), [&](content::ContainerWriter& w) {sheet.writeChunk( w ); w.setTotalLength( 0 );} );
	writeContainer( file("short.dat"), [&](content::ContainerWriter& w) {sheet.writeChunk( w ); w.setTotalLength( 5 );} );
	writeContainer( file("long.dat"), [&](content::ContainerWriter& w) {
		sheet.writeChunk( w );
		w.setTotalLength( unsigned(body + 1) );
	} );
	// As a signed 32-bit number 0x80000000 is negative, so a signed comparison would take it for a
	// short length and let it through.
	writeContainer( file("huge.dat"), [&](content::ContainerWriter& w) {sheet.writeChunk( w ); w.setTotalLength( 0x80000000u );} );

	// The temporary Ptr lives to the end of the statement, so the sheet is still there when its
	// sprites are counted.
	for (const char* name : {"exact.dat", "zero.dat", "short.dat"})
		EXPECT_EQ( load(name)->getSprites().size(), 2 ) << name;
	for (const char* name : {"long.dat", "huge.dat"})
	{
		const std::string path = file( name );
		EXPECT_EQ( messageOf<io::IOException>([&] {game::SpriteSheet sheet( &m_context, path.c_str() );}),
			"Malformed JU3D file: " + path );
	}
}

TEST_F(SpriteSheetTest, StreamAndImageErrorsPropagate)
{
	// Body cut short inside the second record.
	writeContainer( file("cut.dat"), [](content::ContainerWriter& w) {
		io::ByteArrayOutputStream body;
		io::DataOutputStream data( &body );
		twoSprites().writeBody( data );
		// The header states the full body size while three bytes fewer follow, so the reader runs
		// out of data in the middle of a record.
		w.writeChunkHeader( SPRT, unsigned(body.size()), 1 );
		w.writeRaw( body.array().begin(), body.size() - 3 );
	} );
	// A negative string length.
	writeContainer( file("negative.dat"), [](content::ContainerWriter& w) {
		w.beginChunk( SPRT, 1 );
		// Both bytes have their top bit set, so the 16-bit length is negative whichever byte comes
		// first.
		w.writeRaw( "\xFF\xFE", 2 );
		w.endChunk();
	} );
	// An image that is not there.
	writeFile( file("missing.dat"), [](io::OutputStream& out) {twoSprites( "nothere.png" ).writeContainer( out );} );

	EXPECT_EQ( messageOf<io::IOException>([&] {load( "cut.dat" );}), "Unexpected end of file in " + file("cut.dat") + "." );
	EXPECT_EQ( messageOf<io::IOException>([&] {load( "negative.dat" );}), "Invalid UTF-8 data in " + file("negative.dat") + "." );
	EXPECT_NE( messageOf<io::IOException>([&] {load( "missing.dat" );}), "" );
	EXPECT_NE( messageOf<io::IOException>([&] {load( "nosuchfile.dat" );}), "" );
}

TEST_F(SpriteSheetTest, LaterRecordsReplaceEarlierOnesOfTheSameName)
{
	content::SheetData data = twoSprites();
	data.sprites.push_back( {"A", 7, 7, 7, 7, 7, 7} );
	writeFile( file("s.dat"), [&](io::OutputStream& out) {data.writeContainer( out );} );
	lang::Ptr<game::SpriteSheet> sheet = load( "s.dat" );
	// Three records but two names, so the count is 2.
	EXPECT_EQ( sheet->getSprites().size(), 2 );
	expectSprite( sheet->getSprite("A"), 7, 7, 7, 7, 7, 7 );
}

TEST_F(SpriteSheetTest, ZeroAndNegativeCountsGiveNoSprites)
{
	// The count is a signed 16-bit value. Taken as unsigned, -1 would become 65535 and the loader
	// would run on into the stray "A" and past the end. The image is still created because its
	// name precedes the count.
	for (int count : {0, -1})
	{
		writeFile( file("s.dat"), [&](io::OutputStream& out) {
			io::DataOutputStream data( &out );
			data.writeUTF( "sheet.png" );
			data.writeShort( count );
			data.writeUTF( "A" );		// a record the count does not cover
		} );
		lang::Ptr<game::SpriteSheet> sheet = load( "s.dat" );
		EXPECT_NE( sheet->getImage(), nullptr ) << count;
		EXPECT_EQ( sheet->getSprites().size(), 0 ) << count;
	}
}

TEST_F(SpriteSheetTest, LengthsNeverMoveBackwardsNorLoop)
{
	// Another tag claiming 0xFFFFFFF8 bytes: the skip stops at the end.
	writeContainer( file("huge.dat"), [](content::ContainerWriter& w) {
		twoSprites().writeChunk( w );
		// 0xFFFFFFF8 is -8 when taken as signed, which would move the reading position backwards.
		w.writeChunkHeader( OTHR, 0xFFFFFFF8u, 1 );
		w.writeRaw( "abc", 3 );
	} );
	EXPECT_EQ( load("huge.dat")->getSprites().size(), 2 );

	// Own tag, unsupported version, lengths 0 and 1: nothing is skipped back.
	writeContainer( file("zero.dat"), [](content::ContainerWriter& w) {
		w.writeChunkHeader( SPRT, 0, 9 );
		// This header claims one byte but none follows. Taking that byte from the next header
		// would misalign everything after it, and the two sprites would be lost.
		w.writeChunkHeader( SPRT, 1, 9 );
		w.writeSubChunkHeader( OTHR, 0 );		// another tag: tag and length only
		twoSprites().writeChunk( w );
	} );
	EXPECT_EQ( load("zero.dat")->getSprites().size(), 2 );

	// Own tag, unsupported version, length 0xFFFFFFF8.
	writeContainer( file("huge2.dat"), [](content::ContainerWriter& w) {
		w.writeChunkHeader( SPRT, 0xFFFFFFF8u, 2 );
		twoSprites().writeChunk( w );
	} );
	// Here the oversized skip swallows the valid chunk behind it, so the sheet is empty, yet no
	// exception is raised.
	EXPECT_EQ( load("huge2.dat")->getSprites().size(), 0 );

	// A header cut short fails as a read past the end.
	writeContainer( file("cut.dat"), [](content::ContainerWriter& w) {
		twoSprites().writeChunk( w );
		// Skipping past the end is tolerated, but a partial tag is not treated as a normal end of
		// file.
		w.writeRaw( "SPR", 3 );
	} );
	EXPECT_NE( messageOf<io::IOException>([&] {load( "cut.dat" );}), "" );
}

TEST_F(SpriteSheetTest, LaterChunkReplacesTheImageAndKeepsEarlierSprites)
{
	content::SheetData second;
	second.image = "other.png";
	second.sprites.push_back( {"C", 1, 1, 2, 2, 0, 0} );
	writeContainer( file("s.dat"), [&](content::ContainerWriter& w) {
		twoSprites().writeChunk( w );
		second.writeChunk( w );
	} );
	lang::Ptr<game::SpriteSheet> sheet = load( "s.dat" );
	EXPECT_EQ( m_context.m_createImageCalls, 2 );
	EXPECT_EQ( sheet->getWidth(), 16 );
	// A and B from the first chunk plus C from the second.
	EXPECT_EQ( sheet->getSprites().size(), 3 );
	expectSprite( sheet->getSprite("B"), 10, 20, 30, 40, -5, -6 );
}

TEST_F(SpriteSheetTest, ImagePathIsTheContainersFolderAndTheName)
{
	std::filesystem::create_directories( file("sub") );
	writePng( file("sub/pic.png"), 4, 4 );
	writeFile( file("sub/s.dat"), [](io::OutputStream& out) {twoSprites( "pic.png" ).writeContainer( out );} );
	load( "sub/s.dat" );
	ASSERT_EQ( m_context.calls("createImage").size(), 1u );
	EXPECT_EQ( m_context.calls("createImage")[0]->text, file("sub/pic.png") );

	// A container named without a folder: the image name alone.
	char cwd[4096];
	ASSERT_NE( getcwd(cwd, sizeof(cwd)), nullptr );
	// The working directory belongs to the whole process, so it is restored on both the normal and
	// the throwing path; otherwise later tests would run in the wrong folder.
	ASSERT_EQ( chdir(file("sub").c_str()), 0 );
	try
	{
		game::SpriteSheet sheet( &m_context, "s.dat" );
	}
	catch (...)
	{
		ASSERT_EQ( chdir(cwd), 0 );
		throw;
	}
	ASSERT_EQ( chdir(cwd), 0 );
	ASSERT_EQ( m_context.calls("createImage").size(), 2u );
	EXPECT_EQ( m_context.calls("createImage")[1]->text, "pic.png" );
}

TEST_F(SpriteSheetTest, CreateRemoveAndLookUp)
{
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet( nullptr );
	EXPECT_EQ( sheet->getImage(), nullptr );
	game::Sprite* a = sheet->createSprite( "A", 1, 2, 3, 4, 5, 6 );
	EXPECT_EQ( sheet->getSprite("A"), a );
	// The second A takes the place of the first, so the size stays 1 and the pointer a is not used
	// again.
	game::Sprite* b = sheet->createSprite( "A", 9, 9, 9, 9, 9, 9 );
	EXPECT_EQ( sheet->getSprite("A"), b );
	EXPECT_EQ( sheet->getSprites().size(), 1 );
	sheet->removeSprite( "A" );
	// Removing an unknown name has no effect.
	sheet->removeSprite( "nothing" );
	EXPECT_EQ( sheet->getSprite("A"), nullptr );
	EXPECT_FALSE( sheet->drawSprite(&m_context, "A", 0.f, 0.f, game::Anchor()) );
	EXPECT_FALSE( sheet->drawSprite(&m_context, "A", 0.f, 0.f, 5.f, 5.f, game::Anchor()) );
}

TEST_F(SpriteSheetTest, SpriteNumbersAreTruncatedTo16Bits)
{
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet( nullptr );
	// Values wrap modulo 65536 into -32768..32767: 70000 - 65536 = 4464, -40000 + 65536 = 25536,
	// 65535 becomes -1 and 32768 becomes -32768.
	expectSprite( sheet->createSprite("A", 70000, -40000, 65535, 32768, 65536 + 7, -65536 - 7), 4464, 25536, -1, -32768, 7, -7 );
}

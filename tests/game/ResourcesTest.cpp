/*
 * Checks the resource cache on content files written to a temporary folder, drawing into a context
 * that records its calls. Most tests write files, load them through m_res, then compare what the
 * getters return or what was drawn. Two structures must stay in step throughout: the cached
 * objects, keyed by file base name, and one registry that maps sprite names to the sheet or
 * composite set that owns them. Replacing, releasing or failing to load an object is therefore
 * checked on both. Sheets are loaded before the composites that use their sprites, and the draw
 * log is cleared before a draw that is to be examined alone.
 */
#include "ResourcesFixture.h"

#include <game/BitmapFont.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <functional>

using namespace gametest;
using game::Anchor;
using game::Resources;

namespace
{

// Draws with the sprite's own pivot on the given point, whereas TOPLEFT puts its upper left corner
// there and ignores the pivot.
const Anchor PIVOT( Anchor::VPIVOT, Anchor::HPIVOT );
const Anchor TOPLEFT( Anchor::TOP, Anchor::LEFT );

/** A registry entry in comparable form. */
struct EntryView
{
	// 1 for a sprite of a sheet, 2 for a composite, 0 for a name that is not registered.
	int				kind;
	// The cache key of the sheet or set that registered the name, copied so that a snapshot
	// outlasts changes to the registry.
	std::string		owner;
	// Compared by address, so an equal sprite in a reloaded sheet still counts as a different
	// entry.
	const void*		pointer;
	bool operator==( const EntryView& o ) const	{return kind == o.kind && owner == o.owner && pointer == o.pointer;}
};

// Lets GoogleTest print an entry when a comparison fails. It has to be in the namespace of
// EntryView to be found by argument-dependent lookup.
std::ostream& operator<<( std::ostream& out, const EntryView& e )
{
	return out << "{" << e.kind << ", \"" << e.owner << "\", " << e.pointer << "}";
}

EntryView view( const Resources::SpriteEntry& e )
{
	return {e.m_kind, e.m_owner.c_str(), e.m_pointer};
}

} // namespace

// --- keys and loading -------------------------------------------------------

TEST_F(ResourcesTest, KeyIsTheBaseNameAndThePathIsJoined)
{
	writeMenuSheet();
	game::SpriteSheet* sheet = m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	ASSERT_NE( sheet, nullptr );
	EXPECT_EQ( m_res.getSpriteSheet("menu_sheet"), sheet );
	EXPECT_EQ( m_res.getSpriteSheet("images/menu_sheet.dat"), nullptr );
	ASSERT_EQ( m_context.count("createImage"), 1 );
	// The sheet file names just "menu.png"; the image is looked for beside the sheet, not in the
	// base path.
	EXPECT_EQ( m_context.calls("createImage")[0]->text, file("images/menu.png") );

	// Releases derive the key from a file name too; two folders' files share a key.
	writeSheet( "other/menu_sheet.dat", "x.png", 4, 4, {{"Z", 0, 0, 1, 1, 0, 0}} );
	// The key ignores the folder, so this request finds the first sheet and returns it without
	// loading the other file, whose sprite Z does not get in.
	EXPECT_EQ( m_res.createSpriteSheet("other/menu_sheet.dat", false), sheet );
	// Neither the folder nor the extension matters for a release: both are stripped, which leaves
	// "menu_sheet". The sheet's sprite names go with it.
	m_res.releaseSpriteSheet( "elsewhere/menu_sheet.png" );
	EXPECT_EQ( m_res.getSpriteSheet("menu_sheet"), nullptr );
	EXPECT_EQ( m_res.getSprite("A"), nullptr );
}

TEST_F(ResourcesTest, ReloadReadsTheFileAgainAndTheRegistryFollows)
{
	writeMenuSheet();
	game::SpriteSheet* first = m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	// With false as the second argument a cached sheet is returned as it is; the image count
	// staying at 1 proves that nothing was read again.
	EXPECT_EQ( m_res.createSpriteSheet("images/menu_sheet.dat", false), first );
	EXPECT_EQ( m_context.m_createImageCalls, 1 );

	game::SpriteSheet* second = m_res.createSpriteSheet( "images/menu_sheet.dat", true );
	EXPECT_EQ( m_context.m_createImageCalls, 2 );
	ASSERT_NE( second, first );
	EXPECT_EQ( m_res.getSpriteSheet("menu_sheet"), second );
	// The registry must point into the new sheet. An entry left over from the first would refer to
	// a sprite the cache no longer holds.
	EXPECT_EQ( m_res.getSprite("A"), second->getSprite("A") );
	EXPECT_EQ( m_res.getSprite("B"), second->getSprite("B") );

	m_context.clearLog();
	m_res.drawSprite( "A", 50.f, 60.f, PIVOT );
	ASSERT_EQ( drawn().size(), 1u );
	// A has its pivot at (5, 10), so drawing it at (50, 60) puts its corner at (45, 50).
	EXPECT_EQ( drawn()[0], (Draw{second->getImage(), 45, 50, 0, 0, 10, 20}) );
}

TEST_F(ResourcesTest, ReloadRemovesTheOldNamesThenRegistersTheNewOnes)
{
	writeMenuSheet();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	// The new content drops B, shrinks A from 10 x 20 to 4 x 4 and adds D, so one reload covers a
	// removed, a changed and a new name.
	writeSheet( "images/menu_sheet.dat", "menu.png", 128, 64, {{"A", 0, 0, 4, 4, 0, 0}, {"D", 4, 0, 4, 4, 0, 0}} );
	game::SpriteSheet* sheet = m_res.createSpriteSheet( "images/menu_sheet.dat", true );

	EXPECT_EQ( m_res.getSprite("B"), nullptr );
	EXPECT_EQ( m_res.getSprite("A"), sheet->getSprite("A") );
	EXPECT_EQ( m_res.getSprite("D"), sheet->getSprite("D") );
	EXPECT_EQ( m_res.getSpriteWidth("A"), 4 );
}

TEST_F(ResourcesTest, RegistryKinds)
{
	writeMenuSheet();
	writeHouse();
	game::SpriteSheet* sheet = m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	game::CompoSpriteSet* set = m_res.createCompoSpriteSet( "images/house.dat", false );
	game::CompoSprite* house = set->getCompoSprite( "HOUSE" );
	ASSERT_NE( house, nullptr );

	// The owner is the cache key, "menu_sheet", and not the path that was loaded.
	EXPECT_EQ( view(m_res.getSpriteEntry("A")), (EntryView{1, "menu_sheet", sheet->getSprite("A")}) );
	EXPECT_EQ( view(m_res.getSpriteEntry("HOUSE")), (EntryView{2, "house", house}) );
	EXPECT_EQ( view(m_res.getSpriteEntry("NOTHING")), (EntryView{0, "", nullptr}) );

	EXPECT_EQ( m_res.getSprite("A"), sheet->getSprite("A") );
	// Sprites and composites share one registry, but the getters check the kind: asking for the
	// wrong one gives null, not a pointer of the wrong type.
	EXPECT_EQ( m_res.getSprite("HOUSE"), nullptr );
	EXPECT_EQ( m_res.getCompoSprite("HOUSE"), house );
	EXPECT_EQ( m_res.getCompoSprite("A"), nullptr );
	// The find methods go from a sprite's name to its owner, while getCompoSpriteSet below takes
	// the owner's key.
	EXPECT_EQ( m_res.findSpriteSheet("A"), sheet );
	EXPECT_EQ( m_res.findSpriteSheet("HOUSE"), nullptr );
	EXPECT_EQ( m_res.findCompoSpriteSet("HOUSE"), set );
	EXPECT_EQ( m_res.findCompoSpriteSet("A"), nullptr );
	EXPECT_EQ( m_res.findSpriteSheet("NOTHING"), nullptr );
	EXPECT_EQ( m_res.getCompoSpriteSet("house"), set );
}

TEST_F(ResourcesTest, SizesAndPivotsOfSpritesAndComposites)
{
	writeMenuSheet();
	writeHouse();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	m_res.createCompoSpriteSet( "images/house.dat", false );
	game::CompoSprite* house = m_res.getCompoSprite( "HOUSE" );

	EXPECT_EQ( m_res.getSpriteWidth("A"), 10 );
	EXPECT_EQ( m_res.getSpriteHeight("A"), 20 );
	EXPECT_EQ( m_res.getSpritePivotX("A"), 5 );
	EXPECT_EQ( m_res.getSpritePivotY("A"), 10 );
	// The expected values come from the composite itself, so this checks that the name lookup also
	// serves composites, not how their bounds are computed.
	EXPECT_EQ( m_res.getSpriteWidth("HOUSE"), house->getWidth() );
	EXPECT_EQ( m_res.getSpriteHeight("HOUSE"), house->getHeight() );
	EXPECT_EQ( m_res.getSpritePivotX("HOUSE"), house->getPivotX() );
	EXPECT_EQ( m_res.getSpritePivotY("HOUSE"), house->getPivotY() );
	// "house" is the key of the set, not a sprite name. Names are case-sensitive, so it does not
	// find HOUSE, and unknown names measure 0 instead of throwing.
	for (const char* unknown : {"", "Z", "house"})
	{
		EXPECT_EQ( m_res.getSpriteWidth(unknown), 0 );
		EXPECT_EQ( m_res.getSpriteHeight(unknown), 0 );
		EXPECT_EQ( m_res.getSpritePivotX(unknown), 0 );
		EXPECT_EQ( m_res.getSpritePivotY(unknown), 0 );
	}
}

// --- the shared registry ----------------------------------------------------

TEST_F(ResourcesTest, ReleasingEitherOfTwoSheetsSharingANameUnregistersIt)
{
	writeMenuSheet();
	writeSecondSheet();
	// Both sheets define B. Each is released in turn, so the test covers the loss of the sheet
	// that owns the entry and of the one whose entry was overwritten.
	for (const char* released : {"images/menu_sheet.dat", "other/second.dat"})
	{
		SCOPED_TRACE( released );
		m_res.createSpriteSheet( "images/menu_sheet.dat", false );
		m_res.createSpriteSheet( "other/second.dat", false );
		m_context.clearLog();
		m_res.drawSprite( "B", 0.f, 0.f, TOPLEFT );
		ASSERT_EQ( drawn().size(), 1u );
		// The sheet loaded last wins the shared name.
		EXPECT_EQ( drawn()[0].image, imageOf("second") );

		m_res.releaseSpriteSheet( released );
		m_context.clearLog();
		m_res.drawSprite( "B", 0.f, 0.f, TOPLEFT );
		EXPECT_TRUE( drawn().empty() );
		// The entry goes even when the other sheet, still cached, has a B of its own: names are
		// removed without a look at the owner, and nothing falls back to the remaining sheet.
		EXPECT_EQ( m_res.getSpriteEntry("B").m_kind, 0 );

		// Empties the cache for the next round. One of the two sheets is already gone, and
		// releasing it again does nothing.
		m_res.releaseSpriteSheet( "images/menu_sheet.dat" );
		m_res.releaseSpriteSheet( "other/second.dat" );
		EXPECT_EQ( m_res.getSprite("A"), nullptr );
		EXPECT_EQ( m_res.getSprite("C"), nullptr );
	}
}

TEST_F(ResourcesTest, FailedSheetLoadChangesNothing)
{
	writeMenuSheet();
	game::SpriteSheet* sheet = m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	// The sheet file stays and just its image goes, so the reload fails halfway, after the sprite
	// data could be read.
	std::filesystem::remove( file("images/menu.png") );

	EXPECT_THROW( m_res.createSpriteSheet("images/menu_sheet.dat", true), lang::Exception );
	EXPECT_THROW( m_res.createSpriteSheet("images/missing.dat", false), io::IOException );
	EXPECT_EQ( m_res.getSpriteSheet("menu_sheet"), sheet );
	EXPECT_EQ( m_res.getSpriteSheet("missing"), nullptr );
	// The old sheet and its entries survive, so a reload must finish building the new sheet before
	// it touches the cache or the registry.
	EXPECT_EQ( m_res.getSprite("A"), sheet->getSprite("A") );
	EXPECT_EQ( m_res.getSprite("B"), sheet->getSprite("B") );
}

TEST_F(ResourcesTest, FailedCompositeLoadChangesNothing)
{
	writeMenuSheet();
	writeHouse();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	game::CompoSpriteSet* set = m_res.createCompoSpriteSet( "images/house.dat", false );

	// Covers the sheet's sprites, the loaded composite, a composite that appears just in the
	// failing files, and a sprite that is in no file.
	const std::vector<std::string> names = {"A", "B", "HOUSE", "SHED", "Z"};
	auto snapshot = [&] {
		std::vector<EntryView> out;
		for (const std::string& n : names)
			out.push_back( view(m_res.getSpriteEntry(n.c_str())) );
		return out;
	};
	const std::vector<EntryView> before = snapshot();

	// A part whose sprite is not loaded: the set fails, as a new set and as a reload.
	writeCompo( "images/house.dat", {{"SHED", {{"A", 0, 0}}, {}}, {"HOUSE", {{"Z", 0, 0}}, {}}} );
	// In both files something valid comes before the missing Z: a complete SHED in the first, a
	// part A in the second. Registering composites while they are being read would leave SHED
	// behind and show up in the snapshot.
	writeCompo( "images/shed.dat", {{"SHED", {{"A", 0, 0}, {"Z", 1, 1}}, {}}} );
	EXPECT_EQ( messageOf<lang::Exception>([&] {m_res.createCompoSpriteSet( "images/house.dat", true );}),
		"Sprite \"Z\" not loaded while loading " + file("images/house.dat") );
	EXPECT_THROW( m_res.createCompoSpriteSet("images/shed.dat", false), lang::Exception );

	EXPECT_EQ( snapshot(), before );
	EXPECT_EQ( m_res.getCompoSpriteSet("house"), set );
	EXPECT_EQ( m_res.getCompoSpriteSet("shed"), nullptr );
}

TEST_F(ResourcesTest, TextSetWhoseCodesFailStaysCached)
{
	writeBytes( path("texts/broken.dat"), {'J', 'U', '3', 'D', 0x7F, 0, 0, 0} );
	EXPECT_EQ( messageOf<io::IOException>([&] {m_res.createTextGroupSet( "texts/broken.dat", false );}),
		"Malformed JU3D file: " + file("texts/broken.dat") );
	// Unlike a sheet, a text set is cached before its file has been read with success. After the
	// error it stays in the cache without locales.
	game::TextGroupSet* set = m_res.getTextGroupSet( "broken" );
	ASSERT_NE( set, nullptr );
	EXPECT_EQ( set->getLocales().size(), 0 );
	// Cached: no second read.
	EXPECT_EQ( m_res.createTextGroupSet("texts/broken.dat", false), set );
}

// --- the mended replacement of sheets and sets --------------------------------

TEST_F(ResourcesTest, AddSpriteSheetOverACachedKeyDropsTheOldNames)
{
	lang::Ptr<game::SpriteSheet> first = new game::SpriteSheet( m_context.createImage(32, 32, 0, gr::SurfaceFormat::A8R8G8B8, nullptr) );
	first->createSprite( "OLD_ONLY", 0, 0, 4, 4, 0, 0 );
	first->createSprite( "BOTH", 4, 0, 4, 4, 0, 0 );
	m_res.addSpriteSheet( "captured", first );
	// The owner of a sheet added by hand is the key it was added under.
	EXPECT_EQ( view(m_res.getSpriteEntry("BOTH")), (EntryView{1, "captured", first->getSprite("BOTH")}) );

	lang::Ptr<game::SpriteSheet> second = new game::SpriteSheet( m_context.createImage(16, 16, 0, gr::SurfaceFormat::A8R8G8B8, nullptr) );
	second->createSprite( "BOTH", 0, 0, 2, 2, 0, 0 );
	// Fetched now because the test gives up its own pointer to the sheet before the image is
	// compared.
	const void* secondImage = second->getImage();
	m_res.addSpriteSheet( "captured", second );
	// From here on the test holds neither sheet. The replaced one can be destroyed, and a stale
	// registry entry would lead to freed memory.
	first = nullptr;
	second = nullptr;

	// Under AddressSanitizer: every old name drawn after the old sheet is gone.
	m_context.clearLog();
	m_res.drawSprite( "OLD_ONLY", 0.f, 0.f, TOPLEFT );
	m_res.drawSprite( "BOTH", 0.f, 0.f, TOPLEFT );
	m_res.drawSprite( "OLD_ONLY", 0.f, 0.f, 5.f, 5.f, TOPLEFT );
	// Of the three draws, just BOTH leaves a trace, from the second sheet. Both forms of
	// drawSprite skip the dropped name.
	ASSERT_EQ( drawn().size(), 1u );
	EXPECT_EQ( drawn()[0], (Draw{secondImage, 0, 0, 0, 0, 2, 2}) );
	EXPECT_EQ( m_res.getSprite("OLD_ONLY"), nullptr );
	EXPECT_EQ( m_res.getSpriteWidth("OLD_ONLY"), 0 );
}

TEST_F(ResourcesTest, AddCompoSpriteSetRegistersNothingButDropsTheReplacedNames)
{
	writeMenuSheet();
	writeHouse();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	m_res.createCompoSpriteSet( "images/house.dat", false );
	ASSERT_NE( m_res.getCompoSprite("HOUSE"), nullptr );

	lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet;
	lang::Ptr<game::CompoSprite> tower = new game::CompoSprite;
	tower->addSprite( 0, "A", 0.f, 0.f, m_res.getSprite("A") );
	set->add( "TOWER", tower );
	// Takes the place of the loaded set under the same key. HOUSE is unregistered with the old
	// set, but TOWER is not entered, so it can be reached through the set and not by name.
	m_res.addCompoSpriteSet( "house", set );

	EXPECT_EQ( m_res.getCompoSpriteSet("house"), set );
	EXPECT_EQ( m_res.getSpriteEntry("HOUSE").m_kind, 0 );
	EXPECT_EQ( m_res.getSpriteEntry("TOWER").m_kind, 0 );
	// Sprite A belongs to the sheet, so replacing a set that uses it leaves its entry alone.
	EXPECT_EQ( m_res.getSpriteEntry("A").m_kind, 1 );
}

TEST_F(ResourcesTest, CompositeStaysDrawableWhenItsSheetIsReleased)
{
	writeMenuSheet();
	writeHouse();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	m_res.createCompoSpriteSet( "images/house.dat", false );
	m_context.clearLog();
	m_res.drawSprite( "HOUSE", 100.f, 100.f, PIVOT );
	const std::vector<Draw> expected = drawn();
	// One draw for each part of HOUSE, A and B.
	ASSERT_EQ( expected.size(), 2u );

	// Under AddressSanitizer: the parts keep their sprites and sheet.
	m_res.releaseSpriteSheet( "images/menu_sheet.dat" );
	// The name A is gone from the registry, yet the composite goes on drawing it, because its
	// parts do not look their sprites up again.
	EXPECT_EQ( m_res.getSprite("A"), nullptr );
	m_context.clearLog();
	m_res.drawSprite( "HOUSE", 100.f, 100.f, PIVOT );
	EXPECT_EQ( drawn(), expected );
}

TEST_F(ResourcesTest, CompositeDrawnWithASizeKeepsItsOwn)
{
	writeMenuSheet();
	writeHouse();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	m_res.createCompoSpriteSet( "images/house.dat", false );
	m_context.clearLog();
	m_res.drawSprite( "HOUSE", 10.f, 20.f, TOPLEFT );
	const std::vector<Draw> ownSize = drawn();
	m_context.clearLog();
	// The size is ignored for a composite: the same draws come out as without it.
	m_res.drawSprite( "HOUSE", 10.f, 20.f, 300.f, 400.f, TOPLEFT );
	EXPECT_EQ( drawn(), ownSize );

	// A sheet sprite is stretched.
	m_context.clearLog();
	m_res.drawSprite( "A", 10.f, 20.f, 30.f, 40.f, TOPLEFT );
	ASSERT_EQ( drawn().size(), 1u );
	// The source position stays (0, 0) and the drawn size becomes 30 x 40 instead of 10 x 20. With
	// TOPLEFT the pivot does not shift the position.
	EXPECT_EQ( drawn()[0], (Draw{imageOf("menu_sheet"), 10, 20, 0, 0, 30, 40}) );
}

TEST_F(ResourcesTest, UnknownNamesDrawNothing)
{
	writeMenuSheet();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	m_context.clearLog();
	m_res.drawSprite( "NOPE", 1.f, 2.f, PIVOT );
	m_res.drawSprite( "NOPE", 1.f, 2.f, 3.f, 4.f, PIVOT );
	// The key of a cached sheet is not a sprite name.
	m_res.drawSprite( "menu_sheet", 1.f, 2.f, PIVOT );
	EXPECT_TRUE( drawn().empty() );
}

// --- queue ------------------------------------------------------------------

TEST_F(ResourcesTest, QueueSkipsANameQueuedUnderAnyKind)
{
	writeMenuSheet();
	// The first request takes the path. The four after it name the same file under other kinds and
	// are dropped, so the file will be loaded as a sheet.
	m_res.queueCreateSpriteSheet( "images/menu_sheet.dat" );
	m_res.queueCreateCompoSpriteSet( "images/menu_sheet.dat" );
	m_res.queueCreateBitmapFont( "images/menu_sheet.dat" );
	m_res.queueCreateTextGroupSet( "images/menu_sheet.dat" );
	m_res.queueCreateSystemFont( "images/menu_sheet.dat" );
	EXPECT_EQ( m_res.queueSize(), 1 );

	// Audio compares the clip name with every entry's second name.
	m_res.queueCreateAudio( "a.wav", "click" );
	m_res.queueCreateAudio( "b.wav", "click" );
	// Accepted although the path is queued already, because audio goes by the clip name and
	// "other" is new. "b.wav" above was refused since "click" was taken. That makes three entries:
	// the sheet, "click" and "other".
	m_res.queueCreateAudio( "images/menu_sheet.dat", "other" );
	EXPECT_EQ( m_res.queueSize(), 3 );
	// The other kinds compare the path, and do so with audio entries too, so "a.wav" is a
	// duplicate here.
	m_res.queueCreateSpriteSheet( "a.wav" );
	EXPECT_EQ( m_res.queueSize(), 3 );

	// Loads a single entry, the oldest. The audio requests stay queued, which spares this test an
	// audio output.
	m_res.loadQueued();
	EXPECT_EQ( m_res.queueSize(), 2 );
	EXPECT_NE( m_res.getSpriteSheet("menu_sheet"), nullptr );
	EXPECT_EQ( m_res.getCompoSpriteSet("menu_sheet"), nullptr );
}

TEST_F(ResourcesTest, QueueLoadsEachKind)
{
	writeMenuSheet();
	writeHouse();
	writeFont();
	writeTexts();
	m_res.queueCreateSpriteSheet( "images/menu_sheet.dat" );
	m_res.queueCreateCompoSpriteSet( "images/house.dat" );
	m_res.queueCreateBitmapFont( "fonts/ascii.dat" );
	// No such file is written. The entry is taken off the queue without an error and without
	// giving a font, as the useFont call below shows.
	m_res.queueCreateSystemFont( "fonts/system.dat" );
	m_res.queueCreateTextGroupSet( "texts/texts.dat" );
	EXPECT_EQ( m_res.queueSize(), 5 );
	m_res.loadAllQueued();
	EXPECT_EQ( m_res.queueSize(), 0 );

	EXPECT_NE( m_res.getSpriteSheet("menu_sheet"), nullptr );
	EXPECT_NE( m_res.getCompoSpriteSet("house"), nullptr );
	ASSERT_NE( m_res.getTextGroupSet("texts"), nullptr );
	EXPECT_EQ( m_res.getTextGroupSet("texts")->getLocales().size(), 2 );
	m_res.useFont( "ascii" );
	EXPECT_NE( m_res.getFont(), nullptr );
	m_res.useFont( "system" );
	// Selecting a font that is not cached leaves the current one in place.
	EXPECT_EQ( m_res.getFontName(), lang::String("ascii") );

	// Loading from an empty queue does nothing.
	m_res.loadQueued();
	EXPECT_EQ( m_res.queueSize(), 0 );
}

TEST_F(ResourcesTest, AFailingQueuedLoadHasLeftTheQueue)
{
	writeMenuSheet();
	// The failing entry comes first, so the good one is still waiting when the exception is
	// thrown.
	m_res.queueCreateSpriteSheet( "images/missing.dat" );
	m_res.queueCreateSpriteSheet( "images/menu_sheet.dat" );
	EXPECT_THROW( m_res.loadAllQueued(), io::IOException );
	// An entry leaves the queue before it is loaded. If it stayed, each later loadAllQueued would
	// fail on it again and the sheet behind it would not be reached.
	EXPECT_EQ( m_res.queueSize(), 1 );
	m_res.loadAllQueued();
	EXPECT_EQ( m_res.queueSize(), 0 );
	EXPECT_NE( m_res.getSpriteSheet("menu_sheet"), nullptr );
}

// --- releases and the debug log ------------------------------------------------

TEST_F(ResourcesTest, ReleasesReportToTheDebugLog)
{
	writeMenuSheet();
	writeHouse();
	writeFont();
	writeTexts();
	m_res.createSpriteSheet( "images/menu_sheet.dat", false );
	m_res.createCompoSpriteSet( "images/house.dat", false );
	m_res.createBitmapFont( "fonts/ascii.dat", false );
	m_res.createTextGroupSet( "texts/texts.dat", false );

	// Starts collecting after the loads, so that just the releases are recorded. Its destructor
	// detaches the sink at the end of the test.
	DebugLog log;
	m_res.releaseCompoSpriteSet( "images/house.dat" );
	m_res.releaseSpriteSheet( "images/menu_sheet.dat" );
	m_res.releaseFont( "fonts/ascii.dat" );
	m_res.releaseTextGroupSet( "texts/texts.dat" );
	// Not cached: nothing happens.
	m_res.releaseCompoSpriteSet( "images/house.dat" );
	m_res.releaseSpriteSheet( "images/menu_sheet.dat" );
	m_res.releaseFont( "fonts/ascii.dat" );
	m_res.releaseTextGroupSet( "texts/texts.dat" );
	m_res.releaseAudio( "nothing" );

	// Nine releases give four lines, as those of objects not cached are silent. The text shows the
	// path as it was passed, not the key, and a composite set is reported with the same words as a
	// sheet.
	EXPECT_EQ( log.m_lines, (std::vector<std::string>{
		"Releasing spritesheet images/house.dat\n",
		"Releasing spritesheet images/menu_sheet.dat\n",
		"Releasing font fonts/ascii.dat\n",
		"Releasing textgroupset texts/texts.dat\n"}) );
	EXPECT_EQ( m_res.getSpriteSheet("menu_sheet"), nullptr );
	EXPECT_EQ( m_res.getCompoSpriteSet("house"), nullptr );
	EXPECT_EQ( m_res.getTextGroupSet("texts"), nullptr );
	EXPECT_EQ( m_res.getCompoSprite("HOUSE"), nullptr );
}

// --- fonts ------------------------------------------------------------------

TEST_F(ResourcesTest, FontMessagesWithoutAFont)
{
	writeFont();
	m_res.createBitmapFont( "fonts/ascii.dat", false );	// loading does not make it current
	EXPECT_EQ( m_res.getFont(), nullptr );

	// Pairs of expected message and call. The texts are compared exactly, down to the exclamation
	// mark in the one for the font height.
	const std::vector<std::pair<std::string, std::function<void()>>> cases = {
		{"No font is set while trying to draw string", [&] {m_res.drawString( "", "x", 0.f, 0.f, TOPLEFT );}},
		{"No font is set while trying to draw string", [&] {m_res.drawString( "", "x", 0, 1, 0.f, 0.f, TOPLEFT );}},
		{"No font is set while trying to draw string", [&] {m_res.drawNumber( 1.f, 0, 0.f, 0.f, TOPLEFT );}},
		{"No font is set while trying to get string width", [&] {m_res.getStringWidth( "x", 0, 1 );}},
		{"No font is set while trying to get font max ascending", [&] {m_res.getFontMaxAscending();}},
		{"No font is set while trying to get font max descending", [&] {m_res.getFontMaxDescending();}},
		{"No font is set while trying to get font leading", [&] {m_res.getFontLeading();}},
		{"No font is set while trying to get font tracking", [&] {m_res.getFontTracking();}},
		{"No font is set while trying to get font height!", [&] {m_res.getFontHeight();}},
	};
	for (const auto& c : cases)
		EXPECT_EQ( messageOf<lang::Exception>(c.second), c.first );
	EXPECT_TRUE( drawn().empty() );
}

TEST_F(ResourcesTest, FontValues)
{
	writeFont();
	game::IFont* font = m_res.createBitmapFont( "fonts/ascii.dat", false );
	EXPECT_EQ( m_res.createBitmapFont("fonts/ascii.dat", false), font );
	// System fonts give null, even with the reload argument set and a bitmap font cached under the
	// same key.
	EXPECT_EQ( m_res.createSystemFont("fonts/ascii.dat", true), nullptr );
	m_res.useFont( "ascii" );
	EXPECT_EQ( m_res.getFont(), font );
	EXPECT_EQ( m_res.getFontName(), lang::String("ascii") );
	// The glyphs are 10 high with their baseline at 8, which gives 8 above it, 2 below it and a
	// height of 10.
	EXPECT_EQ( m_res.getFontMaxAscending(), 8 );
	EXPECT_EQ( m_res.getFontMaxDescending(), 2 );
	EXPECT_EQ( m_res.getFontHeight(), 10 );
	EXPECT_EQ( m_res.getFontLeading(), 2 );
	EXPECT_EQ( m_res.getFontTracking(), 1 );
	// Three glyphs 6 wide with a tracking of 1 between them: 18 + 2 = 20. No tracking follows the
	// last glyph, which is why a single one measures 6.
	EXPECT_EQ( m_res.getStringWidth("abc", 0, 3), 3 * 6 + 2 );
	// The numbers are a start index and a count, so this measures "b".
	EXPECT_EQ( m_res.getStringWidth("abc", 1, 1), 6 );

	m_res.useFont( "unknown" );
	EXPECT_EQ( m_res.getFont(), font );
	EXPECT_EQ( m_res.getFontName(), lang::String("ascii") );
}

TEST_F(ResourcesTest, ReleasedCurrentFontDrawsUntilTheNextUseFont)
{
	writeFont();
	// Another folder but the same base name, so both files share the key "ascii".
	writeFont( "fonts/other/ascii.dat" );
	game::IFont* font = m_res.createBitmapFont( "fonts/ascii.dat", false );
	m_res.useFont( "ascii" );

	// Reloading keeps the current font; releasing drops it from the cache only.
	game::IFont* reloaded = m_res.createBitmapFont( "fonts/other/ascii.dat", true );
	EXPECT_NE( reloaded, font );
	EXPECT_EQ( m_res.getFont(), font );
	// The key now belongs to the reloaded font, so that is the one dropped from the cache. The
	// first font has been out of it since the reload and lives on as the current font.
	m_res.releaseFont( "fonts/ascii.dat" );
	EXPECT_EQ( m_res.getFont(), font );

	// Under AddressSanitizer: the dropped font still draws.
	m_res.drawString( "", "Hi", 10.f, 20.f, TOPLEFT );
	EXPECT_EQ( drawnText(), "Hi" );
	EXPECT_EQ( m_res.getFontHeight(), 10 );

	m_res.useFont( "ascii" );	// released: nothing changes
	EXPECT_EQ( m_res.getFont(), font );
	// Loaded while the old font is still current and thus alive, so the new object cannot get the
	// same address and the comparison below is reliable.
	m_res.createBitmapFont( "fonts/ascii.dat", false );
	m_res.useFont( "ascii" );
	EXPECT_NE( m_res.getFont(), font );
}

// --- locale and texts ---------------------------------------------------------

TEST_F(ResourcesTest, StringsOfTheCurrentLocale)
{
	writeTexts();
	EXPECT_EQ( m_res.getLocale(), lang::String("en_EN") );
	// A lookup that fails returns the id itself, so a missing text shows up on screen as its id.
	EXPECT_EQ( m_res.getString("texts", "TITLE"), lang::String("TITLE") );	// not cached

	m_res.createTextGroupSet( "texts/texts.dat", false );
	// A cached set whose current locale was not loaded is different: it throws instead of
	// returning the id.
	EXPECT_EQ( messageOf<lang::Exception>([&] {m_res.getString( "texts", "TITLE" );}),
		"Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"" );

	m_res.loadLocale( "texts", "en_EN" );
	EXPECT_EQ( m_res.getString("texts", "TITLE"), lang::String("Title") );
	EXPECT_EQ( m_res.getString("texts", "MISSING"), lang::String("MISSING") );
	EXPECT_EQ( m_res.getString("other", "TITLE"), lang::String("TITLE") );

	// Loading a locale releases every group first.
	m_res.loadLocale( "texts", "de_DE" );
	EXPECT_THROW( m_res.getString("texts", "TITLE"), lang::Exception );
	m_res.useLocale( "de_DE" );
	EXPECT_EQ( m_res.getLocale(), lang::String("de_DE") );
	EXPECT_EQ( m_res.getString("texts", "HELLO"), lang::String("Hallo") );

	// A text set that is not cached is ignored, while a locale missing from a cached set is an
	// error.
	m_res.loadLocale( "unknown", "de_DE" );
	EXPECT_THROW( m_res.loadLocale("texts", "fr_FR"), lang::Exception );
}

TEST_F(ResourcesTest, DrawStringLooksTheTextUp)
{
	writeFont();
	writeTexts();
	m_res.createBitmapFont( "fonts/ascii.dat", false );
	m_res.useFont( "ascii" );
	m_res.createTextGroupSet( "texts/texts.dat", false );
	m_res.loadLocale( "texts", "en_EN" );

	m_res.drawString( "texts", "TITLE", 10.f, 20.f, TOPLEFT );
	EXPECT_EQ( drawnText(), "Title" );
	ASSERT_FALSE( drawn().empty() );
	EXPECT_EQ( drawn()[0].x, 10 );
	EXPECT_EQ( drawn()[0].y, 20 );

	m_context.clearLog();
	// Start index and count apply to the text that was found, not to its id: three characters of
	// "Hello" from index 1 are "ell".
	m_res.drawString( "texts", "HELLO", 1, 3, 0.f, 0.f, TOPLEFT );
	EXPECT_EQ( drawnText(), "ell" );

	m_context.clearLog();
	// Without such a text set the id is drawn as it stands, which is how plain text can be drawn.
	m_res.drawString( "nothing", "raw id", 0.f, 0.f, TOPLEFT );
	EXPECT_EQ( drawnText(), "raw id" );
}

TEST_F(ResourcesTest, DrawNumber)
{
	writeFont();
	m_res.createBitmapFont( "fonts/ascii.dat", false );
	m_res.useFont( "ascii" );

	// Digits beyond the requested decimals are cut off, not rounded: -2.7 gives "-2" and 7.9 gives
	// "7". A result of zero loses its sign, and a negative count of decimals acts as 0. The large
	// values go beyond 32-bit and 64-bit integers, and their digits are the exact values of the
	// floats.
	const struct {float value; int decimals; const char* text;} cases[] = {
		{1.5f, 2, "1.50"},
		{-2.7f, 0, "-2"},
		{-0.5f, 0, "0"},
		{7.9f, -3, "7"},
		{0.125f, 9, "0.125000000"},
		{1e30f, 9, "1000000015047466219876688855040.000000000"},
		{-3.4028235e38f, 9, "-340282346638528859811704183484516925440.000000000"},
		{3e9f, 0, "3000000000"},
	};
	for (const auto& c : cases)
	{
		m_context.clearLog();
		m_res.drawNumber( c.value, c.decimals, 0.f, 0.f, TOPLEFT );
		EXPECT_EQ( drawnText(), c.text ) << c.value << " with " << c.decimals;
	}

	m_context.clearLog();
	// Ten decimals are refused before anything is drawn, so no partial number appears.
	EXPECT_EQ( messageOf<lang::Exception>([&] {m_res.drawNumber( 1.f, 10, 0.f, 0.f, TOPLEFT );}),
		"drawNumber supports only digits up to 9, trying to use 10" );
	EXPECT_TRUE( drawn().empty() );
}

TEST_F(ResourcesTest, DrawNumberLooksItsTextUpUnderTheEmptyKey)
{
	writeFont();
	content::TextData texts;
	texts.locales = {"en_EN"};
	// The id is the text that drawNumber makes of 42, so the number is found in the set and
	// replaced by "forty-two".
	texts.ids = {"42"};
	texts.texts = {{"forty-two"}};
	writeFile( path("texts/.dat"), [&](io::OutputStream& out) {texts.writeContainer( out );} );
	m_res.createBitmapFont( "fonts/ascii.dat", false );
	m_res.useFont( "ascii" );
	m_res.createTextGroupSet( "texts/.dat", false );
	ASSERT_NE( m_res.getTextGroupSet(""), nullptr );
	m_res.loadLocale( "", "en_EN" );

	// The range is the number's own length.
	m_res.drawNumber( 42.f, 0, 0.f, 0.f, TOPLEFT );
	// "42" has two characters, so two characters of the replacement are drawn.
	EXPECT_EQ( drawnText(), "fo" );
}

// --- screen capture and clip rectangle ------------------------------------------

TEST_F(ResourcesTest, CaptureSpriteMakesOneSpriteOverTheScreen)
{
	// Needs no file: one call makes a sheet and a sprite of the same name, registered like loaded
	// ones. The sprite covers the context's screen of 1024 x 768 with its pivot at the corner.
	m_res.captureSprite( "SHOT" );
	game::SpriteSheet* sheet = m_res.getSpriteSheet( "SHOT" );
	ASSERT_NE( sheet, nullptr );
	ASSERT_EQ( sheet->getSprites().size(), 1 );
	game::Sprite* sprite = sheet->getSprite( "SHOT" );
	ASSERT_NE( sprite, nullptr );
	EXPECT_EQ( sprite->getPositionInSheetX(), 0 );
	EXPECT_EQ( sprite->getPositionInSheetY(), 0 );
	EXPECT_EQ( sprite->getWidth(), 1024 );
	EXPECT_EQ( sprite->getHeight(), 768 );
	EXPECT_EQ( sprite->getPivotX(), 0 );
	EXPECT_EQ( sprite->getPivotY(), 0 );
	EXPECT_EQ( view(m_res.getSpriteEntry("SHOT")), (EntryView{1, "SHOT", sprite}) );
	EXPECT_EQ( m_context.count("captureImage"), 1 );
}

TEST_F(ResourcesTest, CaptureSpriteTwiceThenAfterAResize)
{
	m_res.captureSprite( "SHOT" );
	game::SpriteSheet* sheet = m_res.getSpriteSheet( "SHOT" );
	const void* image = sheet->getImage();

	// Same name, same screen: into the same image.
	m_res.captureSprite( "SHOT" );
	// The screen was captured again, but sheet and image are the same objects, so pointers
	// obtained earlier stay valid.
	EXPECT_EQ( m_context.count("captureImage"), 2 );
	EXPECT_EQ( m_res.getSpriteSheet("SHOT"), sheet );
	EXPECT_EQ( m_res.getSpriteSheet("SHOT")->getImage(), image );
	m_context.clearLog();
	m_res.drawSprite( "SHOT", 0.f, 0.f, TOPLEFT );
	ASSERT_EQ( drawn().size(), 1u );
	EXPECT_EQ( drawn()[0], (Draw{image, 0, 0, 0, 0, 1024, 768}) );

	// Another screen size: a new image of the new size replaces the sheet.
	m_context.reset( 800, 600 );
	m_res.captureSprite( "SHOT" );
	game::SpriteSheet* resized = m_res.getSpriteSheet( "SHOT" );
	ASSERT_NE( resized, nullptr );
	ASSERT_NE( resized->getImage(), nullptr );
	EXPECT_EQ( resized->getImage()->width(), 800 );
	EXPECT_EQ( resized->getImage()->height(), 600 );
	EXPECT_EQ( m_res.getSpriteWidth("SHOT"), 800 );
	m_context.clearLog();
	m_res.drawSprite( "SHOT", 0.f, 0.f, TOPLEFT );
	ASSERT_EQ( drawn().size(), 1u );
	// The registered sprite has to follow the new image. The old entry would still draw 1024 x 768
	// from the replaced sheet.
	EXPECT_EQ( drawn()[0], (Draw{resized->getImage(), 0, 0, 0, 0, 800, 600}) );
}

TEST_F(ResourcesTest, CaptureSpriteIntoALoadedSheetOfAnotherSize)
{
	// The file's base name gives the key SHOT, the one captureSprite will use, but the image is
	// 128 x 64.
	writeSheet( "images/SHOT.dat", "small.png", 128, 64, {{"A", 0, 0, 10, 20, 5, 10}, {"SHOT", 0, 0, 4, 4, 0, 0}} );
	game::SpriteSheet* loaded = m_res.createSpriteSheet( "images/SHOT.dat", false );
	ASSERT_EQ( loaded->getImage()->width(), 128 );

	// The screen does not fit the sheet's image: the capture replaces the sheet.
	m_res.captureSprite( "SHOT" );
	game::SpriteSheet* sheet = m_res.getSpriteSheet( "SHOT" );
	ASSERT_NE( sheet, nullptr );
	EXPECT_EQ( sheet->getImage()->width(), 1024 );
	EXPECT_EQ( sheet->getImage()->height(), 768 );
	// The whole sheet is replaced, not just the sprite SHOT, so its other names are unregistered
	// as well.
	EXPECT_EQ( m_res.getSprite("A"), nullptr );
	EXPECT_EQ( m_res.getSprite("SHOT"), sheet->getSprite("SHOT") );
	EXPECT_EQ( m_res.getSpriteHeight("SHOT"), 768 );
}

TEST_F(ResourcesTest, SetClipRectReachesTheContextAtOnce)
{
	// Before the first call the rectangle reaches 10000 units in each direction, far beyond the
	// screen sizes used here.
	EXPECT_EQ( m_res.getClipRect(), gr::Rect(-10000, -10000, 10000, 10000) );
	m_res.setClipRect( gr::Rect(1, 2, 300, 400) );
	EXPECT_EQ( m_res.getClipRect(), gr::Rect(1, 2, 300, 400) );
	// Read directly from the context with no draw in between, so the setter itself must pass the
	// rectangle on.
	EXPECT_EQ( m_context.getRenderState2D().m_clipRect, gr::Rect(1, 2, 300, 400) );
}

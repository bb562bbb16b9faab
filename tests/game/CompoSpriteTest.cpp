/*
 * Checks how composite sprites measure, draw and load, by comparing bounds and logged image
 * positions with values worked out by hand. SetUp writes one image and one sheet into the
 * temporary folder and loads the sheet. The tests then build composites from its two sprites
 * directly, or write a composite file and load it as a set, which looks up its parts by name
 * through the provider. Draws pile up in the fake context's log, so a test that compares several
 * draws clears the log in between.
 */
#include "ContentFixture.h"

#include <content/CompoData.h>
#include <content/SheetData.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <io/IOException.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>

using namespace gametest;

namespace
{

/** Sprites of the sheets it is given, by name. */
class Provider : public game::SpriteProvider
{
public:
	// The table holds plain pointers and keeps no sprite alive, so the sheet has to outlive the
	// lookups made through it.
	lang::Hashtable<lang::String, game::Sprite*>	m_sprites;
	int												m_lookups = 0;

	void addSheet( game::SpriteSheet* sheet )
	{
		for (game::SpriteSheet::SpriteTable::Iterator it = sheet->getSprites().begin(); it; ++it)
			m_sprites.put( it.key(), it.value() );
	}

	game::Sprite* getSprite( const lang::String& name ) override
	{
		++m_lookups;
		return m_sprites.get( name );
	}
};

class CompoSpriteTest : public ContentTest
{
protected:
	// As members of the derived class, both are destroyed before the context and the temporary
	// folder of the base.
	lang::Ptr<game::SpriteSheet>	m_sheet;
	Provider						m_provider;

	void SetUp() override
	{
		writePng( file("parts.png"), 64, 64 );
		content::SheetData data;
		data.image = "parts.png";
		// After the name come source x and y, width and height, then the pivot. P has its pivot in
		// the middle and Q at its top left corner, so mixing up pivot and corner shows in the
		// results.
		data.sprites.push_back( {"P", 0, 0, 10, 10, 5, 5} );
		data.sprites.push_back( {"Q", 10, 0, 10, 10, 0, 0} );
		writeFile( file("parts.dat"), [&](io::OutputStream& out) {data.writeContainer( out );} );
		m_sheet = new game::SpriteSheet( &m_context, file("parts.dat").c_str() );
		m_provider.addSheet( m_sheet );
	}

	// Two parts: P at (0, 0), Q at (20, 0).
	lang::Ptr<game::CompoSprite> twoParts()
	{
		lang::Ptr<game::CompoSprite> c = new game::CompoSprite;
		// P reaches from -5 to 5 on both axes, Q from 20 to 30 across and 0 to 10 down. Together
		// that is 35 by 15, with the pivot (5, 5) in from the top left.
		c->addSprite( 0, "P", 0.f, 0.f, m_sheet->getSprite("P") );
		c->addSprite( 1, "Q", 20.f, 0.f, m_sheet->getSprite("Q") );
		return c;
	}

	content::CompoData houseData()
	{
		content::CompoData data;
		content::CompoData::Composite house;
		house.name = "HOUSE";
		house.parts.push_back( {"P", 0, 0} );
		house.parts.push_back( {"Q", 20, 0} );
		// Extras leave no trace in the loaded set: the house still counts two sprites.
		house.extras.push_back( {"IGNORED", 1, 2} );
		data.composites.push_back( house );
		return data;
	}

	std::vector<std::pair<double, double>> positions() const
	{
		std::vector<std::pair<double, double>> out;
		// The first two arguments are the x and y handed to the image, so these are corners with
		// the pivot already taken off, in drawing order.
		for (const testgr::Call* c : draws())
			out.push_back( std::make_pair(c->args[0], c->args[1]) );
		return out;
	}
};

typedef std::vector<std::pair<double, double>> Positions;

} // namespace

TEST_F(CompoSpriteTest, BoundsAndAnchors)
{
	lang::Ptr<game::CompoSprite> c = twoParts();
	EXPECT_EQ( c->getSpriteCount(), 2 );
	EXPECT_EQ( c->getWidth(), 35 );
	EXPECT_EQ( c->getHeight(), 15 );
	EXPECT_EQ( c->getPivotX(), 5 );
	EXPECT_EQ( c->getPivotY(), 5 );

	// The top left of the bounds goes to (100, 100), which puts the composite's origin at (105,
	// 105): P is drawn at 105 - 5 = 100 and Q at 105 + 20 = 125.
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT) );
	EXPECT_EQ( positions(), (Positions{{100, 100}, {125, 105}}) );

	m_context.clearLog();
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
	EXPECT_EQ( positions(), (Positions{{95, 95}, {120, 100}}) );

	m_context.clearLog();
	// Here the far corner goes to (100, 100), so the bounds start at 100 - 35 = 65 and 100 - 15 =
	// 85.
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT) );
	EXPECT_EQ( positions(), (Positions{{65, 85}, {90, 90}}) );

	m_context.clearLog();
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::VCENTER, game::Anchor::HCENTER) );	// 35 >> 1, 15 >> 1
	EXPECT_EQ( positions(), (Positions{{83, 93}, {108, 98}}) );
}

TEST_F(CompoSpriteTest, FractionalOffsetsCountTruncatedInTheBounds)
{
	lang::Ptr<game::CompoSprite> c = new game::CompoSprite;
	c->addSprite( 0, "Q", 2.7f, -1.5f, m_sheet->getSprite("Q") );
	// The offsets 2.7 and -1.5 are cut toward zero to 2 and -1, and the pivot is the negated left
	// and top edge. Rounding down would turn -1.5 into -2 and the pivot into 2.
	EXPECT_EQ( c->getPivotX(), -2 );
	EXPECT_EQ( c->getPivotY(), 1 );
	EXPECT_EQ( c->getWidth(), 10 );
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
	ASSERT_EQ( draws().size(), 1u );
	// Drawing uses the offsets with their fractions. The comparison is in float with a tolerance,
	// since 2.7 has no exact binary form.
	EXPECT_FLOAT_EQ( float(draws()[0]->args[0]), 102.7f );
	EXPECT_FLOAT_EQ( float(draws()[0]->args[1]), 98.5f );
}

TEST_F(CompoSpriteTest, InsertRemoveAndEmptyBounds)
{
	lang::Ptr<game::CompoSprite> c = twoParts();
	// Inserting at 1 moves Q to index 2. P2 covers 35 to 45 on both axes, so the bounds run from
	// -5 to 45.
	c->addSprite( 1, "P2", 40.f, 40.f, m_sheet->getSprite("P") );
	EXPECT_EQ( c->getSpriteEntry(1).m_name, "P2" );
	EXPECT_EQ( c->getSpriteEntry(2).m_name, "Q" );
	EXPECT_EQ( c->getWidth(), 50 );
	EXPECT_EQ( c->getHeight(), 50 );
	c->removeSprite( 1 );
	EXPECT_EQ( c->getSpriteEntry(1).m_name, "Q" );
	EXPECT_EQ( c->getWidth(), 35 );
	c->removeSprite( 0 );
	// The remaining part has moved down to index 0.
	c->removeSprite( 0 );
	EXPECT_EQ( c->getSpriteCount(), 0 );
	EXPECT_EQ( c->getWidth(), 0 );
	EXPECT_EQ( c->getHeight(), 0 );
	EXPECT_EQ( c->getPivotX(), 0 );
	EXPECT_EQ( c->getPivotY(), 0 );
	c->draw( &m_context, 0.f, 0.f, game::Anchor() );
	EXPECT_TRUE( draws().empty() );
}

TEST_F(CompoSpriteTest, RotatedPartsTurnAboutTheirPivots)
{
	lang::Ptr<game::CompoSprite> c = new game::CompoSprite;
	c->addSprite( 0, "P", 0.f, 0.f, m_sheet->getSprite("P") );
	c->addSprite( 1, "Q", 10.f, 0.f, m_sheet->getSprite("Q") );
	gr::RenderState2D& state = m_context.getRenderState2D();
	const math::float2 pivot( 7.f, 8.f );
	// This pivot belongs to neither part, so the last two checks can tell whether draw puts the
	// caller's value back.
	state.m_pivot = pivot;
	// A quarter turn: the offset (10, 0) becomes 10 * axisX = (0, 10).
	state.m_axisX = math::float2( 0.f, 1.f );
	state.m_axisY = math::float2( -1.f, 0.f );

	// An angle of exactly 0 takes the unrotated path whatever the axes say.
	state.m_angle = 0.f;
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
	EXPECT_EQ( positions(), (Positions{{95, 95}, {110, 100}}) );

	m_context.clearLog();
	state.m_angle = 1.5707964f;
	c->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
	// Q at (10, 0) lands 10 below the reference point (its pivot is 0, 0).
	EXPECT_EQ( positions(), (Positions{{95, 95}, {100, 110}}) );
	ASSERT_EQ( draws().size(), 2u );
	// Each part is drawn with its own pivot in the state, while the position passed is still the
	// unrotated corner, 100 - 5 = 95 for P.
	EXPECT_EQ( draws()[0]->state.m_pivot.x, 5.f );
	EXPECT_EQ( draws()[0]->state.m_pivot.y, 5.f );
	EXPECT_EQ( draws()[1]->state.m_pivot.x, 0.f );
	EXPECT_EQ( draws()[1]->state.m_pivot.y, 0.f );
	EXPECT_EQ( state.m_pivot.x, pivot.x );
	EXPECT_EQ( state.m_pivot.y, pivot.y );
}

TEST_F(CompoSpriteTest, SetAddGetRemove)
{
	lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet;
	lang::Ptr<game::CompoSprite> a = twoParts();
	set->add( "A", a );
	EXPECT_EQ( set->getCompoSprite("A"), a.ptr() );
	lang::Ptr<game::CompoSprite> b = twoParts();
	set->add( "A", b );
	EXPECT_EQ( set->getCompoSprite("A"), b.ptr() );
	EXPECT_EQ( set->getCompoSprites().size(), 1 );
	set->removeSprite( "A" );
	EXPECT_EQ( set->getCompoSprite("A"), nullptr );
}

TEST_F(CompoSpriteTest, Versions1And2ReadAlikeAndVersion3IsSkipped)
{
	const content::CompoData data = houseData();
	for (int version : {1, 2})
	{
		writeFile( file("c.dat"), [&](io::OutputStream& out) {data.writeContainer( out, version );} );
		lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet( file("c.dat").c_str(), &m_provider );
		game::CompoSprite* house = set->getCompoSprite( "HOUSE" );
		ASSERT_NE( house, nullptr ) << version;
		EXPECT_EQ( house->getSpriteCount(), 2 );
		EXPECT_EQ( house->getSpriteEntry(1).m_name, "Q" );
		EXPECT_EQ( house->getSpriteEntry(1).m_sprite, m_sheet->getSprite("Q") );
		EXPECT_EQ( house->getSpriteEntry(1).m_x, 20.f );
		EXPECT_EQ( house->getWidth(), 35 );
	}

	writeContainer( file("c3.dat"), [&](content::ContainerWriter& w) {
		// The version 3 chunk comes first, so SOLO can load only if the reader steps over that
		// chunk and goes on with the next.
		data.writeChunk( w, 3 );
		content::CompoData other;
		other.composites.push_back( {"SOLO", {{"P", 0, 0}}, {}} );
		other.writeChunk( w, 1 );
	} );
	lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet( file("c3.dat").c_str(), &m_provider );
	EXPECT_EQ( set->getCompoSprite("HOUSE"), nullptr );
	EXPECT_NE( set->getCompoSprite("SOLO"), nullptr );
	EXPECT_EQ( set->getCompoSprites().size(), 1 );
}

TEST_F(CompoSpriteTest, ChunksAccumulateAndLaterNamesReplace)
{
	writeContainer( file("c.dat"), [&](content::ContainerWriter& w) {
		// HOUSE has two parts in this chunk and one in the next; the final count of 1 shows that
		// the later one replaces it and does not add to it.
		houseData().writeChunk( w, 1 );
		content::CompoData other;
		other.composites.push_back( {"HOUSE", {{"Q", 0, 0}}, {}} );
		other.composites.push_back( {"SHED", {{"P", 0, 0}}, {}} );
		other.writeChunk( w, 2 );
	} );
	lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet( file("c.dat").c_str(), &m_provider );
	EXPECT_EQ( set->getCompoSprites().size(), 2 );
	EXPECT_EQ( set->getCompoSprite("HOUSE")->getSpriteCount(), 1 );
}

TEST_F(CompoSpriteTest, ReadingFailures)
{
	content::CompoData missing = houseData();
	missing.composites[0].parts[1].sprite = "NOPE";
	writeFile( file("missing.dat"), [&](io::OutputStream& out) {missing.writeContainer( out );} );
	EXPECT_EQ( messageOf<lang::Exception>([&] {game::CompoSpriteSet set( file("missing.dat").c_str(), &m_provider );}),
		"Sprite \"NOPE\" not loaded while loading " + file("missing.dat") );
	// Without a provider no name can be found, so loading stops at P, the first part, before it
	// gets to NOPE.
	EXPECT_EQ( messageOf<lang::Exception>([&] {game::CompoSpriteSet set( file("missing.dat").c_str(), nullptr );}),
		"Sprite \"P\" not loaded while loading " + file("missing.dat") );

	// No headerless form: a file without the magic is malformed.
	writeFile( file("bare.dat"), [&](io::OutputStream& out) {
		io::DataOutputStream data( &out );
		houseData().writeBody( data );
	} );
	EXPECT_EQ( messageOf<io::IOException>([&] {game::CompoSpriteSet set( file("bare.dat").c_str(), &m_provider );}),
		"Malformed JU3D file: " + file("bare.dat") );

	writeContainer( file("long.dat"), [&](content::ContainerWriter& w) {
		houseData().writeChunk( w );
		// The stated total length is one more than the size of the body, a mismatch that counts as
		// malformed.
		w.setTotalLength( unsigned(w.bodySize() + 1) );
	} );
	EXPECT_EQ( messageOf<io::IOException>([&] {game::CompoSpriteSet set( file("long.dat").c_str(), &m_provider );}),
		"Malformed JU3D file: " + file("long.dat") );

	writeContainer( file("cut.dat"), [&](content::ContainerWriter& w) {
		// The chunk announces one composite with one part but ends right after the part's name, so
		// reading runs out inside the part.
		w.beginChunk( content::ContainerWriter::tag("COMP"), 1 );
		w.data().writeShort( 1 );
		w.data().writeUTF( "HOUSE" );
		w.data().writeShort( 1 );
		w.data().writeUTF( "P" );
		w.endChunk();
	} );
	EXPECT_EQ( messageOf<io::IOException>([&] {game::CompoSpriteSet set( file("cut.dat").c_str(), &m_provider );}),
		"Unexpected end of file in " + file("cut.dat") + "." );
}

TEST_F(CompoSpriteTest, PartsKeepTheirSpritesAndSheetsAlive)
{
	writeFile( file("c.dat"), [&](io::OutputStream& out) {houseData().writeContainer( out );} );
	lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet( file("c.dat").c_str(), &m_provider );
	game::CompoSprite* house = set->getCompoSprite( "HOUSE" );
	ASSERT_NE( house, nullptr );
	EXPECT_EQ( house->getSpriteEntry(0).m_sheetRef.ptr(), m_sheet.ptr() );

	// The sheet replaces a part's sprite, then the sheet itself is released.
	m_sheet->createSprite( "P", 0, 0, 1, 1, 0, 0 );
	m_sheet->removeSprite( "Q" );
	// With the provider emptied too, the parts' own references are what keeps the sprites and the
	// sheet.
	m_provider.m_sprites.clear();
	m_sheet = nullptr;

	// Had the part taken the new 1 by 1 P with pivot (0, 0), the width would be 30 and Q would
	// land at (120, 100).
	house->draw( &m_context, 100.f, 100.f, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT) );
	EXPECT_EQ( positions(), (Positions{{100, 100}, {125, 105}}) );
	EXPECT_EQ( house->getWidth(), 35 );
}

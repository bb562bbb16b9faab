/*
 * Draws sprites through a recording context and checks the logged calls, so positions and texture
 * coordinates are compared as numbers, not as pixels. Each test builds a sheet from a PNG it has
 * just written, creates a sprite named "S" on it and reads the arguments back through draws().
 * With a texture the call is logged as "uv", without one as "rect"; in both, the first two
 * arguments are the anchored position.
 */
#include "ContentFixture.h"

#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <lang/Ptr.h>

using namespace gametest;

namespace
{

class SpriteTest : public ContentTest
{
protected:
	// The sheet is built straight from the image, without a sheet data file, so the tests add
	// their sprites with createSprite.
	lang::Ptr<game::SpriteSheet> sheetOf( int width, int height )
	{
		writePng( file("s.png"), width, height );
		return new game::SpriteSheet( m_context.createImage(file("s.png").c_str()) );
	}
};

} // namespace

TEST_F(SpriteTest, TextureCoordinatesUseThePaddedTexture)
{
	lang::Ptr<game::SpriteSheet> sheet = sheetOf( 100, 60 );
	ASSERT_NE( sheet->getImage()->getTexture(), nullptr );
	ASSERT_EQ( sheet->getImage()->getTexture()->width(), 128 );
	ASSERT_EQ( sheet->getImage()->getTexture()->height(), 64 );
	// The image is 100 x 60 but the texture 128 x 64, so coordinates divide by the padded size:
	// left 10 / 128 = 0.078125, right (10 + 30) / 128 = 0.3125, top 20 / 64 = 0.3125, bottom (20 +
	// 40) / 64 = 0.9375.
	const game::Sprite* s = sheet->createSprite( "S", 10, 20, 30, 40, 0, 0 );
	s->draw( &m_context, 7.f, 9.f, game::Anchor() );
	ASSERT_EQ( draws().size(), 1u );
	const testgr::Call& c = *draws()[0];
	EXPECT_EQ( c.text, "uv" );
	const std::vector<double> expected = {7, 9, 30, 40,
		0.078125, 0.3125,		// top-left
		0.3125, 0.3125,			// top-right
		0.078125, 0.9375,		// bottom-left
		0.3125, 0.9375};		// bottom-right
	EXPECT_EQ( c.args, expected );
	EXPECT_EQ( c.object, sheet->getImage() );
}

TEST_F(SpriteTest, WithoutTextureTheSourceRectangleIsDrawn)
{
	// Cleared before sheetOf, since that is where the image gets created.
	m_context.m_imagesHaveTexture = false;
	lang::Ptr<game::SpriteSheet> sheet = sheetOf( 100, 60 );
	const game::Sprite* s = sheet->createSprite( "S", 10, 20, 30, 40, 3, 4 );
	for (const math::float2& t : std::vector<math::float2>(s->getTextureCoordinates(), s->getTextureCoordinates() + 4))
		EXPECT_EQ( t.x + t.y, 0.f );
	// The pivot (3, 4) is subtracted from (50, 60), giving 47, 56. The source rectangle follows,
	// then the target size 70 x 80, which does not scale the pivot.
	s->draw( &m_context, 50.f, 60.f, 70.f, 80.f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
	ASSERT_EQ( draws().size(), 1u );
	EXPECT_EQ( draws()[0]->text, "rect" );
	EXPECT_EQ( draws()[0]->args, (std::vector<double>{47, 56, 10, 20, 30, 40, 70, 80}) );
}

TEST_F(SpriteTest, AnchorsMoveByTheSpritesOwnSizeAndPivot)
{
	lang::Ptr<game::SpriteSheet> sheet = sheetOf( 64, 64 );
	// The odd size and negative height show the rounding: halves are taken by shifting, so VCENTER
	// moves y from 200 to 203, where -5 / 2 would give 202.
	const game::Sprite* s = sheet->createSprite( "S", 0, 0, 5, -5, 3, 4 );
	struct Case
	{
		game::Anchor::Vertical		v;
		game::Anchor::Horizontal	h;
		float						x;
		float						y;
	} cases[] =
	{
		{game::Anchor::TOP, game::Anchor::LEFT, 100.f, 200.f},
		{game::Anchor::VCENTER, game::Anchor::HCENTER, 98.f, 203.f},		// 5 >> 1 = 2; -5 >> 1 = -3
		{game::Anchor::BOTTOM, game::Anchor::RIGHT, 95.f, 205.f},
		{game::Anchor::BASELINE, game::Anchor::HPIVOT, 97.f, 196.f},
		{game::Anchor::VPIVOT, game::Anchor::HPIVOT, 97.f, 196.f},
	};
	for (const Case& c : cases)
	{
		// The log keeps growing otherwise, and the count of four draws would hold only for the
		// first case.
		m_context.clearLog();
		const game::Anchor anchor( c.v, c.h );
		// At its own size and stretched: the offsets stay those of the sprite's own size.
		s->draw( &m_context, 100.f, 200.f, anchor );
		s->draw( &m_context, 100.f, 200.f, 50.f, 70.f, anchor );
		EXPECT_TRUE( sheet->drawSprite(&m_context, "S", 100.f, 200.f, anchor) );
		EXPECT_TRUE( sheet->drawSprite(&m_context, "S", 100.f, 200.f, 50.f, 70.f, anchor) );
		ASSERT_EQ( draws().size(), 4u );
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ( draws()[i]->args[0], c.x ) << int(c.v) << " " << int(c.h) << " " << i;
			EXPECT_EQ( draws()[i]->args[1], c.y ) << int(c.v) << " " << int(c.h) << " " << i;
		}
		EXPECT_EQ( draws()[0]->args[2], 5 );
		EXPECT_EQ( draws()[1]->args[2], 50 );
		EXPECT_EQ( draws()[1]->args[3], 70 );
	}
}

TEST_F(SpriteTest, StretchedRightStillMovesByItsOwnWidth)
{
	lang::Ptr<game::SpriteSheet> sheet = sheetOf( 16, 16 );
	const game::Sprite* s = sheet->createSprite( "S", 0, 0, 5, 5, 0, 0 );
	s->draw( &m_context, 10.f, 0.f, game::Anchor(game::Anchor::TOP, game::Anchor::HCENTER) );
	// RIGHT subtracts the sprite's own width, not the stretched 50: 10 - 5 = 5.
	s->draw( &m_context, 10.f, 0.f, 50.f, 5.f, game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT) );
	ASSERT_EQ( draws().size(), 2u );
	EXPECT_EQ( draws()[0]->args[0], 8 );
	EXPECT_EQ( draws()[1]->args[0], 5 );
}

TEST_F(SpriteTest, PositionKeepsItsFraction)
{
	lang::Ptr<game::SpriteSheet> sheet = sheetOf( 16, 16 );
	const game::Sprite* s = sheet->createSprite( "S", 0, 0, 4, 4, 1, 1 );
	// These values are exact in binary, so 10.25 - 1 = 9.25 can be compared for equality, and
	// rounding to whole pixels would show.
	s->draw( &m_context, 10.25f, 3.5f, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT) );
	ASSERT_EQ( draws().size(), 1u );
	EXPECT_EQ( draws()[0]->args[0], 9.25 );
	EXPECT_EQ( draws()[0]->args[1], 2.5 );
}

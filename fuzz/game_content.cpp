// The 2D content readers. Each input is written as a file beside a tiny image
// ("img.png") and read as a sprite sheet, a bitmap font, a composite-sprite set
// and a localised text file; whatever loads is drawn, measured and formatted on
// the recording fake context (logging off). Odd-sized inputs use images without
// a texture, even-sized ones images on a padded texture.
#include <content/RgbaCanvas.h>
#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextFormatter.h>
#include <game/TextGroupSet.h>
#include <gr/FakeContext.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Built once, at the first input, and shared by all later ones: only the input file is rewritten
// per run, while the directory, the image, both contexts and the parts stay.
struct Setup
{
	std::string					dir;
	std::string					input;
	testgr::FakeContext			padded;
	testgr::FakeContext			plain;
	lang::Ptr<game::SpriteSheet>	parts;

	Setup()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-fuzz-game-XXXXXX").string();
		// mkdtemp writes the name it chose over the X's, so it needs a writable, zero-terminated
		// copy of the pattern.
		std::vector<char> buffer( pattern.begin(), pattern.end() );
		buffer.push_back( 0 );
		if (!mkdtemp(buffer.data()))
			abort();
		dir = buffer.data();
		input = dir + "/in.dat";
		content::RgbaCanvas canvas( 5, 3, 0xFF8040FFu );
		canvas.setPixel( 1, 1, 0x00000000u );
		canvas.savePng( dir + "/img.png" );
		padded.m_logging = false;
		plain.m_logging = false;
		plain.m_imagesHaveTexture = false;
		// The image comes from padded, so composites draw parts made on that context even when an
		// odd-sized input draws on plain.
		parts = new game::SpriteSheet( padded.createImage((dir + "/img.png").c_str()) );
		parts->createSprite( "P", 1, 1, 3, 2, 1, -1 );
	}

	~Setup()
	{
		// Let go while padded, which made its image, still exists.
		parts = nullptr;
		// The overload with an error code does not throw for a file system error, which must not
		// leave a destructor.
		std::error_code ignored;
		std::filesystem::remove_all( dir, ignored );
	}
};

// Knows every sprite name except the empty one.
class Provider : public game::SpriteProvider
{
public:
	explicit Provider( game::SpriteSheet* sheet ) : m_sheet(sheet) {}
	// Names in an input need not match a real sheet: each non-empty one gets the sprite "P", and
	// the empty one gives the reader a null to cope with.
	game::Sprite* getSprite( const lang::String& name ) override	{return name.length() ? m_sheet->getSprite( "P" ) : nullptr;}
private:
	game::SpriteSheet* m_sheet;
};

// font() indexes this with i + 1 for i up to 3, and the other loops take n % 5, so both rely on
// there being five entries.
const game::Anchor ANCHORS[] =
{
	game::Anchor(game::Anchor::TOP, game::Anchor::LEFT),
	game::Anchor(game::Anchor::VCENTER, game::Anchor::HCENTER),
	game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT),
	game::Anchor(game::Anchor::BASELINE, game::Anchor::HPIVOT),
	game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT),
};

void sheet( gr::Context* context, const std::string& path )
{
	try
	{
		lang::Ptr<game::SpriteSheet> s = new game::SpriteSheet( context, path.c_str() );
		s->getWidth();
		s->getHeight();
		int n = 0;
		// The cap of 64 bounds the time that one input with many sprites can take.
		for (game::SpriteSheet::SpriteTable::Iterator it = s->getSprites().begin(); it && n < 64; ++it, ++n)
		{
			const game::Anchor& a = ANCHORS[n % 5];
			it.value()->draw( context, 1.5f, -2.f, a );
			s->drawSprite( context, it.key(), 3.f, 4.f, 20.f, 10.f, a );
		}
	}
	catch (const lang::Throwable&)
	{
	}
}

void font( gr::Context* context, const std::string& path )
{
	try
	{
		lang::Ptr<game::BitmapFont> f = new game::BitmapFont( context, path.c_str() );
		// The third text holds characters of one, two, three and four bytes in UTF-8. In the last,
		// the space ends the hex escape, which would otherwise take in the digits 09.
		const lang::String texts[] = {"", "Hello", "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z", "\x01\x7F 09"};
		for (int i = 0; i < 4; ++i)
		{
			const lang::String& t = texts[i];
			f->drawString( context, t, 10.f, 20.f, ANCHORS[i] );
			// Bounds that do not fit the text are deliberate here and below: 1 is already past the
			// end of the empty text, and 1 + 2147483647 does not fit an int.
			f->drawString( context, t, 1, 2147483647, 0.f, 0.f, ANCHORS[i + 1] );
			f->drawString( context, t, -1, 3, 0.f, 0.f, ANCHORS[i] );
			f->getStringWidth( t, 0, 2147483647 );
			f->getStringWidth( t, 2, -5 );
			f->filter( t );
		}
		// Steps of 0x101 give 256 codes, from 0 to 0xFFFF (255 * 257 = 65535); from 0x8080 on, the
		// cast to short makes them negative.
		for (int code = 0; code < 0x10000; code += 0x101)
			f->isCharacterSupported( short(code) );
		f->getMaxAscending();
		f->getMaxDescending();
	}
	catch (const lang::Throwable&)
	{
	}
}

void compos( gr::Context* context, const std::string& path, game::SpriteSheet* parts )
{
	try
	{
		// Declared before the set, so that it outlives the set holding sprites obtained through
		// it.
		Provider provider( parts );
		lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet( path.c_str(), &provider );
		gr::RenderState2D& state = context->getRenderState2D();
		int n = 0;
		for (game::CompoSpriteSet::CompoSpriteTable::Iterator it = set->getCompoSprites().begin(); it && n < 64; ++it, ++n)
		{
			game::CompoSprite* c = it.value();
			c->draw( context, 0.f, 0.f, ANCHORS[n % 5] );
			state.m_angle = 0.5f;
			// The cosine and sine of the angle 0.5, so both fields describe the same rotation.
			state.m_axisX = math::float2( 0.87758f, 0.47943f );
			c->draw( context, 5.f, 5.f, ANCHORS[(n + 2) % 5] );
			// The state belongs to the context, so it is reset for the next composite's first draw
			// to be unrotated.
			state = gr::RenderState2D();
			if (c->getSpriteCount() > 0)
				c->removeSprite( 0 );
		}
	}
	catch (const lang::Throwable&)
	{
	}
}

void texts( const std::string& path )
{
	try
	{
		lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet( path.c_str() );
		set->loadLocaleCodes();
		lang::Ptr<game::TextFormatter> formatter = new game::TextFormatter;
		formatter->addPair( "%", "50", false );
		formatter->addPair( "a", "ID", true );
		for (int i = 0; i < set->getLocales().size() && i < 8; ++i)
		{
			const lang::String locale = set->getLocales()[i];
			// A locale that throws ends only its own turn; the loop goes on with the next.
			try
			{
				game::TextGroup* group = set->loadTextGroup( locale );
				if (group)
				{
					lang::Array<lang::String> ids;
					group->getIDs( ids );
					for (int k = 0; k < ids.size() && k < 16; ++k)
						group->getFormatted( ids[k], *formatter );
					group->get( "missing" );
					set->getTextGroup( locale );
				}
				set->releaseTextGroup( locale );
			}
			catch (const lang::Throwable&)
			{
			}
		}
		// Loaded whether or not the input lists "ALL" among its locales.
		set->loadTextGroup( "ALL" );
		set->releaseTextGroup( "ALL" );
	}
	catch (const lang::Throwable&)
	{
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	static Setup setup;
	// Opening with "wb" empties the file, so nothing of a longer previous input remains; a size of
	// 0 leaves an empty file.
	FILE* file = fopen( setup.input.c_str(), "wb" );
	if (!file)
		abort();
	if (size > 0 && fwrite(data, 1, size, file) != size)
		abort();
	// Closing flushes the buffered bytes, which the readers need since they open the file by its
	// name.
	fclose( file );

	gr::Context* context = (size & 1) ? &setup.plain : &setup.padded;
	// Each reader catches the engine's exceptions itself, so a rejection by one still lets the
	// next try the same bytes.
	sheet( context, setup.input );
	font( context, setup.input );
	compos( context, setup.input, setup.parts );
	texts( setup.input );
	return 0;
}

#ifndef TESTS_GAME_RESOURCESFIXTURE_H
#define TESTS_GAME_RESOURCESFIXTURE_H

// Shared set-up of the resource cache tests: content files written below the
// temporary folder (the cache's base path), a cache on the recording fake
// context, and readers of what was drawn.
//
// Images have no texture here, so sprites are drawn by source rectangle:
// "Image::draw" args {x, y, srcX, srcY, srcWidth, srcHeight, width, height}.

#include "ContentFixture.h"

#include <content/CompoData.h>
#include <content/FontData.h>
#include <content/SheetData.h>
#include <content/TextData.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <lang/Debug.h>

#include <filesystem>
#include <string>
#include <vector>

namespace gametest
{

/** One drawn image rectangle. */
struct Draw
{
	const void*	image;
	double		x;
	double		y;
	double		srcX;
	double		srcY;
	double		width;
	double		height;

	bool operator==( const Draw& o ) const
	{
		return image == o.image && x == o.x && y == o.y && srcX == o.srcX && srcY == o.srcY &&
			width == o.width && height == o.height;
	}
};

inline std::ostream& operator<<( std::ostream& out, const Draw& d )
{
	return out << "{" << d.image << " at " << d.x << "," << d.y << " src " << d.srcX << "," << d.srcY <<
		" size " << d.width << "x" << d.height << "}";
}

/** Collects the engine's debug log while it exists. */
class DebugLog
{
public:
	DebugLog()											{lang::Debug::setSink( &DebugLog::sink, this );}
	~DebugLog()											{lang::Debug::setSink( nullptr, nullptr );}
	std::vector<std::string>	m_lines;

private:
	static void sink( const char* text, void* user )	{static_cast<DebugLog*>(user)->m_lines.push_back( text );}
};

/**
 * Content of the fixtures (sizes of the sprites: width, height, pivot):
 * - images/menu_sheet.dat over images/menu.png (128 x 64): A (0, 0, 10 x 20, pivot 5, 10),
 *   B (10, 0, 8 x 8, pivot 0, 0)
 * - other/second.dat over other/second.png (64 x 64): B (0, 0, 16 x 4, pivot 2, 2), C (20, 0, 6 x 6)
 * - images/house.dat: composite HOUSE of A at (0, 0) and B at (20, 0)
 * - fonts/ascii.dat over fonts/ascii.png: every printable ASCII character c at
 *   x = (c - 32) * 8, 6 x 10, baseline 8; tracking 1
 * - texts/texts.dat: locales en_EN and de_DE, ids TITLE and HELLO
 */
class ResourceFilesTest : public ContentTest
{
protected:
	ResourceFilesTest()
	{
		m_context.m_imagesHaveTexture = false;
	}

	/** A file below the base path, its folders made. */
	std::string path( const std::string& relative )
	{
		const std::string full = file( relative );
		std::filesystem::create_directories( std::filesystem::path(full).parent_path() );
		return full;
	}

	void writeSheet( const std::string& relative, const std::string& image, int imageWidth, int imageHeight,
		const std::vector<content::SheetData::Sprite>& sprites )
	{
		const std::string full = path( relative );
		writePng( (std::filesystem::path(full).parent_path() / image).string(), imageWidth, imageHeight );
		content::SheetData data;
		data.image = image;
		data.sprites = sprites;
		writeFile( full, [&](io::OutputStream& out) {data.writeContainer( out );} );
	}

	void writeMenuSheet()
	{
		writeSheet( "images/menu_sheet.dat", "menu.png", 128, 64, {{"A", 0, 0, 10, 20, 5, 10}, {"B", 10, 0, 8, 8, 0, 0}} );
	}

	void writeSecondSheet()
	{
		writeSheet( "other/second.dat", "second.png", 64, 64, {{"B", 0, 0, 16, 4, 2, 2}, {"C", 20, 0, 6, 6, 0, 0}} );
	}

	void writeCompo( const std::string& relative, const std::vector<content::CompoData::Composite>& composites )
	{
		content::CompoData data;
		data.composites = composites;
		const std::string full = path( relative );
		writeFile( full, [&](io::OutputStream& out) {data.writeContainer( out );} );
	}

	void writeHouse()
	{
		writeCompo( "images/house.dat", {{"HOUSE", {{"A", 0, 0}, {"B", 20, 0}}, {}}} );
	}

	void writeFont( const std::string& relative = "fonts/ascii.dat" )
	{
		const std::string full = path( relative );
		writePng( (std::filesystem::path(full).parent_path() / "ascii.png").string(), 8 * 96, 16 );
		content::FontData font;
		font.image = "ascii.png";
		font.tracking = 1;
		font.leading = 2;
		for (unsigned c = 32; c < 127; ++c)
			font.glyphs.push_back( {c, int(c - 32) * 8, 0, 6, 10, 8} );
		writeFile( full, [&](io::OutputStream& out) {font.writeContainer( out );} );
	}

	void writeTexts( const std::string& relative = "texts/texts.dat" )
	{
		content::TextData texts;
		texts.locales = {"en_EN", "de_DE"};
		texts.ids = {"TITLE", "HELLO"};
		texts.texts = {{"Title", "Hello"}, {"Titel", "Hallo"}};
		const std::string full = path( relative );
		writeFile( full, [&](io::OutputStream& out) {texts.writeContainer( out );} );
	}

	/** The logged image draws. */
	std::vector<Draw> drawn() const
	{
		std::vector<Draw> out;
		for (const testgr::Call* c : draws())
			out.push_back( {c->object, c->args[0], c->args[1], c->args[2], c->args[3], c->args[6], c->args[7]} );
		return out;
	}

	/** The text drawn with the ASCII font, decoded from the glyphs' source positions. */
	std::string drawnText() const
	{
		std::string out;
		for (const testgr::Call* c : draws())
			out += char( int(c->args[2]) / 8 + 32 );
		return out;
	}

};

/** A cache whose base path is the temporary folder. */
class ResourcesTest : public ResourceFilesTest
{
protected:
	game::Resources		m_res;

	ResourcesTest() : m_res(&m_context)
	{
		m_res.setPath( m_dir.path().c_str() );
	}

	/** The image of the sheet cached under the key. */
	const void* imageOf( const char* key ) const
	{
		game::SpriteSheet* sheet = m_res.getSpriteSheet( key );
		return sheet ? static_cast<const void*>( sheet->getImage() ) : nullptr;
	}
};

} // gametest

#endif

#include "../game/ContentFixture.h"

#include <content/BuiltinFont.h>
#include <content/CompoData.h>
#include <content/FontData.h>
#include <content/SheetData.h>
#include <content/TextData.h>
#include <img/ImageReader.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace gametest;

namespace
{

std::vector<unsigned char> bytesOf( const io::ByteArrayOutputStream& out )
{
	return std::vector<unsigned char>( out.array().begin(), out.array().begin() + out.size() );
}

std::vector<unsigned char> operator+( std::vector<unsigned char> a, const std::vector<unsigned char>& b )
{
	a.insert( a.end(), b.begin(), b.end() );
	return a;
}

} // namespace

TEST(ContainerWriterTest, LengthsAreFilledIn)
{
	io::ByteArrayOutputStream out;
	content::ContainerWriter w( &out );
	w.beginChunk( content::ContainerWriter::tag("TEXT"), 1 );
	w.beginSubChunk( content::ContainerWriter::tag("LIDS") );
	w.data().writeShort( 1 );
	w.endSubChunk();
	w.endChunk();
	w.finish();
	const std::vector<unsigned char> expected = {'J', 'U', '3', 'D', 0, 0, 0, 20,
		'T', 'E', 'X', 'T', 0, 0, 0, 12, 0, 1,
		'L', 'I', 'D', 'S', 0, 0, 0, 2, 0, 1};
	EXPECT_EQ( bytesOf(out), expected );
}

TEST(ContainerWriterTest, RawMode)
{
	io::ByteArrayOutputStream out;
	content::ContainerWriter w( &out );
	w.setMagic( 0x41424344 );
	w.setTotalLength( 0xFFFFFFFFu );
	w.writeChunkHeader( content::ContainerWriter::tag("SPRT"), 0xFFFFFFF8u, -2 );
	w.writeSubChunkHeader( 0x01020304, 7 );
	w.writeRaw( "\xFF\xFE", 2 );
	w.finish();
	const std::vector<unsigned char> expected = {'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF,
		'S', 'P', 'R', 'T', 0xFF, 0xFF, 0xFF, 0xF8, 0xFF, 0xFE, 1, 2, 3, 4, 0, 0, 0, 7, 0xFF, 0xFE};
	EXPECT_EQ( bytesOf(out), expected );
}

TEST(ContainerWriterTest, RefusesWhatTheReadersCannotRead)
{
	io::ByteArrayOutputStream out;
	content::ContainerWriter w( &out );
	w.beginChunk( 1, 1 );
	EXPECT_NE( messageOf<lang::Exception>([&] {w.finish();}), "" );
	w.endChunk();
	EXPECT_NE( messageOf<lang::Exception>([&] {w.endChunk();}), "" );
	EXPECT_NE( messageOf<lang::Exception>([] {content::ContainerWriter::tag( "ABC" );}), "" );

	content::SheetData sheet;
	sheet.sprites.push_back( {"A", 32768, 0, 0, 0, 0, 0} );
	EXPECT_EQ( messageOf<lang::Exception>([&] {sheet.writeContainer( out );}), "Sprite x 32768 does not fit 16 bits" );
	sheet.sprites[0] = {std::string(32768, 'a'), 0, 0, 0, 0, 0, 0};
	EXPECT_NE( messageOf<lang::Exception>([&] {sheet.writeContainer( out );}), "" );

	content::FontData font;
	font.glyphs.push_back( {0x10000, 0, 0, 0, 0, 0} );
	EXPECT_NE( messageOf<lang::Exception>([&] {font.writeContainer( out );}), "" );

	content::TextData text;
	text.locales = {"en"};
	text.ids = {"A", "B"};
	text.texts = {{"a"}};
	EXPECT_EQ( messageOf<lang::Exception>([&] {text.writeContainer( out );}), "Locale \"en\" has 1 texts for 2 ids" );
	text.locales.assign( 128, "xx" );
	text.ids.clear();
	text.texts.assign( 128, std::vector<std::string>() );
	EXPECT_NE( messageOf<lang::Exception>([&] {text.writeOlderForm( out );}), "" );
}

TEST(ContainerWriterTest, HeaderlessFormsAreTheBodyAlone)
{
	content::SheetData sheet;
	sheet.image = "a.png";
	sheet.sprites.push_back( {"S", 1, 2, 3, 4, 5, -6} );
	io::ByteArrayOutputStream headerless;
	sheet.writeHeaderless( headerless );
	const std::vector<unsigned char> body = {0, 5, 'a', '.', 'p', 'n', 'g', 0, 1, 0, 1, 'S',
		0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0xFF, 0xFA};
	EXPECT_EQ( bytesOf(headerless), body );

	io::ByteArrayOutputStream container;
	sheet.writeContainer( container );
	const std::vector<unsigned char> head = {'J', 'U', '3', 'D', 0, 0, 0, 34, 'S', 'P', 'R', 'T', 0, 0, 0, 26, 0, 1};
	EXPECT_EQ( bytesOf(container), head + body );

	content::FontData font;
	font.image = "f";
	font.leading = 1;
	font.tracking = -1;
	font.glyphs.push_back( {0xE000, 1, 2, 3, 4, 5} );
	io::ByteArrayOutputStream fontBytes;
	font.writeHeaderless( fontBytes );
	EXPECT_EQ( bytesOf(fontBytes), (std::vector<unsigned char>{0, 1, 'f', 0, 1, 0xFF, 0xFF, 0, 1,
		0xE0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}) );
}

TEST(ContainerWriterTest, CompositeVersion2AddsTheExtraRecords)
{
	content::CompoData data;
	data.composites.push_back( {"C", {{"P", 1, -1}}, {{"E", 2, 3}}} );
	io::ByteArrayOutputStream v1, v2;
	data.writeContainer( v1, 1 );
	data.writeContainer( v2, 2 );
	const std::vector<unsigned char> parts = {0, 1, 0, 1, 'C', 0, 1, 0, 1, 'P', 0, 1, 0xFF, 0xFF};
	const std::vector<unsigned char> extras = {0, 1, 0, 1, 'E', 0, 2, 0, 3};
	EXPECT_EQ( bytesOf(v1), (std::vector<unsigned char>{'J', 'U', '3', 'D', 0, 0, 0, 24, 'C', 'O', 'M', 'P', 0, 0, 0, 16,
		0, 1}) + parts );
	EXPECT_EQ( bytesOf(v2), (std::vector<unsigned char>{'J', 'U', '3', 'D', 0, 0, 0, 33, 'C', 'O', 'M', 'P', 0, 0, 0, 25,
		0, 2}) + parts + extras );
}

TEST(ContainerWriterTest, OlderTextFormOffsets)
{
	content::TextData text;
	text.locales = {"a", "b"};
	text.ids = {"I"};
	text.texts = {{"xy"}, {"z"}};
	io::ByteArrayOutputStream out;
	text.writeOlderForm( out );
	EXPECT_EQ( bytesOf(out), (std::vector<unsigned char>{0, 0, 0, 0, 7, 2, 0, 1, 'a', 0, 1, 'b', 0, 1, 0, 1, 'I',
		0, 0, 0, 4,		// to text block 0: the second offset field
		0, 0, 0, 4,		// to text block 1: text block 0
		0, 2, 'x', 'y', 0, 1, 'z'}) );
}

TEST(RgbaCanvasTest, FillGlyphsAndPng)
{
	TempFolder dir;
	content::RgbaCanvas canvas( 20, 12, 0x112233FFu );
	canvas.fillRect( -5, -5, 7, 7, 0xFF0000FFu );
	EXPECT_EQ( canvas.pixel(1, 1), 0xFF0000FFu );
	EXPECT_EQ( canvas.pixel(2, 2), 0x112233FFu );
	EXPECT_EQ( canvas.pixel(-1, 0), 0u );
	canvas.setPixel( 100, 100, 0 );

	// 'T' at scale 2: the top bar is 10 pixels wide, the stem 2 wide in columns 4 and 5.
	EXPECT_EQ( canvas.drawGlyph('T', 0, 0, 2, 0x00FF00FFu), 10 );
	EXPECT_EQ( canvas.pixel(9, 1), 0x00FF00FFu );
	EXPECT_EQ( canvas.pixel(4, 10), 0x00FF00FFu );
	EXPECT_EQ( canvas.pixel(3, 10), 0x112233FFu );
	EXPECT_EQ( canvas.drawGlyph(0x263A, 0, 0, 1, 0), 0 );
	EXPECT_EQ( content::RgbaCanvas::textWidth("Ti", 1), 5 + 1 + 1 );
	EXPECT_EQ( content::RgbaCanvas::textWidth("\xC3\xA4\xC3\xB6\xC3\xA5", 2), 3 * 10 + 2 );
	for (unsigned code = 0x20; code < 0x7F; ++code)
		EXPECT_TRUE( content::BuiltinFont::has(code) ) << code;

	const std::string path = dir.file( "c.png" );
	canvas.savePng( path );
	io::FileInputStream in( path.c_str() );
	img::ImageReader reader( &in, io::FileFormat(6) );
	EXPECT_EQ( reader.surfaceWidth(), 20 );
	EXPECT_EQ( reader.surfaceHeight(), 12 );
	std::vector<uint32_t> pixels( 20 * 12 );
	reader.readSurface( pixels.data(), 20 * 4, 20, 12, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr,
		gr::SurfaceFormat() );
	EXPECT_EQ( pixels[0], 0xFF00FF00u );			// A8R8G8B8 of 0x00FF00FF
	EXPECT_EQ( pixels[19], 0xFF112233u );
}

namespace
{

// The canvas as rows of characters: '#' where the pixel is c, '.' elsewhere.
std::vector<std::string> rowsOf( const content::RgbaCanvas& canvas, uint32_t c )
{
	std::vector<std::string> rows;
	for (int y = 0; y < canvas.height(); ++y)
	{
		std::string row;
		for (int x = 0; x < canvas.width(); ++x)
			row += canvas.pixel( x, y ) == c ? '#' : '.';
		rows.push_back( row );
	}
	return rows;
}

} // namespace

TEST(RgbaCanvasTest, Shapes)
{
	const uint32_t ink = 0x204060FFu;
	{
		// A circle of radius 2 around (3, 3) takes the pixels whose centres lie within 2 of it.
		content::RgbaCanvas canvas( 6, 6 );
		canvas.fillEllipse( 3, 3, 2, 2, ink );
		EXPECT_EQ( rowsOf(canvas, ink), (std::vector<std::string>{
			"......",
			"..##..",
			".####.",
			".####.",
			"..##..",
			"......"}) );
		canvas.fillEllipse( 3, 3, 0, 5, 0xFFFFFFFFu );
		canvas.fillEllipse( 3, 3, std::nan(""), 5, 0xFFFFFFFFu );
		EXPECT_EQ( canvas.pixel(3, 3), ink );
	}
	{
		// A triangle: pixel centres inside, in either winding.
		content::RgbaCanvas a( 5, 4 ), b( 5, 4 );
		a.fillPolygon( {0, 0, 5, 0, 0, 4}, ink );
		b.fillPolygon( {0, 4, 5, 0, 0, 0}, ink );
		EXPECT_EQ( rowsOf(a, ink), (std::vector<std::string>{
			"####.",
			"###..",
			"##...",
			"#...."}) );
		EXPECT_EQ( rowsOf(a, ink), rowsOf(b, ink) );
		a.fillPolygon( {0, 0, 5, 5}, 0 );
		EXPECT_EQ( a.pixel(0, 0), ink );
	}
	{
		// A line 1 wide along row 2, with round ends reaching half a pixel past each end.
		content::RgbaCanvas canvas( 7, 5 );
		canvas.drawLine( 1.5, 2.5, 4.5, 2.5, 1.0, ink );
		EXPECT_EQ( rowsOf(canvas, ink)[2], ".####.." );
		EXPECT_EQ( rowsOf(canvas, ink)[1], "......." );
		canvas.drawLine( 0, 0, 6, 4, 0.0, ink );
		EXPECT_EQ( canvas.pixel(0, 0), 0u );
		// Far outside: clipped, nothing drawn.
		canvas.drawLine( -1e6, -1e6, -1e6 + 1, -1e6, 3.0, ink );
	}
}

// The capitals Ä, Å and Ö are drawn as the small ä, å and ö are, each a
// capital with the same marks: shorter than the other capitals, the marks
// above them in the top rows. The stand-in for a character the font lacks
// (U+FFFD) is a box with a question mark in it, wider and deeper than a
// letter, so that it reads as none: each other glyph differs from it in at
// least a dozen cells (a plain 5 x 7 box would differ from D in two).
TEST(RgbaCanvasTest, TheCapitalsWithMarksAndTheStandInAreGlyphsOfTheirOwn)
{
	const uint32_t ink = 0x204060FFu;
	const struct
	{
		unsigned					code;
		std::vector<std::string>	rows;
	} glyphs[] = {
		{0xC4, {"#...#", ".....", ".###.", "#...#", "#####", "#...#", "#...#", ".....", "....."}},
		{0xC5, {"..#..", ".#.#.", "..#..", ".#.#.", "#...#", "#####", "#...#", ".....", "....."}},
		{0xD6, {"#...#", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
		{0xFFFD, {"#######", "#.....#", "#.##..#", "#...#.#", "#..#..#", "#.....#", "#..#..#", "#.....#", "#######"}},
	};
	for (const auto& g : glyphs)
	{
		const int width = static_cast<int>( g.rows[0].size() );
		content::RgbaCanvas canvas( width, content::BuiltinFont::HEIGHT );
		EXPECT_EQ( canvas.drawGlyph(g.code, 0, 0, 1, ink), width ) << g.code;
		EXPECT_EQ( rowsOf(canvas, ink), g.rows ) << g.code;
	}
	// In a text: the capitals as wide as the other capitals, the stand-in wider.
	EXPECT_EQ( content::RgbaCanvas::textWidth("\xC3\x84\xC3\x85\xC3\x96", 2), 3 * 10 + 2 );
	EXPECT_EQ( content::RgbaCanvas::textWidth("\xEF\xBF\xBD", 2), 14 );

	const auto cells = []( unsigned code )
	{
		std::vector<std::string> rows;
		for (int row = 0; row < content::BuiltinFont::HEIGHT; ++row)
		{
			rows.push_back( std::string() );
			for (int column = 0; column < 7; ++column)
				rows.back() += content::BuiltinFont::cell( code, column, row ) ? '#' : '.';
		}
		return rows;
	};
	// Each capital with marks differs from its small letter and from its letter without them.
	const unsigned lookalikes[][2] = {{0xC4, 0xE4}, {0xC4, 'A'}, {0xC5, 0xE5}, {0xC5, 'A'}, {0xD6, 0xF6}, {0xD6, 'O'}};
	for (const auto& pair : lookalikes)
		EXPECT_NE( cells(pair[0]), cells(pair[1]) ) << "U+" << std::hex << pair[0] << " and U+" << pair[1];

	const std::vector<std::string> standIn = cells( 0xFFFD );
	for (unsigned code : content::BuiltinFont::codes())
	{
		if (code == 0xFFFD)
			continue;
		const std::vector<std::string> other = cells( code );
		int differing = 0;
		for (size_t row = 0; row < standIn.size(); ++row)
			for (size_t column = 0; column < standIn[row].size(); ++column)
				differing += standIn[row][column] != other[row][column];
		EXPECT_GE( differing, 12 ) << "U+" << std::hex << code;
	}
}

// The dots of a diaeresis (Ä, Ö, ä, ö: the set cells of the top row) stand
// apart from the letter below them: no cell of the letter lies next to a
// dot, not even at a corner. So they stay apart as the game draws its texts
// (data/game/fonts: two pixels a cell; the text white over a dark copy of
// it a cell away on each side, its outline), where a dot that touched the
// letter at a corner would merge into it: the white of each dot lies more
// than a cell from the letter's white, the outline's dark between them.
TEST(RgbaCanvasTest, TheDotsOfADiaeresisStandApartFromTheLetterAsTheGameDrawsThem)
{
	const int scale = 2;
	const uint32_t white = 0xFFFFFFFFu;
	const uint32_t dark = 0x3E2614FFu;
	const struct
	{
		unsigned	code;
		const char*	what;
	} letters[] = {
		{0xC4, "A with diaeresis"},
		{0xD6, "O with diaeresis"},
		{0xE4, "a with diaeresis"},
		{0xF6, "o with diaeresis"},
	};
	for (const auto& letter : letters)
	{
		SCOPED_TRACE( letter.what );
		const int width = content::BuiltinFont::width( letter.code );
		std::vector<std::pair<int, int>> dots, body;
		for (int row = 0; row < content::BuiltinFont::HEIGHT; ++row)
			for (int column = 0; column < width; ++column)
				if (content::BuiltinFont::cell(letter.code, column, row))
					(row == 0 ? dots : body).push_back( {column, row} );
		EXPECT_EQ( 2u, dots.size() );
		for (const auto& dot : dots)
			for (const auto& cell : body)
				EXPECT_FALSE( std::abs(dot.first - cell.first) <= 1 && std::abs(dot.second - cell.second) <= 1 ) <<
					"the dot at column " << dot.first << " touches the letter at column " << cell.first << ", row " <<
					cell.second;

		// Outlined: the dark copies, then the white over them, a cell from the canvas's edges.
		content::RgbaCanvas canvas( (width + 2) * scale, (content::BuiltinFont::HEIGHT + 2) * scale );
		for (const auto& d : {std::make_pair(-1, 0), std::make_pair(1, 0), std::make_pair(0, -1), std::make_pair(0, 1)})
			canvas.drawGlyph( letter.code, (1 + d.first) * scale, (1 + d.second) * scale, scale, dark );
		canvas.drawGlyph( letter.code, scale, scale, scale, white );
		const auto ofADot = [&]( int x, int y )
		{
			for (const auto& dot : dots)
				if (x / scale - 1 == dot.first && y / scale - 1 == dot.second)
					return true;
			return false;
		};
		// The distance (the larger of across and down, in pixels) from a dot's white to the letter's.
		int closest = canvas.width() + canvas.height();
		int dotsWhite = 0;
		for (int y = 0; y < canvas.height(); ++y)
			for (int x = 0; x < canvas.width(); ++x)
				if (canvas.pixel(x, y) == white && ofADot(x, y))
				{
					++dotsWhite;
					for (int v = 0; v < canvas.height(); ++v)
						for (int u = 0; u < canvas.width(); ++u)
							if (canvas.pixel(u, v) == white && !ofADot(u, v))
								closest = std::min( closest, std::max(std::abs(u - x), std::abs(v - y)) );
				}
		EXPECT_EQ( scale * scale * int(dots.size()), dotsWhite ) << "the dots are not drawn whole";
		EXPECT_GT( closest, scale ) << "outlined, a dot's white lies " << closest << " pixels from the letter's";
	}
}

TEST(RgbaCanvasTest, GradientAndNoise)
{
	content::RgbaCanvas canvas( 3, 5 );
	canvas.fillGradient( 0, 0, 3, 5, 0x000000FFu, 0x804020FFu, true );
	EXPECT_EQ( canvas.pixel(1, 0), 0x000000FFu );
	EXPECT_EQ( canvas.pixel(2, 2), 0x402010FFu );
	EXPECT_EQ( canvas.pixel(0, 4), 0x804020FFu );
	canvas.fillGradient( 0, 0, 3, 1, 0x00000000u, 0x000000FFu, false );
	EXPECT_EQ( canvas.pixel(1, 0), 0x00000080u );

	// Noise shades red, green and blue by one amount per cell, keeps alpha,
	// leaves transparent pixels, and repeats with the rectangle.
	content::RgbaCanvas tile( 16, 16, 0x808080FFu );
	tile.setPixel( 5, 5, 0x80808000u );
	tile.shadeNoise( 0, 0, 16, 16, 20, 4, 7 );
	int changed = 0;
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 16; ++x)
		{
			const uint32_t c = tile.pixel( x, y );
			if (x == 5 && y == 5)
			{
				EXPECT_EQ( c, 0x80808000u );
				continue;
			}
			EXPECT_EQ( c & 0xFFu, 0xFFu );
			const int r = int(c >> 24), g = int((c >> 16) & 0xFF), b = int((c >> 8) & 0xFF);
			EXPECT_TRUE( r == g && g == b && r >= 0x80 - 20 && r <= 0x80 + 20 ) << x << "," << y;
			EXPECT_EQ( c, tile.pixel(x / 4 * 4, y / 4 * 4) );
			changed += c != 0x808080FFu;
		}
	EXPECT_GT( changed, 0 );
	content::RgbaCanvas again( 16, 16, 0x808080FFu );
	again.shadeNoise( 0, 0, 16, 16, 20, 4, 7 );
	EXPECT_EQ( again.pixel(9, 13), tile.pixel(9, 13) );
	content::RgbaCanvas shifted( 32, 16, 0x808080FFu );
	shifted.shadeNoise( 16, 0, 16, 16, 20, 4, 7 );
	EXPECT_EQ( shifted.pixel(16 + 9, 13), tile.pixel(9, 13) );
}

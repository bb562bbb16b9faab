/*
 * Turns a JSON description into sheet, font, compo and text files, with a PNG image for fonts and
 * for sheets that have a canvas. Control runs from packFile through packText to packEntry, which
 * picks a pack method by "kind". That method reads the entry through the typed getters, fills a
 * data object, encodes it in memory and then saves. Bad values end in fail, and packText catches
 * the exception to add the description's name and the entry's index. Entries are packed one after
 * another, so the files of those before a failing one stay on disk.
 */
#include <content/Packer.h>

#include <content/BuiltinFont.h>
#include <content/CompoData.h>
#include <content/FontData.h>
#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <content/TextData.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

namespace content
{

namespace
{

// The message is an argument of the format and not its pattern, so braces in it, like those in
// packText's hint about {"files": [entries]}, are not taken for placeholders.
[[noreturn]] void fail( const std::string& message )
{
	lang::throwError( lang::Exception(lang::Format("{0}", message.c_str())) );
}

const cJSON* member( const cJSON* object, const char* key )
{
	return cJSON_GetObjectItemCaseSensitive( object, key );
}

// Reads valuedouble rather than cJSON's integer field, so that a fraction or a number beyond int
// is reported instead of being cut to fit.
int toInt( const cJSON* item, const std::string& what )
{
	if (!cJSON_IsNumber(item))
		fail( what + " must be a number" );
	const double v = item->valuedouble;
	// The range test is written as a negation so that NaN, which fails both comparisons, is
	// rejected too. It has to pass before the cast, as converting an out-of-range double to int is
	// undefined. 3.0 is accepted, 2.5 is not because its floor is 2.
	if (!(v >= -2147483648.0 && v <= 2147483647.0) || std::floor(v) != v)
		fail( what + " must be a whole number" );
	return int( v );
}

// The fallback stands in only for an absent key. A key that is present with null or a string still
// fails in toInt.
int getInt( const cJSON* object, const char* key, int fallback )
{
	const cJSON* item = member( object, key );
	return item ? toInt( item, std::string("\"") + key + "\"" ) : fallback;
}

std::string getString( const cJSON* object, const char* key, bool required, const std::string& fallback = std::string() )
{
	const cJSON* item = member( object, key );
	if (!item)
	{
		if (required)
			fail( std::string("missing \"") + key + "\"" );
		return fallback;
	}
	if (!cJSON_IsString(item))
		fail( std::string("\"") + key + "\" must be a string" );
	return item->valuestring;
}

// An array of exactly n whole numbers.
std::vector<int> getInts( const cJSON* object, const char* key, int n, bool required )
{
	const cJSON* item = member( object, key );
	if (!item)
	{
		if (required)
			fail( std::string("missing \"") + key + "\"" );
		// An empty result means that an optional key is absent. Callers test empty() before
		// indexing; since they ask for 2 or 4 numbers, a present array never comes back empty.
		return std::vector<int>();
	}
	const std::string what = std::string("\"") + key + "\"";
	if (!cJSON_IsArray(item) || cJSON_GetArraySize(item) != n)
		fail( what + " must be an array of " + std::to_string(n) + " numbers" );
	std::vector<int> out;
	for (const cJSON* e = item->child; e; e = e->next)
		out.push_back( toInt(e, what) );
	return out;
}

// The limit of a million also protects the canvas code, which casts sums of these coordinates and
// radii to int when it works out bounding boxes.
double toNumber( const cJSON* item, const std::string& what )
{
	if (!cJSON_IsNumber(item) || !std::isfinite(item->valuedouble) || std::fabs(item->valuedouble) > 1e6)
		fail( what + " must be a number from -1000000 to 1000000" );
	return item->valuedouble;
}

// An array of exactly n numbers (n 0: any even count of at least 6, a list of points).
std::vector<double> getNumbers( const cJSON* object, const char* key, int n )
{
	const cJSON* item = member( object, key );
	const std::string what = std::string("\"") + key + "\"";
	if (!item)
		fail( "missing " + what );
	// A value that is not an array counts as -1, which fails the exact count as well as the
	// minimum of three points, so one variable serves both checks.
	const int count = cJSON_IsArray(item) ? cJSON_GetArraySize(item) : -1;
	if (n > 0 && count != n)
		fail( what + " must be an array of " + std::to_string(n) + " numbers" );
	std::vector<double> out;
	if (n > 0)
	{
		for (const cJSON* e = item->child; e; e = e->next)
			out.push_back( toNumber(e, what) );
		return out;
	}
	// Points: [[x, y], [x, y], ...].
	if (count < 3)
		fail( what + " must be an array of at least 3 points [x, y]" );
	// Points are flattened in order: [[0,0],[8,0],[8,4]] becomes 0, 0, 8, 0, 8, 4, the x, y
	// sequence that fillPolygon expects.
	for (const cJSON* e = item->child; e; e = e->next)
	{
		if (!cJSON_IsArray(e) || cJSON_GetArraySize(e) != 2)
			fail( what + " must be an array of at least 3 points [x, y]" );
		for (const cJSON* c = e->child; c; c = c->next)
			out.push_back( toNumber(c, what) );
	}
	return out;
}

double getNumber( const cJSON* object, const char* key, double fallback )
{
	const cJSON* item = member( object, key );
	return item ? toNumber( item, std::string("\"") + key + "\"" ) : fallback;
}

// [r, g, b] or [r, g, b, a], each 0 to 255, as 0xRRGGBBAA.
uint32_t getColour( const cJSON* object, const char* key, uint32_t fallback )
{
	const cJSON* item = member( object, key );
	if (!item)
		return fallback;
	const std::string what = std::string("\"") + key + "\"";
	const int n = cJSON_IsArray(item) ? cJSON_GetArraySize(item) : 0;
	if (n != 3 && n != 4)
		fail( what + " must be a colour [r, g, b] or [r, g, b, a]" );
	uint32_t rgba = 0;
	for (const cJSON* e = item->child; e; e = e->next)
	{
		const int v = toInt( e, what );
		if (v < 0 || v > 255)
			fail( what + " components lie in 0 to 255" );
		// Each component pushes the earlier ones up by a byte. [255, 128, 0] gives 0xFF8000 after
		// three rounds, and the step after the loop appends an alpha of 255 to make 0xFF8000FF.
		// With four components the alpha is already in the lowest byte.
		rgba = (rgba << 8) | uint32_t(v);
	}
	if (n == 3)
		rgba = (rgba << 8) | 0xFFu;
	return rgba;
}

const cJSON* getArray( const cJSON* object, const char* key, bool required )
{
	const cJSON* item = member( object, key );
	if (!item)
	{
		if (required)
			fail( std::string("missing \"") + key + "\"" );
		return nullptr;
	}
	if (!cJSON_IsArray(item))
		fail( std::string("\"") + key + "\" must be an array" );
	return item;
}

// "container" (the default) or the one other form the kind has.
bool otherForm( const cJSON* entry, const char* other )
{
	// Returns false for the container form, also when the key is absent, and true for the other
	// form. A misspelt form fails instead of silently producing a container.
	const std::string form = getString( entry, "form", false, "container" );
	if (form == "container")
		return false;
	if (form == other)
		return true;
	fail( "\"form\" must be \"container\" or \"" + std::string(other) + "\"" );
}

/** The smallest power of two that is at least n (n from 1 to 16384). */
int powerOfTwo( int n )
{
	int p = 1;
	while (p < n)
		p *= 2;
	return p;
}

/**
 * Lays the sprites out anew for an image in which each has a border of
 * `border` pixels: left to right in rows, in the order given. The image is
 * as wide as the canvas or the widest sprite with its border, and as high as
 * the rows, each rounded up to a power of two. Moves the sprites' rectangles
 * there; returns the image's size.
 */
std::pair<int, int> layOutWithBorders( std::vector<SheetData::Sprite>& sprites, int border, int canvasWidth )
{
	// No side of the image may exceed this, which is also the largest side RgbaCanvas accepts.
	// Being a power of two itself, it cannot be passed by rounding up a smaller size.
	const int LIMIT = 16384;
	int widest = canvasWidth;
	for (const SheetData::Sprite& s : sprites)
	{
		if (s.width < 1 || s.height < 1 || s.width > LIMIT - 2 * border || s.height > LIMIT - 2 * border)
			fail( "sprite \"" + s.name + "\" must be 1 to " + std::to_string(LIMIT - 2 * border) +
				" pixels wide and high to be extruded" );
		widest = std::max( widest, s.width + 2 * border );
	}
	// The width is at least that of the widest sprite with its border, so a sprite that starts a
	// new row fits there. Capping at the limit first bounds the doubling in powerOfTwo.
	const int width = powerOfTwo( std::min(widest, LIMIT) );
	int x = 0;
	int y = 0;
	int rowHeight = 0;
	for (SheetData::Sprite& s : sprites)
	{
		const int w = s.width + 2 * border;
		const int h = s.height + 2 * border;
		// Starts a new row below the tallest sprite of the current one. With border 2 and canvas
		// width 100 the image is 128 wide: a 60 x 20 sprite takes 64 columns and lies at (2, 2). A
		// 70 x 30 sprite needs 74 more, 138 in all, so it moves to (2, 26). The rows end at 58,
		// giving a height of 64.
		if (x + w > width)
		{
			x = 0;
			y += rowHeight;
			rowHeight = 0;
		}
		if (y + h > LIMIT)
			fail( "the extruded sprites need an image higher than " + std::to_string(LIMIT) + " pixels" );
		// The rectangle recorded is the sprite without its border; the border pixels lie outside
		// it on all four sides.
		s.x = x + border;
		s.y = y + border;
		x += w;
		rowHeight = std::max( rowHeight, h );
	}
	return std::make_pair( width, powerOfTwo(std::max(1, y + rowHeight)) );
}

// Lets unique_ptr free the whole parsed tree, also when an exception passes through packText. The
// other cJSON pointers in this code point into that tree and must not be kept after packText
// returns.
struct JsonDeleter
{
	void operator()( cJSON* json ) const	{cJSON_Delete( json );}
};

} // namespace

Packer::Packer( const std::string& outputFolder ) :
	m_outputFolder(outputFolder)
{
}

void Packer::packFile( const std::string& descriptionFile )
{
	std::ifstream in( descriptionFile, std::ios::binary );
	if (!in)
		fail( "cannot read " + descriptionFile );
	std::stringstream text;
	text << in.rdbuf();
	packText( text.str(), descriptionFile );
}

void Packer::packText( const std::string& json, const std::string& name )
{
	// The length is passed along, so the text needs no terminating zero.
	std::unique_ptr<cJSON, JsonDeleter> root( cJSON_ParseWithLength(json.data(), json.size()) );
	if (!root)
		fail( name + ": not valid JSON" );

	const cJSON* entries = root.get();
	// Accepts three shapes: a lone entry, an array, or an object whose "files" member is either of
	// these. An object without "files" is itself taken as the entry.
	if (cJSON_IsObject(entries) && member(entries, "files"))
		entries = member( entries, "files" );
	if (cJSON_IsObject(entries))
	{
		try
		{
			packEntry( entries );
		}
		catch (const lang::Exception& e)
		{
			fail( name + ": " + e.getMessage().format().c_str() );
		}
		return;
	}
	if (!cJSON_IsArray(entries))
		fail( name + ": a description is an entry, an array of entries or {\"files\": [entries]}" );

	int index = 0;
	for (const cJSON* entry = entries->child; entry; entry = entry->next, ++index)
	{
		try
		{
			packEntry( entry );
		}
		catch (const lang::Exception& e)
		{
			// The output name is added only if it can be read, because the failure may be that the
			// entry is no object or has no usable "out". The index in the message counts from 0.
			const cJSON* out = cJSON_IsObject(entry) ? member( entry, "out" ) : nullptr;
			fail( name + ": entry " + std::to_string(index) +
				(cJSON_IsString(out) ? std::string(" (") + out->valuestring + ")" : std::string()) + ": " +
				e.getMessage().format().c_str() );
		}
	}
}

void Packer::packEntry( const cJSON* entry )
{
	if (!cJSON_IsObject(entry))
		fail( "an entry must be an object" );
	const std::string kind = getString( entry, "kind", true );
	if (kind == "sheet")
		packSheet( entry );
	else if (kind == "font")
		packFont( entry );
	else if (kind == "compo")
		packCompo( entry );
	else if (kind == "text")
		packTexts( entry );
	else
		fail( "unknown \"kind\" \"" + kind + "\" (sheet, font, compo or text)" );
}

std::string Packer::outputPath( const std::string& relative ) const
{
	namespace fs = std::filesystem;
	// Normalising is done on the text alone, without touching the disk, and moves any climb out of
	// the folder to the front. "a/../b" becomes "b" and passes, while "a/../../b" becomes "../b"
	// and is caught by the test of the first element. A trailing slash leaves an empty file name,
	// which is refused.
	const fs::path p = fs::path( relative ).lexically_normal();
	if (relative.empty() || p.is_absolute() || p.has_root_name() || p.empty() || *p.begin() == ".." ||
		p.filename().empty() || relative.find('\\') != std::string::npos)
		fail( "\"" + relative + "\" must be a relative file path that stays inside the output folder" );
	return (fs::path(m_outputFolder) / p).string();
}

// The name is taken relative to the folder of the entry's output file, then checked by outputPath
// as a joined path. An absolute name replaces the folder when joined and is therefore refused
// there.
std::string Packer::siblingPath( const std::string& out, const std::string& name ) const
{
	namespace fs = std::filesystem;
	const fs::path folder = fs::path( out ).parent_path();
	return outputPath( (folder / name).lexically_normal().string() );
}

// Creates the parent folders only; the callers open the file themselves afterwards. A folder that
// already exists is no error, and the error_code overload lets a failure be reported through fail
// with the path in it.
void Packer::openOutput( const std::string& path )
{
	namespace fs = std::filesystem;
	const fs::path folder = fs::path( path ).parent_path();
	std::error_code error;
	if (!folder.empty())
		fs::create_directories( folder, error );
	if (error)
		fail( "cannot create the folder " + folder.string() + ": " + error.message() );
}

void Packer::saveBytes( const io::ByteArrayOutputStream& bytes, const std::string& path )
{
	openOutput( path );
	io::FileOutputStream file( path.c_str() );
	if (bytes.size() > 0)
		file.write( bytes.array().begin(), bytes.size() );
	// Recorded after the write, so a file whose opening or writing throws is not listed.
	m_written.push_back( path );
}

void Packer::saveCanvas( const RgbaCanvas& canvas, const std::string& path )
{
	openOutput( path );
	canvas.savePng( path );
	m_written.push_back( path );
}

// Applies one element of "draw" to the canvas. Operations overwrite pixels instead of blending, so
// their order in the array decides what stays visible. The same key can mean different things:
// "from" and "to" are colours for a gradient but points for a line.
void Packer::drawOperation( RgbaCanvas& canvas, const cJSON* op )
{
	if (!cJSON_IsObject(op))
		fail( "a \"draw\" entry must be an object" );
	const std::string name = getString( op, "op", true );
	if (name == "rect")
	{
		const std::vector<int> r = getInts( op, "rect", 4, true );
		canvas.fillRect( r[0], r[1], r[2], r[3], getColour(op, "color", 0xFFFFFFFFu) );
	}
	else if (name == "text")
	{
		const std::vector<int> at = getInts( op, "at", 2, true );
		const int scale = getInt( op, "scale", 1 );
		if (scale < 1 || scale > 64)
			fail( "\"scale\" lies in 1 to 64" );
		// Spacing is given in unscaled font pixels and grows with the text: at scale 3 the default
		// of 1 leaves 3 canvas pixels between glyphs.
		canvas.drawText( getString(op, "text", true), at[0], at[1], scale, getColour(op, "color", 0xFFFFFFFFu),
			getInt(op, "spacing", 1) * scale );
	}
	else if (name == "circle")
	{
		const std::vector<double> c = getNumbers( op, "center", 2 );
		// Without a radius the circle draws nothing, as fillEllipse returns at once for radii that
		// are not positive.
		const double r = getNumber( op, "radius", 0.0 );
		canvas.fillEllipse( c[0], c[1], r, r, getColour(op, "color", 0xFFFFFFFFu) );
	}
	else if (name == "ellipse")
	{
		const std::vector<double> c = getNumbers( op, "center", 2 );
		const std::vector<double> r = getNumbers( op, "radii", 2 );
		canvas.fillEllipse( c[0], c[1], r[0], r[1], getColour(op, "color", 0xFFFFFFFFu) );
	}
	else if (name == "gradient")
	{
		const std::vector<int> r = getInts( op, "rect", 4, true );
		const std::string direction = getString( op, "direction", false, "vertical" );
		if (direction != "vertical" && direction != "horizontal")
			fail( "\"direction\" must be \"vertical\" or \"horizontal\"" );
		canvas.fillGradient( r[0], r[1], r[2], r[3], getColour(op, "from", 0x000000FFu), getColour(op, "to", 0xFFFFFFFFu),
			direction == "vertical" );
	}
	else if (name == "polygon")
	{
		canvas.fillPolygon( getNumbers(op, "points", 0), getColour(op, "color", 0xFFFFFFFFu) );
	}
	else if (name == "line")
	{
		const std::vector<double> a = getNumbers( op, "from", 2 );
		const std::vector<double> b = getNumbers( op, "to", 2 );
		canvas.drawLine( a[0], a[1], b[0], b[1], getNumber(op, "width", 1.0), getColour(op, "color", 0xFFFFFFFFu) );
	}
	else if (name == "noise")
	{
		const std::vector<int> r = getInts( op, "rect", 4, true );
		const int amount = getInt( op, "amount", 16 );
		const int cell = getInt( op, "cell", 1 );
		if (amount < 0 || amount > 255)
			fail( "\"amount\" lies in 0 to 255" );
		// A cell of at least 1 matters because shadeNoise divides by it.
		if (cell < 1 || cell > 4096)
			fail( "\"cell\" lies in 1 to 4096" );
		canvas.shadeNoise( r[0], r[1], r[2], r[3], amount, cell, unsigned(getInt(op, "seed", 1)) );
	}
	else
	{
		fail( "unknown drawing operation \"" + name + "\"" );
	}
}

// Without a "canvas" only the sheet data is written and the image is merely named in it. With one,
// the image is drawn and saved before the data file.
void Packer::packSheet( const cJSON* entry )
{
	const std::string out = getString( entry, "out", true );
	SheetData sheet;
	sheet.image = getString( entry, "image", true );
	const bool headerless = otherForm( entry, "headerless" );

	const cJSON* sprites = getArray( entry, "sprites", false );
	for (const cJSON* s = sprites ? sprites->child : nullptr; s; s = s->next)
	{
		if (!cJSON_IsObject(s))
			fail( "a sprite must be an object" );
		SheetData::Sprite sprite;
		sprite.name = getString( s, "name", true );
		const std::vector<int> rect = getInts( s, "rect", 4, true );
		const std::vector<int> pivot = getInts( s, "pivot", 2, false );
		sprite.x = rect[0];
		sprite.y = rect[1];
		sprite.width = rect[2];
		sprite.height = rect[3];
		sprite.pivotX = pivot.empty() ? 0 : pivot[0];
		sprite.pivotY = pivot.empty() ? 0 : pivot[1];
		sheet.sprites.push_back( sprite );
	}

	// With "extrude", the sprites drawn on the canvas go to an image of their
	// own, laid out anew with their edges repeated around them.
	const std::vector<int> size = getInts( entry, "canvas", 2, false );
	const int extrude = getInt( entry, "extrude", 0 );
	if (extrude < 0 || extrude > 64)
		fail( "\"extrude\" lies in 0 to 64" );
	if (extrude > 0 && size.empty())
		fail( "\"extrude\" needs a \"canvas\" to draw the sprites on" );
	// Keeps the rectangles as given, which are positions on the canvas, because layOutWithBorders
	// moves those in the sheet. The layout must also run before encoding, so that the file holds
	// the positions in the extruded image. Both lists keep the order of the JSON array, and the
	// drawing below relies on that to match them by index.
	const std::vector<SheetData::Sprite> drawn = sheet.sprites;
	std::pair<int, int> imageSize;
	if (extrude > 0)
		imageSize = layOutWithBorders( sheet.sprites, extrude, size[0] );

	// Encoded first: nothing is written for an entry that cannot be.
	io::ByteArrayOutputStream bytes;
	if (headerless)
		sheet.writeHeaderless( bytes );
	else
		sheet.writeContainer( bytes );
	// Resolved before any drawing, so a refused path stops the entry before its image is saved.
	const std::string path = outputPath( out );

	if (!size.empty())
	{
		RgbaCanvas canvas( size[0], size[1], getColour(entry, "background", 0u) );
		size_t i = 0;
		for (const cJSON* s = sprites ? sprites->child : nullptr; s; s = s->next, ++i)
		{
			const SheetData::Sprite& sprite = drawn[i];
			if (member(s, "color"))
				canvas.fillRect( sprite.x, sprite.y, sprite.width, sprite.height, getColour(s, "color", 0u) );
			const std::string label = getString( s, "label", false );
			if (!label.empty())
			{
				// Centres the label at scale 1: a 24 pixel label in a 40 pixel sprite starts 8
				// pixels in. A label wider than its sprite gets a negative offset and sticks out
				// on both sides.
				const int w = RgbaCanvas::textWidth( label, 1 );
				canvas.drawText( label, sprite.x + (sprite.width - w) / 2,
					sprite.y + (sprite.height - BuiltinFont::HEIGHT) / 2, 1, getColour(s, "labelColor", 0x000000FFu) );
			}
		}
		// Drawn after the sprite fills and labels, so these operations can cover them. The
		// extruded image is copied only afterwards and thus includes their result.
		const cJSON* ops = getArray( entry, "draw", false );
		for (const cJSON* op = ops ? ops->child : nullptr; op; op = op->next)
			drawOperation( canvas, op );
		if (extrude > 0)
		{
			// Uses the same background as the canvas, so the space left between and beyond the
			// bordered sprites matches it.
			RgbaCanvas image( imageSize.first, imageSize.second, getColour(entry, "background", 0u) );
			for (size_t k = 0; k < drawn.size(); ++k)
				image.copyExtruded( canvas, drawn[k].x, drawn[k].y, drawn[k].width, drawn[k].height, sheet.sprites[k].x,
					sheet.sprites[k].y, extrude );
			saveCanvas( image, siblingPath(out, sheet.image) );
		}
		else
		{
			saveCanvas( canvas, siblingPath(out, sheet.image) );
		}
	}

	saveBytes( bytes, path );
}

// One glyph list serves both outputs: the positions that are encoded are the ones drawn, so data
// and image agree.
void Packer::packFont( const cJSON* entry )
{
	const std::string out = getString( entry, "out", true );
	FontData font;
	font.image = getString( entry, "image", true );
	font.leading = getInt( entry, "leading", 0 );
	font.tracking = getInt( entry, "tracking", 1 );
	const bool headerless = otherForm( entry, "headerless" );
	const int scale = getInt( entry, "scale", 1 );
	if (scale < 1 || scale > 64)
		fail( "\"scale\" lies in 1 to 64" );
	const int padding = getInt( entry, "padding", 1 );
	if (padding < 0 || padding > 256)
		fail( "\"padding\" lies in 0 to 256" );
	const uint32_t colour = getColour( entry, "color", 0xFFFFFFFFu );

	std::vector<unsigned> codes;
	if (member(entry, "chars"))
	{
		// Drops repeated characters while keeping the order of first appearance, so "ABBA" yields
		// A and B. A character without a built-in glyph fails here, whereas drawText would skip
		// it.
		std::set<unsigned> seen;
		for (unsigned code : RgbaCanvas::decodeUtf8(getString(entry, "chars", true)))
		{
			if (!BuiltinFont::has(code))
			{
				char hex[16];
				snprintf( hex, sizeof(hex), "U+%04X", code );
				fail( std::string("no built-in glyph for ") + hex );
			}
			if (seen.insert(code).second)
				codes.push_back( code );
		}
	}
	else
	{
		codes = BuiltinFont::codes();
	}

	// Glyphs left to right in rows, padding pixels apart.
	const std::vector<int> size = getInts( entry, "canvas", 2, false );
	const int canvasWidth = size.empty() ? 256 : size[0];
	const int cellHeight = BuiltinFont::HEIGHT * scale;
	int x = padding;
	int y = padding;
	for (unsigned code : codes)
	{
		const int w = BuiltinFont::width( code ) * scale;
		// Moves to the next row when the glyph and its right padding no longer fit, unless it is
		// the first in its row. With width 64, padding 1 and glyphs 20 wide, x runs 1, 22, 43; the
		// third ends exactly at 64 and stays, the fourth wraps. If the next test still holds, the
		// glyph is too wide for any row.
		if (x + w + padding > canvasWidth && x > padding)
		{
			x = padding;
			y += cellHeight + padding;
		}
		if (x + w + padding > canvasWidth)
			fail( "the glyphs do not fit the canvas width" );
		FontData::Glyph glyph;
		glyph.code = code;
		glyph.x = x;
		glyph.y = y;
		glyph.width = w;
		glyph.height = cellHeight;
		glyph.baseline = BuiltinFont::BASELINE * scale;
		font.glyphs.push_back( glyph );
		x += w + padding;
	}
	// Includes the current row and the padding below it. Even with no glyphs the image is one row
	// high.
	const int neededHeight = y + cellHeight + padding;
	const int canvasHeight = size.empty() ? neededHeight : size[1];
	if (canvasHeight < neededHeight)
		fail( "the glyphs do not fit the canvas height" );

	io::ByteArrayOutputStream bytes;
	if (headerless)
		font.writeHeaderless( bytes );
	else
		font.writeContainer( bytes );
	const std::string path = outputPath( out );

	RgbaCanvas canvas( canvasWidth, canvasHeight, getColour(entry, "background", 0u) );
	for (const FontData::Glyph& g : font.glyphs)
		canvas.drawGlyph( g.code, g.x, g.y, scale, colour );
	saveCanvas( canvas, siblingPath(out, font.image) );
	saveBytes( bytes, path );
}

void Packer::packCompo( const cJSON* entry )
{
	const std::string out = getString( entry, "out", true );
	const int version = getInt( entry, "version", 1 );
	if (version != 1 && version != 2)
		fail( "\"version\" is 1 or 2" );

	CompoData compo;
	const cJSON* composites = getArray( entry, "composites", true );
	for (const cJSON* c = composites->child; c; c = c->next)
	{
		if (!cJSON_IsObject(c))
			fail( "a composite must be an object" );
		CompoData::Composite composite;
		composite.name = getString( c, "name", true );
		// Both lists have the same form and share this loop. The first letter tells them apart:
		// "parts" is required, "extras" may be absent.
		for (const char* list : {"parts", "extras"})
		{
			const cJSON* parts = getArray( c, list, list[0] == 'p' );
			for (const cJSON* p = parts ? parts->child : nullptr; p; p = p->next)
			{
				if (!cJSON_IsObject(p))
					fail( "a part must be an object" );
				CompoData::Part part;
				part.sprite = getString( p, "sprite", true );
				const std::vector<int> offset = getInts( p, "offset", 2, false );
				part.x = offset.empty() ? 0 : offset[0];
				part.y = offset.empty() ? 0 : offset[1];
				(list[0] == 'p' ? composite.parts : composite.extras).push_back( part );
			}
		}
		compo.composites.push_back( composite );
	}

	io::ByteArrayOutputStream bytes;
	// The version goes straight to the encoder, which is why only 1 and 2 are let through above.
	compo.writeContainer( bytes, version );
	saveBytes( bytes, outputPath(out) );
}

void Packer::packTexts( const cJSON* entry )
{
	const std::string out = getString( entry, "out", true );
	const bool older = otherForm( entry, "older" );

	TextData text;
	const cJSON* locales = getArray( entry, "locales", true );
	for (const cJSON* l = locales->child; l; l = l->next)
	{
		if (!cJSON_IsString(l))
			fail( "\"locales\" must be an array of strings" );
		text.locales.push_back( l->valuestring );
	}
	// Gives each locale its own list, so this has to come after the locales are read and before
	// texts are added.
	text.texts.resize( text.locales.size() );

	const cJSON* texts = member( entry, "texts" );
	if (!cJSON_IsObject(texts))
		fail( "\"texts\" must be an object: text id -> {locale: text}" );
	for (const cJSON* t = texts->child; t; t = t->next)
	{
		if (!cJSON_IsObject(t))
			fail( std::string("the texts of \"") + t->string + "\" must be an object: locale -> text" );
		text.ids.push_back( t->string );
		// Texts are stored by locale first and id second: with locales "en" and "de", the German
		// text of the second id is texts[1][1]. Requiring a string for every listed locale keeps
		// these lists as long as ids. Locales not listed are ignored.
		for (size_t k = 0; k < text.locales.size(); ++k)
		{
			const cJSON* s = member( t, text.locales[k].c_str() );
			if (!cJSON_IsString(s))
				fail( std::string("text \"") + t->string + "\" has no \"" + text.locales[k] + "\" string" );
			text.texts[k].push_back( s->valuestring );
		}
	}

	io::ByteArrayOutputStream bytes;
	if (older)
		text.writeOlderForm( bytes );
	else
		text.writeContainer( bytes );
	saveBytes( bytes, outputPath(out) );
}

} // content

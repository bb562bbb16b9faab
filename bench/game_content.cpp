// 2D content on the recording fake context (logging off, so its images record
// nothing): loading a sprite sheet of 1000 sprites ("time/sprite", and
// "allocs/sprite" with the image and the file copy spread over them), and drawing
// a string of 64 code units ("time/glyph", and "allocs/call": heap allocations
// per drawString, counted at operator new and, in builds without
// AddressSanitizer, at malloc).
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <content/FontData.h>
#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <game/BitmapFont.h>
#include <game/SpriteSheet.h>
#include <gr/FakeContext.h>
#include <io/FileOutputStream.h>
#include <lang/Ptr.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace
{

const int kSprites = 1000;
const int kUnits = 64;

struct Files
{
	std::string dir;

	Files()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-bench-game-XXXXXX").string();
		std::vector<char> buffer( pattern.begin(), pattern.end() );
		buffer.push_back( 0 );
		if (!mkdtemp(buffer.data()))
			abort();
		dir = buffer.data();
		content::RgbaCanvas( 16, 16, 0xFFFFFFFFu ).savePng( dir + "/img.png" );

		content::SheetData sheet;
		sheet.image = "img.png";
		for (int i = 0; i < kSprites; ++i)
		{
			// Room for any int, sign included: gcc checks the format against the widest.
			char name[sizeof("SPRITE_-2147483648")];
			snprintf( name, sizeof(name), "SPRITE_%04d", i );
			sheet.sprites.push_back( {name, i % 32, i / 32, 8, 8, 4, 4} );
		}
		io::FileOutputStream sheetFile( (dir + "/sheet.dat").c_str() );
		sheet.writeContainer( sheetFile );

		content::FontData font;
		font.image = "img.png";
		font.tracking = 1;
		for (unsigned code = 0x20; code < 0x7F; ++code)
			font.glyphs.push_back( {code, int(code % 16), 0, 5, 9, 7} );
		io::FileOutputStream fontFile( (dir + "/font.dat").c_str() );
		font.writeContainer( fontFile );
	}

	~Files()
	{
		std::error_code ignored;
		std::filesystem::remove_all( dir, ignored );
	}
};

Files& files()
{
	static Files f;
	return f;
}

void LoadSheet( benchmark::State& state )
{
	testgr::FakeContext context;
	context.m_logging = false;
	const lang::String path = (files().dir + "/sheet.dat").c_str();
	const long before = benchsupport::allocations();
	for (auto _ : state)
	{
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet( &context, path );
		benchmark::DoNotOptimize( sheet.ptr() );
	}
	const long allocations = benchsupport::allocations() - before;
	state.counters["time/sprite"] = benchmark::Counter( kSprites,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert );
	state.counters["allocs/sprite"] = double(allocations) / double(kSprites) /
		double(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK(LoadSheet)->Unit(benchmark::kMicrosecond);

void DrawString( benchmark::State& state )
{
	testgr::FakeContext context;
	context.m_logging = false;
	lang::Ptr<game::BitmapFont> font = new game::BitmapFont( &context, (files().dir + "/font.dat").c_str() );
	std::string text;
	for (int i = 0; i < kUnits; ++i)
		text += char( 'A' + i % 26 );
	const lang::String str = text.c_str();
	const game::Anchor anchor( game::Anchor::TOP, game::Anchor::HCENTER );
	font->drawString( &context, str, 10.f, 10.f, anchor );		// the scratch arena is made on first use

	const long before = benchsupport::allocations();
	const long drawsBefore = context.m_imageDraws;
	for (auto _ : state)
		font->drawString( &context, str, 10.f, 10.f, anchor );
	const long allocations = benchsupport::allocations() - before;
	if (context.m_imageDraws - drawsBefore != long(state.iterations()) * kUnits)
		state.SkipWithError( "not every glyph was drawn" );
	state.counters["time/glyph"] = benchmark::Counter( kUnits,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert );
	state.counters["allocs/call"] = double(allocations) / double(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK(DrawString);

} // namespace

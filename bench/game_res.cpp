// Drawing sprites by name through the resource cache, on the recording fake
// context with logging off (its images record nothing): one frame is 10,000
// draws over 1,000 names of one sheet.
//
// - DrawSpriteByName: game::Resources::drawSprite ("time/draw"; "allocs/frame":
//   heap allocations per frame, counted at operator new and, in builds without
//   AddressSanitizer, at malloc; expected 0).
// - LuaDrawSprite: the same frame as a Lua loop calling res.drawSprite
//   ("time/call", "allocs/frame", and "ratio": the time per call over the time
//   per direct draw, measured in the same run).
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <gr/FakeContext.h>
#include <io/FileOutputStream.h>
#include <lua/LuaState.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace
{

const int kNames = 1000;
const int kDraws = 10000;

std::string nameOf( int i )
{
	char name[16];
	std::snprintf( name, sizeof(name), "SPRITE_%04d", i );
	return name;
}

/** A sheet of kNames sprites in a temporary folder. */
struct Files
{
	std::string dir;

	Files()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-bench-res-XXXXXX").string();
		std::vector<char> buffer( pattern.begin(), pattern.end() );
		buffer.push_back( 0 );
		if (!mkdtemp(buffer.data()))
			abort();
		dir = buffer.data();
		content::RgbaCanvas( 256, 256, 0xFFFFFFFFu ).savePng( dir + "/img.png" );

		content::SheetData sheet;
		sheet.image = "img.png";
		for (int i = 0; i < kNames; ++i)
			sheet.sprites.push_back( {nameOf(i), (i % 32) * 8, (i / 32) * 8, 8, 8, 4, 4} );
		io::FileOutputStream sheetFile( (dir + "/sheet.dat").c_str() );
		sheet.writeContainer( sheetFile );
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

/** The names, made before timing. */
std::vector<lang::String> names()
{
	std::vector<lang::String> out;
	for (int i = 0; i < kNames; ++i)
		out.push_back( nameOf(i).c_str() );
	return out;
}

void directFrame( const game::Resources& res, const std::vector<lang::String>& list )
{
	const game::Anchor anchor( game::Anchor::VPIVOT, game::Anchor::HPIVOT );
	for (int i = 0; i < kDraws; ++i)
		res.drawSprite( list[size_t(i % kNames)], 10.f, 20.f, anchor );
}

void DrawSpriteByName( benchmark::State& state )
{
	testgr::FakeContext context;
	context.m_logging = false;
	game::Resources res( &context );
	res.setPath( files().dir.c_str() );
	res.createSpriteSheet( "sheet.dat", false );
	const std::vector<lang::String> list = names();
	directFrame( res, list );

	const long before = benchsupport::allocations();
	const long drawsBefore = context.m_imageDraws;
	for (auto _ : state)
		directFrame( res, list );
	const long allocations = benchsupport::allocations() - before;
	if (context.m_imageDraws - drawsBefore != long(state.iterations()) * kDraws)
		state.SkipWithError( "not every sprite was drawn" );
	state.counters["time/draw"] = benchmark::Counter( kDraws,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert );
	state.counters["allocs/frame"] = double(allocations) / double(state.iterations() > 0 ? state.iterations() : 1);
}
BENCHMARK(DrawSpriteByName)->Unit(benchmark::kMicrosecond);

void LuaDrawSprite( benchmark::State& state )
{
	testgr::FakeContext context;
	context.m_logging = false;
	lua::LuaState lua;
	game::LuaResources res( &lua, &context );
	res.setPath( files().dir.c_str() );
	res.getResources()->createSpriteSheet( "sheet.dat", false );

	const std::string script =
		"local names = {}\n"
		"for i = 0, " + std::to_string(kNames - 1) + " do names[i + 1] = string.format('SPRITE_%04d', i) end\n"
		"local draw = res.drawSprite\n"
		"function frame()\n"
		"  for i = 0, " + std::to_string(kDraws - 1) + " do draw(names[i % " + std::to_string(kNames) + " + 1], 10, 20) end\n"
		"end\n";
	lua.compile( script.c_str(), int(script.size()), "bench", nullptr );
	lua_State* L = lua.getState();
	auto frame = [&] {
		lua_getfield( L, LUA_GLOBALSINDEX, "frame" );
		lua.call( 0, 0 );
	};
	frame();

	// The direct call in the same run, for the ratio.
	const std::vector<lang::String> list = names();
	const int directFrames = 50;
	const auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < directFrames; ++i)
		directFrame( *res.getResources(), list );
	const double directPerDraw = std::chrono::duration<double, std::nano>( std::chrono::steady_clock::now() - start ).count() /
		(double(directFrames) * kDraws);

	const long before = benchsupport::allocations();
	const long drawsBefore = context.m_imageDraws;
	const auto luaStart = std::chrono::steady_clock::now();
	for (auto _ : state)
		frame();
	const double luaPerCall = std::chrono::duration<double, std::nano>( std::chrono::steady_clock::now() - luaStart ).count() /
		(double(state.iterations() > 0 ? state.iterations() : 1) * kDraws);
	const long allocations = benchsupport::allocations() - before;
	if (context.m_imageDraws - drawsBefore != long(state.iterations()) * kDraws)
		state.SkipWithError( "not every sprite was drawn" );
	state.counters["time/call"] = benchmark::Counter( kDraws,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert );
	state.counters["allocs/frame"] = double(allocations) / double(state.iterations() > 0 ? state.iterations() : 1);
	state.counters["ratio"] = directPerDraw > 0.0 ? luaPerCall / directPerDraw : 0.0;
}
BENCHMARK(LuaDrawSprite)->Unit(benchmark::kMicrosecond);

} // namespace

// Parsing a 1 MB JSON document and reading it back through util::JSONObject.
#include <util/JSONObject.h>
#include <util/JSONWriter.h>
#include <util/traverseJSON.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string>

namespace
{

// 1 MB: "groups" objects of GAMES members each, like many small game lists.
const int GAMES = 128;

// Builds the text on the first call and returns the same string afterwards. The benchmarks call it
// before their timed loops, so building is not measured.
const std::string& document()
{
	static std::string text;
	static int groups = 0;
	if ( text.empty() )
	{
		char buf[256];
		text = "{\"ttl\":3600";
		// The size is checked only between groups, so the text ends with a whole group and runs
		// somewhat past 1 MiB.
		while ( text.size() < (1u << 20) )
		{
			// The comma can lead each member because "ttl" already stands first in the root
			// object.
			snprintf( buf, sizeof(buf), ",\"group_%d\":{\"gameCount\":%d", groups, GAMES );
			text += buf;
			for ( int n = 0 ; n < GAMES ; ++n )
			{
				// For n = 3 this gives id 3, score 21.5 and installed true.
				snprintf( buf, sizeof(buf), ",\"game_%d\":{\"name\":\"Game number %d\",\"id\":%d,\"score\":%d.5,\"installed\":%s,\"tags\":[1,2,3]}",
					n, n, n, n * 7, (n & 1) ? "true" : "false" );
				text += buf;
			}
			text += "}";
			++groups;
		}
		// Written last, once the number of groups is known; the reading benchmark takes its loop
		// bound from it.
		snprintf( buf, sizeof(buf), ",\"groupCount\":%d}", groups );
		text += buf;
	}
	return text;
}

void BM_JSONParseAndRead( benchmark::State& state )
{
	const std::string& text = document();
	char key[32];
	for ( auto _ : state )
	{
		util::JSONObject doc( text.c_str() );
		const int groups = doc.getInt( "groupCount", 0 );
		long long sum = 0;
		for ( int g = 0 ; g < groups ; ++g )
		{
			snprintf( key, sizeof(key), "group_%d", g );
			util::JSONObject group = doc.getObject( key );
			const int count = group.getInt( "gameCount", 0 );
			for ( int i = 0 ; i < count ; ++i )
			{
				// Overwrites the group's key, which is no longer needed since the group has been
				// fetched.
				snprintf( key, sizeof(key), "game_%d", i );
				util::JSONObject game = group.getObject( key );
				// Uses each value so that no lookup is idle: game 3 adds 3 + 1 + 1 + 21 = 26, the
				// score being truncated.
				sum += game.getInt( "id", 0 ) + (game.getString( "name" ) != nullptr) + game.getBool( "installed", false )
					+ int(game.getFloat( "score", 0.f ));
			}
		}
		benchmark::DoNotOptimize( sum );
	}
	state.SetBytesProcessed( int64_t(state.iterations()) * int64_t(text.size()) );
}
BENCHMARK( BM_JSONParseAndRead )->Unit( benchmark::kMillisecond );

void BM_JSONParseOnly( benchmark::State& state )
{
	const std::string& text = document();
	for ( auto _ : state )
	{
		// Constructed and destroyed in every iteration, so the time includes tearing the document
		// down.
		util::JSONObject doc( text.c_str() );
		benchmark::DoNotOptimize( doc.node() );
	}
	state.SetBytesProcessed( int64_t(state.iterations()) * int64_t(text.size()) );
}
BENCHMARK( BM_JSONParseOnly )->Unit( benchmark::kMillisecond );

void BM_JSONWrite( benchmark::State& state )
{
	const std::string& text = document();
	// Parsed once up front; the loop times traversal and writing, with a fresh writer each time.
	util::JSONObject doc( text.c_str() );
	for ( auto _ : state )
	{
		util::JSONWriter writer;
		util::traverseJSON( doc.node(), writer );
		benchmark::DoNotOptimize( writer.getText().length() );
	}
	// Counts the bytes of the source text, not those of the writer's output.
	state.SetBytesProcessed( int64_t(state.iterations()) * int64_t(text.size()) );
}
BENCHMARK( BM_JSONWrite )->Unit( benchmark::kMillisecond );

} // namespace

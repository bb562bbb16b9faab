// The game's first start on an older version's saves: the game's program on
// a virtual X server of the benchmark's own (Xvfb, 1920x1080, no window
// manager) with a data folder that holds the older version's folder
// (Dunor/Pelzor) of small files and no save folder, so that the start
// carries the files over before it makes its window. Timed from the
// program's start to the first frame shown in its window (the title), as
// bench/support/FrameCounter.c preloaded into the program tells it; the save
// folder is removed again before each start.
//
// Argument: the older folder's files (0: none, a first start without a
// carry). Time: ms from the start to the title, the mean of the starts
// (JU_BENCH_STARTS of them, default 15).
// Counters: "median ms", "min ms", "max ms" of the starts and "carried" (the
// files in the save folder after a start). JU_BENCH_PROGRAM runs another
// build's program (the same bundle identifier).
#include <benchmark/benchmark.h>

#include "support/GameBenchSetting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::FrameCountFile;
using benchsupport::GameBenchSetting;
using benchsupport::GameProcess;
using benchsupport::monotonicNanos;
using benchsupport::waitFor;

/** The files below folder. */
long filesIn( const fs::path& folder )
{
	long files = 0;
	std::error_code error;
	for (fs::recursive_directory_iterator it( folder, error ), end; !error && it != end; it.increment(error))
		if (it->is_regular_file())
			++files;
	return files;
}

void BM_FirstStartToTitle( benchmark::State& state )
{
	const long files = long(state.range(0));
	GameBenchSetting setting;
	if (!setting.ready())
	{
		state.SkipWithError( GameBenchSetting::unready() );
		return;
	}
	FrameCountFile& count = setting.count();
	const fs::path& dataHome = setting.dataHome();
	// The game's publisher and product name the older version's folder.
	const fs::path old = dataHome / "Dunor" / "Pelzor";
	const fs::path saveFolder = dataHome / JU_GAME_IDENTIFIER;
	if (files > 0)
	{
		fs::create_directories( old / "replays" );
		for (long i = 0; i < files; ++i)
			std::ofstream( old / "replays" / (std::to_string(i) + ".dat"), std::ios::binary ) <<
				"replay " << i << std::string( 64, 'r' );
	}
	const std::vector<std::string> variables = setting.variables();
	const std::string program = benchsupport::gameProgram( JU_GAME_PROGRAM );

	std::vector<double> times;
	long carried = -1;
	for (auto _ : state)
	{
		std::error_code ignored;
		fs::remove_all( saveFolder, ignored );
		fs::remove_all( saveFolder.string() + ".copying", ignored );
		count.reset();
		double ms = 0.;
		{
			const unsigned long long started = monotonicNanos();
			GameProcess game( program, variables );
			if (!waitFor([&] {return count.read().frames >= 1 || !game.runs();}, Clock::now() + std::chrono::seconds(120)) ||
				count.read().frames < 1)
			{
				state.SkipWithError( "the game showed no title" );
				break;
			}
			ms = double(count.read().firstMonotonicNanos - started) / 1e6;
		}
		carried = filesIn( saveFolder );
		if (files > 0 && carried < files)
		{
			state.SkipWithError( "the start did not carry the old files over" );
			break;
		}
		times.push_back( ms );
		state.SetIterationTime( ms / 1e3 );
	}
	if (!times.empty())
	{
		std::sort( times.begin(), times.end() );
		state.counters["median ms"] = times[times.size() / 2];
		state.counters["min ms"] = times.front();
		state.counters["max ms"] = times.back();
		state.counters["carried"] = double(carried);
	}
}

/** The starts of a case: JU_BENCH_STARTS, else 15. */
int starts()
{
	const char* text = std::getenv( "JU_BENCH_STARTS" );
	return text && std::atoi(text) > 0 ? std::atoi(text) : 15;
}

BENCHMARK(BM_FirstStartToTitle)
	->ArgNames( {"files"} )
	->Arg( 0 )
	->Arg( 3000 )
	->Iterations( starts() )
	->UseManualTime()
	->Unit( benchmark::kMillisecond );

} // namespace

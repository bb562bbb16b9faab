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
// older folder's files found under their names in the save folder after the
// last start). JU_BENCH_PROGRAM names another build's program (the same
// bundle identifier) to compare with: each round then starts both, the
// build's own first in one round and the other first in the next, and the
// other's figures are the counters "base median ms", "base min ms", "base
// max ms" and "base carried" (the time stays the build's own).
#include <benchmark/benchmark.h>

#include "support/GameBenchSetting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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

/** The names of the files below folder, relative to it. */
std::set<std::string> filesIn( const fs::path& folder )
{
	std::set<std::string> files;
	std::error_code error;
	for (fs::recursive_directory_iterator it( folder, error ), end; !error && it != end; it.increment(error))
		if (it->is_regular_file())
			files.insert( it->path().lexically_relative(folder).string() );
	return files;
}

/** How many of the old names are among the carried ones. */
long carriedOf( const std::set<std::string>& old, const std::set<std::string>& carried )
{
	return long(std::count_if( old.begin(), old.end(), [&] (const std::string& name) {return carried.count(name) > 0;} ));
}

/** One build's starts: its program and the times of its starts. */
struct Build
{
	std::string			program;
	/** Prefix of its counters: "" for the build's own, "base " for the other. */
	std::string			counters;
	std::vector<double>	times;
	long				carried = -1;
};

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
	const std::set<std::string> oldNames = filesIn( old );
	const std::vector<std::string> variables = setting.variables();
	std::vector<Build> builds( 1 );
	builds[0].program = JU_GAME_PROGRAM;
	const char* other = std::getenv( "JU_BENCH_PROGRAM" );
	if (other && other[0])
	{
		builds.emplace_back();
		builds[1].program = other;
		builds[1].counters = "base ";
	}

	// One start of a build: its time to the title in ms, or a negative number when it failed.
	const auto startOnce = [&] (Build& build) -> double
	{
		std::error_code ignored;
		fs::remove_all( saveFolder, ignored );
		fs::remove_all( saveFolder.string() + ".copying", ignored );
		count.reset();
		double ms = 0.;
		{
			const unsigned long long started = monotonicNanos();
			GameProcess game( build.program, variables );
			if (!waitFor([&] {return count.read().frames >= 1 || !game.runs();}, Clock::now() + std::chrono::seconds(120)) ||
				count.read().frames < 1)
			{
				state.SkipWithError( ("the game showed no title: " + build.program + " " + game.failure()).c_str() );
				return -1.;
			}
			ms = double(count.read().firstMonotonicNanos - started) / 1e6;
		}
		build.carried = carriedOf( oldNames, filesIn(saveFolder) );
		if (build.carried < files)
		{
			state.SkipWithError( ("the start did not carry the old files over: " + build.program).c_str() );
			return -1.;
		}
		build.times.push_back( ms );
		return ms;
	};

	size_t round = 0;
	for (auto _ : state)
	{
		// The builds take turns at going first, so that neither has the later place each time.
		double own = 0.;
		bool failed = false;
		for (size_t i = 0; i < builds.size() && !failed; ++i)
		{
			const size_t b = (round + i) % builds.size();
			const double ms = startOnce( builds[b] );
			failed = ms < 0.;
			if (b == 0)
				own = ms;
		}
		if (failed)
			break;
		state.SetIterationTime( own / 1e3 );
		++round;
	}
	for (Build& build : builds)
	{
		if (build.times.empty())
			continue;
		std::sort( build.times.begin(), build.times.end() );
		state.counters[build.counters + "median ms"] = build.times[build.times.size() / 2];
		state.counters[build.counters + "min ms"] = build.times.front();
		state.counters[build.counters + "max ms"] = build.times.back();
		state.counters[build.counters + "carried"] = double(build.carried);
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

// The installed-games list evaluation on a reply near the check's 1 MiB cap:
// 40,000 entries in the order a server may send them (reversed), parsed and
// evaluated as the frame that collects the reply does.
#include "InstalledGames.h"
#include "InstalledGamesReply.h"

#include <util/JSONObject.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const int ENTRIES = 40000;

const std::string& reply()
{
	static std::string text;
	if (text.empty())
	{
		// compact, with one-letter names: about 1,000,000 bytes
		text = "{\"ttl\":3600,\"gameCount\":" + std::to_string(ENTRIES);
		for (int i = ENTRIES - 1; i >= 0; --i)
			text += ",\"game_" + std::to_string(i) + "\":{\"name\":\"" + char('a' + i % 26) + "\"}";
		text += "}";
	}
	return text;
}

bool noneInstalled( const lang::String& )
{
	return false;
}

} // namespace

static void BM_EvaluateLargeReply( benchmark::State& state )
{
	const std::string& text = reply();
	for (auto _ : state)
	{
		const util::JSONObject list(text.c_str());
		const InstalledGamesAnswer answer = evaluateInstalledGames(list, noneInstalled);
		benchmark::DoNotOptimize(answer.names.length());
	}
	state.counters["bytes"] = double(text.size());
	state.counters["cap"] = double(InstalledGamesReply::MAX_BODY);
}
BENCHMARK(BM_EvaluateLargeReply)->Unit(benchmark::kMillisecond);

// Sampling transform animations (keyframe tracks, quantised keyframe tracks and
// the timed lists that key reduction makes) and the key reduction itself.
#include <hgr/TransformAnimation.h>
#include <benchmark/benchmark.h>
#include <cmath>

using hgr::TransformAnimation;
using math::float3;
using math::float3x4;
using math::quaternion;

namespace
{

const int RATE = 30;

/** keys keys of smooth motion at 30 per second: position, rotation about a turning axis, and scale. */
lang::Ptr<TransformAnimation> makeAnimation( int keys )
{
	lang::Ptr<TransformAnimation> anim = new TransformAnimation( TransformAnimation::REPEAT, keys, keys, keys, RATE, RATE, RATE );
	for (int i = 0; i < keys; ++i)
	{
		const float t = float(i) / RATE;
		anim->setPositionKey( i, float3(10.f * std::sin(t), 3.f * std::cos(1.7f * t) + .5f * t, 2.f * std::sin(.3f * t) * std::sin(5.f * t)) );
		const float3 axis( std::sin(.2f * t), 1.f, std::cos(.2f * t) );
		const float len = std::sqrt( axis.x * axis.x + axis.y * axis.y + axis.z * axis.z );
		const float half = .5f * t;
		anim->setRotationKey( i, quaternion(axis.x / len * std::sin(half), axis.y / len * std::sin(half), axis.z / len * std::sin(half), std::cos(half)) );
		anim->setScaleKey( i, float3(1.f + .2f * std::sin(t), 1.f, 1.f + .1f * std::cos(2.f * t)) );
	}
	return anim;
}

void runEval( benchmark::State& state, const TransformAnimation& anim )
{
	float3x4 tm;
	float time = 0.f;
	for (auto _ : state)
	{
		anim.eval( time, &tm );
		benchmark::DoNotOptimize( tm );
		time += 1.f / 60.f;
		if (time > anim.endTime())
			time = 0.f;
	}
	state.counters["position_keys"] = anim.positionKeys();
}

} // namespace

// eval(time, transform) with Catmull-Rom position and scale tracks (V3_32), 300 keys.
static void BM_EvalKeyframeTracks( benchmark::State& state )
{
	lang::Ptr<TransformAnimation> anim = makeAnimation( 300 );
	runEval( state, *anim );
}
BENCHMARK(BM_EvalKeyframeTracks);

// eval(time, transform) with timed position and scale lists (linear search and interpolation).
static void BM_EvalTimedTracks( benchmark::State& state )
{
	lang::Ptr<TransformAnimation> anim = makeAnimation( 300 );
	anim->optimize( .05f );
	runEval( state, *anim );
}
BENCHMARK(BM_EvalTimedTracks);

// optimize(tolerance) of a 1,000-key track: time per call and keys kept.
static void BM_Optimize1000Keys( benchmark::State& state )
{
	const float tolerance = float(state.range(0)) / 100.f;
	int kept = 0;
	int scaleKept = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		lang::Ptr<TransformAnimation> anim = makeAnimation( 1000 );
		state.ResumeTiming();
		anim->optimize( tolerance );
		kept = anim->positionKeys();
		scaleKept = anim->scaleKeys();
	}
	state.counters["position_keys_kept"] = kept;
	state.counters["scale_keys_kept"] = scaleKept;
}
BENCHMARK(BM_Optimize1000Keys)->Arg(0)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

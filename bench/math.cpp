// Speed of the math library's hot paths: 4x4 products, affine point transforms
// and the triangle-triangle overlap test.
#include <math/float3x4.h>
#include <math/float4x4.h>
#include <math/IntersectionUtil.h>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace math;

namespace
{
	// Draws the 16 elements from the caller's generator, so each call moves it on and successive
	// matrices differ. Values lie in [-2, 2).
	float4x4 randomMatrix( std::mt19937& g )
	{
		std::uniform_real_distribution<float> d( -2.f, 2.f );
		float4x4 m;
		for ( int r = 0 ; r < 4 ; ++r )
			for ( int c = 0 ; c < 4 ; ++c )
				m[r][c] = d(g);
		return m;
	}
}

static void BM_Float4x4Multiply( benchmark::State& state )
{
	// The fixed seed gives the same matrices in every run, so timings compare across builds using
	// the same standard library.
	std::mt19937 g( 1 );
	const int N = 256;
	// All three vectors reach full size before the timed loop, which therefore never grows them.
	std::vector<float4x4> a, b, out( N );
	for ( int i = 0 ; i < N ; ++i )
	{
		a.push_back( randomMatrix(g) );
		b.push_back( randomMatrix(g) );
	}
	for ( auto _ : state )
	{
		for ( int i = 0 ; i < N ; ++i )
			out[i] = a[i] * b[i];
		// Passing the pointer and then clobbering memory makes the stores into out count as
		// observed; otherwise the compiler could drop the products.
		benchmark::DoNotOptimize( out.data() );
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed( state.iterations() * N );
}
BENCHMARK(BM_Float4x4Multiply);

static void BM_Float3x4TransformPoints( benchmark::State& state )
{
	const int N = 1000000;
	std::mt19937 g( 2 );
	std::uniform_real_distribution<float> d( -100.f, 100.f );
	std::vector<float3> in( N ), out( N );
	// C++ leaves the order of the three draws open, so another compiler may assign them to
	// different coordinates.
	for ( float3& p : in )
		p = float3( d(g), d(g), d(g) );
	// Built once outside the loop, so only the point transforms are timed.
	const float3x4 m( float3x3(float3(1,2,3), 0.7f), float3(5,-6,7), float3(1,2,0.5f) );
	for ( auto _ : state )
	{
		for ( int i = 0 ; i < N ; ++i )
			out[i] = m.transform( in[i] );
		benchmark::DoNotOptimize( out.data() );
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed( state.iterations() * N );
}
BENCHMARK(BM_Float3x4TransformPoints)->Unit(benchmark::kMillisecond);

static void BM_TriangleTriangleOverlap3D( benchmark::State& state )
{
	const int N = 4096;
	std::mt19937 g( 3 );
	std::uniform_real_distribution<float> d( -1.f, 1.f );
	// Six vertices in a row form one pair: pair i has its first triangle at 6*i and its second at
	// 6*i + 3. Pair 2 uses 12 to 14 and 15 to 17.
	std::vector<float3> tris( 6 * N );
	for ( float3& p : tris )
		p = float3( d(g), d(g), d(g) );
	int hits = 0;
	for ( auto _ : state )
	{
		for ( int i = 0 ; i < N ; ++i )
			hits += IntersectionUtil::testTriangleTriangleOverlap( &tris[6*i], &tris[6*i + 3] ) ? 1 : 0;
		benchmark::DoNotOptimize( hits );
	}
	state.SetItemsProcessed( state.iterations() * N );
}
BENCHMARK(BM_TriangleTriangleOverlap3D);

static void BM_TriangleTriangleOverlap2D( benchmark::State& state )
{
	const int N = 4096;
	std::mt19937 g( 4 );
	std::uniform_real_distribution<float> d( -1.f, 1.f );
	std::vector<float2> tris( 6 * N );
	for ( float2& p : tris )
		p = float2( d(g), d(g) );
	int hits = 0;
	for ( auto _ : state )
	{
		// Same layout as in the 3D case, with float2 vertices. They are random, so triangles of
		// either winding occur.
		for ( int i = 0 ; i < N ; ++i )
			hits += IntersectionUtil::testTriangleTriangleOverlap( &tris[6*i], &tris[6*i + 3] ) ? 1 : 0;
		benchmark::DoNotOptimize( hits );
	}
	state.SetItemsProcessed( state.iterations() * N );
}
BENCHMARK(BM_TriangleTriangleOverlap2D);

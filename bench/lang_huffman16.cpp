// Huffman16 throughput on about 4M skewed 16-bit symbols (bytes = decoded output).
#include <lang/Huffman16.h>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{

// Times decoding and encoding of one fixed symbol sequence. It is generated on first use with a
// fixed seed and then shared, so both benchmarks see the same data. The distribution is geometric
// with a mean of 49, so small values are the most frequent and a Huffman code has something to
// gain. The decoder's input is compressed once before its loop.
const std::vector<unsigned short>& symbols()
{
	static std::vector<unsigned short> data;
	if ( data.empty() )
	{
		std::mt19937 rng( 42 );
		std::geometric_distribution<int> skew( 0.02 );
		data.resize( 4 << 20 );
		for ( auto& v : data )
			v = (unsigned short)(skew(rng) & 0xFFFF);
	}
	return data;
}

void BM_Huffman16Decode( benchmark::State& state )
{
	const std::vector<unsigned short>& data = symbols();
	lang::Huffman16 coder;
	lang::Array<unsigned char> stream;
	coder.compress( data.data(), int(data.size()), &stream );
	// Sized for the exact symbol count, which decompress is given along with the buffer.
	std::vector<unsigned short> out( data.size() );
	for ( auto _ : state )
	{
		// A new decoder per iteration keeps any state from carrying over, so its setup is timed
		// too.
		lang::Huffman16 decoder;
		decoder.decompress( stream.data(), stream.size(), out.data(), int(out.size()) );
		benchmark::DoNotOptimize( out.data() );
	}
	// Two bytes per symbol: 4,194,304 symbols count as 8,388,608 bytes.
	state.SetBytesProcessed( int64_t(state.iterations()) * int64_t(out.size()) * 2 );
	state.counters["stream_bytes"] = double(stream.size());
}
BENCHMARK( BM_Huffman16Decode )->Unit( benchmark::kMillisecond );

void BM_Huffman16Compress( benchmark::State& state )
{
	const std::vector<unsigned short>& data = symbols();
	lang::Array<unsigned char> stream;
	for ( auto _ : state )
	{
		lang::Huffman16 coder;
		coder.compress( data.data(), int(data.size()), &stream );
		benchmark::DoNotOptimize( stream.data() );
	}
	state.SetBytesProcessed( int64_t(state.iterations()) * int64_t(data.size()) * 2 );
}
BENCHMARK( BM_Huffman16Compress )->Unit( benchmark::kMillisecond );

} // namespace

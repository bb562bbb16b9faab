/*
 * Checks the 16-bit Huffman coder against hand-written streams, random round trips and damaged
 * input. A stream starts with a byte giving the number of level records, each a code length and a
 * 16-bit symbol count; then come the symbols in code order, a 32-bit count of code bits and the
 * packed bits, with multi-byte numbers stored low byte first. The local helpers wrap compress and
 * the array form of decompress in vectors, while several cases also call the form that fills a
 * caller's buffer with a wanted number of values.
 */
#include <lang/Huffman16.h>
#include <io/DataCorruptedException.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using lang::Array;
using lang::Huffman16;

namespace
{

std::vector<unsigned char> compress( const std::vector<unsigned short>& values )
{
	Huffman16 h;
	Array<unsigned char> out;
	EXPECT_TRUE( h.compress( values.data(), int(values.size()), &out ) );
	return std::vector<unsigned char>( out.begin(), out.end() );
}

std::vector<unsigned short> decompress( const std::vector<unsigned char>& bytes )
{
	Huffman16 h;
	Array<unsigned short> out;
	h.decompress( bytes.data(), int(bytes.size()), &out );
	return std::vector<unsigned short>( out.begin(), out.end() );
}

} // namespace

TEST( Huffman16, SingleSymbolStream )
{
	// A lone symbol still gets a one-bit code, so three 7s take 3 bits, all of them zero.
	std::vector<unsigned char> expected = {0x01, 0x01,0x01,0x00, 0x07,0x00, 0x03,0x00,0x00,0x00, 0x00};
	EXPECT_EQ( expected, compress({7, 7, 7}) );
	EXPECT_EQ( (std::vector<unsigned short>{7, 7, 7}), decompress(expected) );
}

TEST( Huffman16, SingleSymbolAtLevelZeroIsRead )
{
	// The reader also accepts code length 0 for a lone symbol, still using up one bit per value.
	std::vector<unsigned char> bytes = {0x01, 0x00,0x01,0x00, 0x07,0x00, 0x03,0x00,0x00,0x00, 0x00};
	EXPECT_EQ( (std::vector<unsigned short>{7, 7, 7}), decompress(bytes) );
}

TEST( Huffman16, ThreeSymbolStream )
{
	// The codes are 0 for 1, 10 for 2 and 11 for 3, so the input becomes 0 10 0 11 0, which is 7
	// bits. Bits fill a byte from the lowest upward, giving binary 0110010, or 0x32.
	std::vector<unsigned char> expected = {0x02, 0x01,0x01,0x00, 0x02,0x02,0x00,
		0x01,0x00, 0x02,0x00, 0x03,0x00, 0x07,0x00,0x00,0x00, 0x32};
	EXPECT_EQ( expected, compress({1, 2, 1, 3, 1}) );
	EXPECT_EQ( (std::vector<unsigned short>{1, 2, 1, 3, 1}), decompress(expected) );

	Huffman16 h;
	unsigned short buf[5] = {0};
	EXPECT_EQ( 5, h.decompress( expected.data(), int(expected.size()), buf, 5 ) );
	EXPECT_EQ( 1, buf[0] ); EXPECT_EQ( 2, buf[1] ); EXPECT_EQ( 1, buf[2] ); EXPECT_EQ( 3, buf[3] ); EXPECT_EQ( 1, buf[4] );
}

TEST( Huffman16, DecodingStopsAtCount )
{
	std::vector<unsigned char> bytes = compress({1, 2, 1, 3, 1});
	Huffman16 h;
	unsigned short buf[3] = {0, 0, 0xBEEF};
	EXPECT_EQ( 2, h.decompress( bytes.data(), int(bytes.size()), buf, 2 ) );
	EXPECT_EQ( 1, buf[0] );
	EXPECT_EQ( 2, buf[1] );
	EXPECT_EQ( 0xBEEF, buf[2] );
}

TEST( Huffman16, FewerValuesThanCountIsCorrupt )
{
	std::vector<unsigned char> bytes = compress({1, 2, 1, 3, 1});
	Huffman16 h;
	unsigned short buf[6];
	EXPECT_THROW( h.decompress( bytes.data(), int(bytes.size()), buf, 6 ), io::DataCorruptedException );
}

TEST( Huffman16, TrailingBitsAreIgnored )
{
	// B = 9: the 7 bits of 1,2,1,3,1 then the two bits "1 0"... only "1" of code "10" completes nothing
	std::vector<unsigned char> bytes = {0x02, 0x01,0x01,0x00, 0x02,0x02,0x00,
		0x01,0x00, 0x02,0x00, 0x03,0x00, 0x08,0x00,0x00,0x00, 0xB2};
	// The stored bit count is 8. Read from the lowest bit, 0xB2 gives 0 1 0 0 1 1 0 1: seven bits
	// make the five values, and the eighth only begins a two-bit code, so it yields no value and
	// no error.
	EXPECT_EQ( (std::vector<unsigned short>{1, 2, 1, 3, 1}), decompress(bytes) );
}

TEST( Huffman16, PoolIsTwiceThePowerOfTwo )
{
	Huffman16 h;
	Array<unsigned char> out;
	unsigned short data[] = {1, 1, 1, 1, 2, 2, 3, 4, 5};
	ASSERT_TRUE( h.compress( data, 9, &out ) );
	// Five distinct symbols round up to 8, and twice that is 16 nodes.
	EXPECT_EQ( 16, h.nodePoolSize() );
	EXPECT_EQ( 5, h.leaves().size() );
}

TEST( Huffman16, ZeroSymbols )
{
	Huffman16 h;
	Array<unsigned char> out;
	ASSERT_TRUE( h.compress( nullptr, 0, &out ) );
	std::vector<unsigned char> bytes( out.begin(), out.end() );
	EXPECT_EQ( (std::vector<unsigned char>{0, 0, 0, 0, 0}), bytes );
	EXPECT_TRUE( decompress(bytes).empty() );
	unsigned short buf[1];
	EXPECT_EQ( 0, h.decompress( bytes.data(), int(bytes.size()), buf, 0 ) );
}

TEST( Huffman16, SeededRoundTrips )
{
	std::mt19937 rng( 1234 );
	for ( int round = 0 ; round < 12 ; ++round )
	{
		int n = 1 + int(rng() % 5000);
		int alphabet = 1 + int(rng() % 300);
		std::geometric_distribution<int> skew( 0.05 + 0.1 * (round % 5) );
		std::vector<unsigned short> values( n );
		// Symbols reach at most 299 * 211 = 63089, so the cast to 16 bits loses nothing and
		// distinct picks stay distinct.
		for ( auto& v : values )
			v = (unsigned short)((skew(rng) % alphabet) * 211);
		std::vector<unsigned char> bytes = compress( values );
		EXPECT_EQ( values, decompress(bytes) ) << "round " << round;

		Huffman16 h;
		std::vector<unsigned short> buf( values.size() );
		EXPECT_EQ( n, h.decompress( bytes.data(), int(bytes.size()), buf.data(), n ) );
		EXPECT_EQ( values, buf );
	}
}

TEST( Huffman16, RoundTripOfAllValues )
{
	// every 16-bit value, with a skew so that no code length holds 65536 symbols
	std::mt19937 rng( 99 );
	std::vector<unsigned short> values;
	for ( int v = 0 ; v < 65536 ; ++v )
		values.push_back( (unsigned short)v );
	std::geometric_distribution<int> skew( 0.01 );
	for ( int i = 0 ; i < 200000 ; ++i )
		values.push_back( (unsigned short)(skew(rng) & 0xFFFF) );
	std::shuffle( values.begin(), values.end(), rng );
	EXPECT_EQ( values, decompress( compress(values) ) );
}

TEST( Huffman16, UniformOverAllValuesIsRefused )
{
	// 65536 symbols of one code length do not fit the 16-bit level count
	std::vector<unsigned short> values;
	// Equal frequencies give all 65536 symbols a 16-bit code, one more than the 65535 that the
	// count field of a level can hold.
	for ( int v = 0 ; v < 65536 ; ++v )
		values.push_back( (unsigned short)v );
	Huffman16 h;
	Array<unsigned char> out;
	EXPECT_FALSE( h.compress( values.data(), int(values.size()), &out ) );
}

TEST( Huffman16, MalformedTables )
{
	struct Case { const char* what; std::vector<unsigned char> bytes; };
	// Three codes of length 1 are over-subscribed because only two exist. One code of length 1 and
	// one of length 3 cover 1/2 + 1/8 of the code space and leave a gap. In the empty branch case
	// only code 0 is assigned, yet the single data bit is 1.
	const Case cases[] = {
		{"empty input", {}},
		{"levels past the end", {0x02, 0x01,0x01,0x00}},
		{"symbols past the end", {0x01, 0x01,0x02,0x00, 0x01,0x00}},
		{"missing bit count", {0x01, 0x01,0x02,0x00, 0x01,0x00, 0x02,0x00, 0x01,0x00}},
		{"over-subscribed", {0x01, 0x01,0x03,0x00, 1,0, 2,0, 3,0, 0x01,0,0,0, 0x00}},
		{"incomplete", {0x02, 0x01,0x01,0x00, 0x03,0x01,0x00, 1,0, 2,0, 0x01,0,0,0, 0x00}},
		{"level zero with two symbols", {0x01, 0x00,0x02,0x00, 1,0, 2,0, 0x01,0,0,0, 0x00}},
		{"single symbol too deep", {0x01, 0x05,0x01,0x00, 1,0, 0x01,0,0,0, 0x00}},
		{"impossible length", {0x01, 0xC8,0x01,0x00, 1,0, 0x01,0,0,0, 0x00}},
		{"levels out of order", {0x02, 0x02,0x02,0x00, 0x01,0x01,0x00, 1,0, 2,0, 3,0, 0x01,0,0,0, 0x00}},
		{"bits past the end", {0x01, 0x01,0x02,0x00, 1,0, 2,0, 0x09,0,0,0, 0x00}},
		{"bits without a table", {0x00, 0x01,0,0,0, 0x00}},
		{"empty branch", {0x01, 0x01,0x01,0x00, 7,0, 0x01,0,0,0, 0x01}},
		{"huge symbol count", {0x02, 0x10,0xFF,0xFF, 0x11,0xFF,0xFF}},
	};
	for ( const Case& c : cases )
	{
		Huffman16 h;
		Array<unsigned short> out;
		EXPECT_THROW( h.decompress( c.bytes.data(), int(c.bytes.size()), &out ), io::DataCorruptedException ) << c.what;
		unsigned short buf[4];
		EXPECT_THROW( h.decompress( c.bytes.data(), int(c.bytes.size()), buf, 1 ), io::DataCorruptedException ) << c.what;
	}
}

TEST( Huffman16, MutatedAndTruncatedStreamsFailCleanly )
{
	std::mt19937 rng( 7 );
	std::vector<unsigned short> values( 3000 );
	std::geometric_distribution<int> skew( 0.2 );
	for ( auto& v : values )
		v = (unsigned short)(skew(rng) * 3);
	const std::vector<unsigned char> good = compress( values );

	int failures = 0;
	for ( int i = 0 ; i < 400 ; ++i )
	{
		std::vector<unsigned char> bytes = good;
		// Every fourth round cuts the stream to a strictly shorter length, possibly 0; the others
		// alter up to 4 bytes.
		if ( i % 4 == 0 )
		{
			bytes.resize( rng() % bytes.size() );
		}
		else
		{
			int flips = 1 + int(rng() % 4);
			for ( int k = 0 ; k < flips ; ++k )
			{
				// bias mutations towards the table and the bit count
				size_t pos = (rng() % 2) ? rng() % std::min<size_t>(bytes.size(), 64) : rng() % bytes.size();
				bytes[pos] ^= (unsigned char)(1 + rng() % 255);
			}
		}
		try
		{
			Huffman16 h;
			Array<unsigned short> out;
			h.decompress( bytes.data(), int(bytes.size()), &out );
			std::vector<unsigned short> buf( values.size() );
			h.decompress( bytes.data(), int(bytes.size()), buf.data(), int(buf.size()) );
		}
		catch ( io::DataCorruptedException& )
		{
			++failures;
		}
	}
	// 100 of the 400 rounds are truncations, so going above 100 needs some altered streams to be
	// rejected too. An altered stream may still decode, but any other kind of exception would fail
	// the test.
	EXPECT_GT( failures, 100 );
}

TEST( Huffman16, BitHelpers )
{
	char buf[17];
	EXPECT_STREQ( "0110", Huffman16::getBitString( 6, 4, buf ) );
	EXPECT_EQ( 0x6u, Huffman16::reverseBits( 0x6, 4 ) );
	EXPECT_EQ( 0x1u, Huffman16::reverseBits( 0x8, 4 ) );

	Huffman16 h;
	Array<unsigned char> out;
	unsigned short data[] = {1, 2, 1, 3, 1};
	ASSERT_TRUE( h.compress( data, 5, &out ) );
	// Depth counts nodes, not bits: root, inner node and leaf make 3 for the longest code of 2
	// bits.
	EXPECT_EQ( 3, Huffman16::getDepth( h.root() ) );
	EXPECT_EQ( 1, h.getUniqueLeafLevelCount() );
	Array<Huffman16::HuffmanNode16*> table;
	h.getLinearTableByCode( table );
	ASSERT_EQ( 65536, table.size() );
	// The table is indexed by code value: 0, binary 10 and binary 11 are the slots of 1, 2 and 3.
	EXPECT_EQ( 1, table[0]->value );
	EXPECT_EQ( 2, table[2]->value );
	EXPECT_EQ( 3, table[3]->value );
}

// Keyframe sequences: keys packed in a vertex data format with a scale and a
// bias, their bound, quantised copies and the removal of redundant keys.
#include <gtest/gtest.h>
#include <hgr/KeyframeSequence.h>
#include <lang/Float.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using gr::VertexFormat;
using hgr::KeyframeSequence;
using math::float4;

namespace
{

// Compares component by component with the tolerance of EXPECT_FLOAT_EQ, four units in the last
// place, for values that come out of rounded arithmetic. Where a result must be exact, the tests
// use EXPECT_EQ on whole float4 values instead.
void expectFloat4Eq( const float4& actual, const float4& expected, const char* what )
{
	EXPECT_FLOAT_EQ( actual.x, expected.x ) << what;
	EXPECT_FLOAT_EQ( actual.y, expected.y ) << what;
	EXPECT_FLOAT_EQ( actual.z, expected.z ) << what;
	EXPECT_FLOAT_EQ( actual.w, expected.w ) << what;
}

// Stores the keys one at a time while the sequence still has scale 1 and bias zero, so only the
// format conversion changes them. In a three-component format the w of a key is lost and reads
// back as 0, so keys that are compared later are given w 0. An empty vector gives a sequence
// without keys.
lang::Ptr<KeyframeSequence> sequenceOf( const std::vector<float4>& keys, VertexFormat::DataFormat format = VertexFormat::V3_32 )
{
	lang::Ptr<KeyframeSequence> seq = new KeyframeSequence( int(keys.size()), format );
	for (size_t i = 0; i < keys.size(); ++i)
		seq->setKeyframe( int(i), keys[i] );
	return seq;
}

} // namespace

TEST(KeyframeSequence, NewSequenceHoldsZeroKeysWithUnitScale)
{
	const struct { VertexFormat::DataFormat format; int keys; } cases[] = {
		{VertexFormat::V3_32, 4}, {VertexFormat::V4_32, 2}, {VertexFormat::V3_16, 3}, {VertexFormat::V4_8, 1},
		{VertexFormat::V3_32, 0},
	};
	for (const auto& c : cases)
	{
		KeyframeSequence seq( c.keys, c.format );
		EXPECT_EQ( seq.keys(), c.keys );
		EXPECT_EQ( seq.format(), c.format );
		EXPECT_EQ( seq.scale(), 1.f );
		EXPECT_EQ( seq.bias(), float4(0.f, 0.f, 0.f, 0.f) );
		for (int i = 0; i < c.keys; ++i)
			EXPECT_EQ( seq.getKeyframe(i), float4(0.f, 0.f, 0.f, 0.f) ) << VertexFormat::toString(c.format) << " key " << i;
	}
	// A negative count is taken as zero, as in setKeys.
	KeyframeSequence negative( -3, VertexFormat::V3_32 );
	EXPECT_EQ( negative.keys(), 0 );
}

TEST(KeyframeSequence, SetKeyframeAppliesTheGivenScaleAndBiasAndConvertsToTheFormat)
{
	// Two source keys 16 bytes apart, read as V3_32, times 2 plus (1, 2, 3, 4).
	const float src[2][4] = {{1.f, -2.f, .5f, 99.f}, {0.f, 10.f, -3.25f, 99.f}};
	KeyframeSequence seq( 3, VertexFormat::V4_32 );
	// Writing starts at key 1 and fills two keys, so key 0 must stay zero.
	seq.setKeyframe( 1, src, sizeof(src[0]), VertexFormat::V3_32, 2.f, float4(1.f, 2.f, 3.f, 4.f), 2 );
	EXPECT_EQ( seq.getKeyframe(0), float4(0.f, 0.f, 0.f, 0.f) );
	// The first source key gives 1*2+1=3, -2*2+2=-2 and .5*2+3=4. A V3_32 source has no w, so the
	// 99 is skipped and w becomes 0*2+4=4.
	EXPECT_EQ( seq.getKeyframe(1), float4(3.f, -2.f, 4.f, 4.f) );
	EXPECT_EQ( seq.getKeyframe(2), float4(1.f, 22.f, -3.5f, 4.f) );

	// A 16-bit target truncates toward zero.
	KeyframeSequence q( 1, VertexFormat::V3_16 );
	q.setKeyframe( 0, float4(2.9f, -2.9f, .5f, 7.f) );
	EXPECT_EQ( q.getKeyframe(0), float4(2.f, -2.f, 0.f, 0.f) );
}

TEST(KeyframeSequence, DecodingAppliesTheSequenceScaleAndBiasAndThreeComponentsTakeWFromTheBias)
{
	KeyframeSequence seq( 2, VertexFormat::V3_16 );
	seq.setScale( 2.f );
	seq.setBias( float4(1.f, 1.f, 1.f, 5.f) );
	// setKeyframe(i, float4) stores the value as it is: the sequence's scale and bias are not undone.
	seq.setKeyframe( 0, float4(3.f, -4.f, 100.f, 9.f) );
	seq.setKeyframe( 1, float4(-1.f, 0.f, 1.f, 0.f) );
	// Stored x 3 decodes to 3*2+1=7 and y -4 to -4*2+1=-7. The w of 9 was never stored, so w is
	// the bias value 5.
	EXPECT_EQ( seq.getKeyframe(0), float4(7.f, -7.f, 201.f, 5.f) );
	EXPECT_EQ( seq.getKeyframe(1), float4(-1.f, 1.f, 3.f, 5.f) );

	// The bulk form decodes too, into any format and pitch.
	float out[2][5];
	// Each row has a fifth float that must keep its -100, which shows that the pitch is only
	// stepped over and not written.
	for (auto& row : out)
		for (float& v : row)
			v = -100.f;
	seq.getKeyframe( 0, out, sizeof(out[0]), VertexFormat::V4_32, 2 );
	const float expected[2][5] = {{7.f, -7.f, 201.f, 5.f, -100.f}, {-1.f, 1.f, 3.f, 5.f, -100.f}};
	for (int i = 0; i < 2; ++i)
		for (int k = 0; k < 5; ++k)
			EXPECT_EQ( out[i][k], expected[i][k] ) << i << "," << k;
}

TEST(KeyframeSequence, SetKeysCutsOrAddsZeroKeys)
{
	lang::Ptr<KeyframeSequence> seq = sequenceOf( {float4(1, 2, 3, 0), float4(4, 5, 6, 0), float4(7, 8, 9, 0)} );
	seq->setKeys( 2 );
	EXPECT_EQ( seq->keys(), 2 );
	EXPECT_EQ( seq->getKeyframe(1), float4(4, 5, 6, 0) );
	// Growing again must not bring back the key cut before: key 2 reads as zero, not as (7, 8, 9).
	seq->setKeys( 4 );
	EXPECT_EQ( seq->keys(), 4 );
	EXPECT_EQ( seq->getKeyframe(1), float4(4, 5, 6, 0) );
	EXPECT_EQ( seq->getKeyframe(2), float4(0, 0, 0, 0) );
	EXPECT_EQ( seq->getKeyframe(3), float4(0, 0, 0, 0) );
	seq->setKeys( -1 );
	EXPECT_EQ( seq->keys(), 0 );
}

// Removal is all or nothing. A single differing key keeps the whole sequence, equal neighbours
// included, so the differing key is put at the end in one case and at the start in another to
// cover both ends of the comparison.
TEST(KeyframeSequence, RemoveRedundantKeysKeepsOneKeyOnlyWhenAllAreEqual)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float4 a( 1.f, 2.f, 3.f, 0.f );
	const struct { const char* what; std::vector<float4> keys; int after; } cases[] = {
		{"five equal keys", {a, a, a, a, a}, 1},
		{"only the last differs", {a, a, a, a, float4(1.f, 2.f, 3.5f, 0.f)}, 5},
		{"only the first differs", {float4(0.f, 2.f, 3.f, 0.f), a, a}, 3},
		{"two equal keys", {a, a}, 1},
		{"one key", {a}, 1},
		{"no key", {}, 0},
		{"zero and minus zero are equal", {float4(0.f, 0.f, 0.f, 0.f), float4(-0.f, 0.f, -0.f, 0.f)}, 1},
		{"NaN never equals", {float4(nan, 0.f, 0.f, 0.f), float4(nan, 0.f, 0.f, 0.f)}, 2},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<KeyframeSequence> seq = sequenceOf( c.keys );
		seq->removeRedundantKeys();
		EXPECT_EQ( seq->keys(), c.after ) << c.what;
		// The guard also keeps the empty case from indexing keys[0].
		if (c.after == 1)
		{
			EXPECT_EQ( seq->getKeyframe(0), c.keys[0] ) << c.what;
		}
	}

	// Equality is that of the decoded keys: a 16-bit sequence compares what it reads back.
	lang::Ptr<KeyframeSequence> q = sequenceOf( {float4(1.2f, 0, 0, 0), float4(1.7f, 0, 0, 0)}, VertexFormat::V3_16 );
	// Both 1.2 and 1.7 are truncated to 1 when stored, so the two keys decode alike and one is
	// left.
	q->removeRedundantKeys();
	EXPECT_EQ( q->keys(), 1 );
}

TEST(KeyframeSequence, BoundIsTheComponentwiseRangeOfTheDecodedKeys)
{
	// Starting from 9 shows that getBound writes zeros for an empty sequence and does not leave
	// its outputs alone.
	float4 mn( 9.f, 9.f, 9.f, 9.f ), mx( 9.f, 9.f, 9.f, 9.f );
	KeyframeSequence empty( 0, VertexFormat::V3_32 );
	empty.getBound( &mn, &mx );
	EXPECT_EQ( mn, float4(0.f, 0.f, 0.f, 0.f) );
	EXPECT_EQ( mx, float4(0.f, 0.f, 0.f, 0.f) );

	lang::Ptr<KeyframeSequence> seq = sequenceOf( {float4(1, -2, 3, 0), float4(-4, 5, 0, 0), float4(2, 0, -6, 0)} );
	seq->setBias( float4(0.f, 0.f, 0.f, 2.f) );
	seq->getBound( &mn, &mx );
	// The x values 1, -4 and 2 give the range -4 to 2. All decoded w values come from the bias, so
	// both ends of w are 2.
	EXPECT_EQ( mn, float4(-4.f, -2.f, -6.f, 2.f) );
	EXPECT_EQ( mx, float4(2.f, 5.f, 3.f, 2.f) );
}

TEST(KeyframeSequence, PackingEqualKeysGivesScaleZeroAndKeysDecodingToTheBias)
{
	const float4 k( 3.f, -1.f, 8.f, 0.f );
	lang::Ptr<KeyframeSequence> seq = sequenceOf( {k, k, k} );
	lang::Ptr<KeyframeSequence> packed = seq->getPacked( VertexFormat::V3_16, 32767.f );
	EXPECT_EQ( packed->keys(), 3 );
	EXPECT_EQ( packed->format(), VertexFormat::V3_16 );
	EXPECT_EQ( packed->scale(), 0.f );
	EXPECT_EQ( packed->bias(), k );
	// Three keys of three 16-bit components take 18 bytes. With scale 0 they add nothing, so each
	// key decodes exactly to the bias.
	for (int i = 0; i < 3 * 6; ++i)
		EXPECT_EQ( packed->data()[i], 0 ) << "byte " << i;
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ( packed->getKeyframe(i), k );
}

TEST(KeyframeSequence, PackingQuantisesWithinOneStepAroundTheCentre)
{
	// The fixed seed makes repeated runs of one build draw the same keys. The factors below narrow
	// y and z so that x has the widest range, on which the expected scale relies.
	std::mt19937 rng( 7 );
	std::uniform_real_distribution<float> d( -50.f, 50.f );
	std::vector<float4> keys;
	for (int i = 0; i < 200; ++i)
		keys.push_back( float4(d(rng), d(rng) * .5f, d(rng) * .1f, 0.f) );
	lang::Ptr<KeyframeSequence> seq = sequenceOf( keys );

	float4 mn, mx;
	seq->getBound( &mn, &mx );
	// Half the extent plus one percent keeps the end keys inside the 16-bit range: an extent of
	// 100 gives 50.5, and a key 50 from the centre is stored as about 32442 of 32767.
	const float g = .505f * (mx.x - mn.x);	// x has the largest extent
	const float4 centre = (mn + mx) * .5f;

	lang::Ptr<KeyframeSequence> packed = seq->getPacked( VertexFormat::V3_16, 32767.f );
	EXPECT_FLOAT_EQ( packed->scale(), g / 32767.f );
	expectFloat4Eq( packed->bias(), centre, "bias" );
	const float step = packed->scale();
	for (int i = 0; i < 200; ++i)
	{
		const float4 v = packed->getKeyframe( i );
		// The tolerance is a whole step, not half, because conversion to 16 bits truncates. One
		// scale serves all components, so the narrower y and z have the same step as x.
		for (int k = 0; k < 3; ++k)
			EXPECT_LE( std::fabs(v[k] - keys[i][k]), step ) << "key " << i << " component " << k;
		EXPECT_EQ( v.w, centre.w );
	}

	// Four components quantise w as well, in the range that x, y and z set.
	lang::Ptr<KeyframeSequence> q = sequenceOf( {float4(0, 0, 0, 1), float4(.7071f, 0, 0, .7071f), float4(1, 0, 0, 0)},
		VertexFormat::V4_32 );
	lang::Ptr<KeyframeSequence> q16 = q->getPacked( VertexFormat::V4_16, 32767.f );
	// Here x and w both run from 0 to 1 around the centre .5, so w fits the scale taken from an
	// extent of 1.
	EXPECT_FLOAT_EQ( q16->scale(), .505f * 1.f / 32767.f );
	for (int i = 0; i < 3; ++i)
		for (int k = 0; k < 4; ++k)
			EXPECT_NEAR( q16->getKeyframe(i)[k], q->getKeyframe(i)[k], q16->scale() ) << i << "," << k;
}

TEST(KeyframeSequence, DecodedWritesHoldToTheFormatsRangeAndScaleZeroKeepsTheBias)
{
	// (value - bias) / scale, held to what the format stores; scale 0 stores 0
	const float big = 1e9f;
	// In the V4_16 row z is stored as (2-1)/.5=2 and w as (3-1)/.5=4, while x and y exceed the
	// range and stop at its ends. The half-float row stops at 65504, the largest finite half, and
	// V3_32 keeps 1e9 as it is.
	const struct { VertexFormat::DataFormat format; float scale; float4 bias; float4 value; float4 stored; } cases[] = {
		{VertexFormat::V3_16, 1.f, float4(0, 0, 0, 0), float4(40000, -40000, 12, 0), float4(32767, -32768, 12, 0)},
		{VertexFormat::V4_16, .5f, float4(1, 1, 1, 1), float4(big, -big, 2, 3), float4(32767, -32768, 2, 4)},
		{VertexFormat::V4_8, 1.f, float4(0, 0, 0, 0), float4(300, -300, 100, -100), float4(127, -128, 100, -100)},
		{VertexFormat::V3_16F, 1.f, float4(0, 0, 0, 0), float4(1e6f, -1e6f, 2, 0), float4(65504, -65504, 2, 0)},
		{VertexFormat::V3_32, 1.f, float4(0, 0, 0, 0), float4(big, -big, 2, 0), float4(big, -big, 2, 0)},
		{VertexFormat::V3_32, 0.f, float4(5, 6, 7, 0), float4(1, 2, 3, 0), float4(0, 0, 0, 0)},
		{VertexFormat::V3_16, 0.f, float4(5, 6, 7, 0), float4(1, 2, 3, 0), float4(0, 0, 0, 0)},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<KeyframeSequence> seq = new KeyframeSequence( 1, c.format );
		seq->setScale( c.scale );
		seq->setBias( c.bias );
		seq->setDecodedKeyframe( 0, c.value );
		float4 raw;
		// Copying straight from data() leaves out the sequence's scale and bias, so raw holds the
		// stored numbers themselves.
		VertexFormat::copyData( &raw, sizeof(raw), VertexFormat::V4_32, seq->data(), VertexFormat::getDataSize(c.format),
			c.format, 1 );
		// Three-component formats store no w, so only the components present are compared.
		const int dim = VertexFormat::getDataDim( c.format );
		for (int k = 0; k < dim; ++k)
			EXPECT_EQ( raw[k], c.stored[k] ) << VertexFormat::toString(c.format) << " scale " << c.scale << " component " << k;
		// Infinity would show here if an oversized value reached a half float unclamped or if the
		// value were divided by a zero scale.
		const float4 decoded = seq->getKeyframe( 0 );
		for (int k = 0; k < 4; ++k)
			EXPECT_TRUE( std::isfinite(decoded[k]) ) << VertexFormat::toString(c.format) << " component " << k;
		if (c.scale == 0.f)
			expectFloat4Eq( decoded, c.bias, "scale 0 decodes to the bias" );
	}
}

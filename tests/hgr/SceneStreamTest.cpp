// The scene file streams record by record: header versions, transforms,
// Array16 packing, keyframe forms, property records and the writers' own
// checks, on bytes in memory.
#include <gtest/gtest.h>
#include <gr/ContextObject.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/Light.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/SceneInputStream.h>
#include <hgr/SceneOutputStream.h>
#include <hgr/UserPropertySet.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/DataCorruptedException.h>
#include <io/DataOutputStream.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"
#include "hgr/SceneFileBuilder.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using math::float3;
using math::float4;

/** Bytes written by a SceneOutputStream (header included). */
class Written
{
public:
	io::ByteArrayOutputStream			bytes;
	// Declared after bytes because the constructor gets a pointer to it. Members are built in
	// declaration order and destroyed in reverse, so the target outlives the stream.
	hgr::SceneOutputStream				out;

	// The three values are chosen to be recognisable in the output: data flags 0x0102, the
	// platform, and header value 0x55. Constructing the object already writes 14 header bytes, so
	// the first record of a test starts at offset 14.
	Written() : out( &bytes, 0x0102, gr::Context::PLATFORM_GL2, 0x55 ) {}

	std::vector<uint8_t> data() const
	{
		// Copies what has been written so far, so a test can patch bytes in the copy without
		// touching the stream.
		return std::vector<uint8_t>( bytes.array().data(), bytes.array().data() + bytes.size() );
	}
};

/** A stream over bytes that reads the header on construction. */
class Reading
{
public:
	io::ByteArrayInputStream			source;
	// Must stay below source, which it reads from while it is being constructed.
	hgr::SceneInputStream				in;

	// A bad header makes this constructor throw, so tests of header failures have to construct the
	// object inside their try block or EXPECT_THROW.
	explicit Reading( const std::vector<uint8_t>& bytes ) :
		source( bytes.data(), int(bytes.size()) ),
		in( &source )
	{
	}
};

/** The header of a file of version (without platform before 180, without header value before 191). */
std::vector<uint8_t> header( int version, int platform = 7 )
{
	// Builds a whole scene file and cuts it at the mark "fog", the first byte after the header.
	// What remains is 8, 10 or 14 bytes depending on version, ready for a test to append a single
	// record.
	hgrtest::SceneFileBuilder b;
	b.version = version;
	b.platform = gr::Context::PlatformType( platform );
	std::vector<uint8_t> bytes = b.build();
	bytes.resize( size_t(b.at("fog")) );
	return bytes;
}

/** pattern with {0} replaced by count in decimal digits, as the messages print counts (1000001, not 1e+06). */
std::string number( const char* pattern, int count )
{
	std::string text = pattern;
	// The pattern has to contain {0}: without it find returns npos and replace throws
	// std::out_of_range.
	text.replace( text.find( "{0}" ), 3, std::to_string( count ) );
	return text;
}

// Runs read on a stream over bytes and returns the text of the DataCorruptedException it raises,
// or "no exception". Reading is constructed inside the try, so header errors are reported too, and
// an empty read is enough to test them. Exceptions of other types pass through to the test. The
// plain function pointer accepts lambdas without captures.
std::string messageOf( const std::vector<uint8_t>& bytes, void (*read)(hgr::SceneInputStream&) )
{
	try
	{
		Reading r( bytes );
		read( r.in );
	}
	catch (const io::DataCorruptedException& e)
	{
		return e.getMessage().format().c_str();
	}
	return "no exception";
}

TEST(SceneInputStream, HeaderFieldsByVersion)
{
	// size is the expected header length: tag, version and data flags take 4 + 2 + 2 = 8 bytes,
	// the platform adds 2 from version 180, and the header value adds 4 from 191. For older
	// versions, platform and headerValue hold the defaults the reader reports.
	struct Case { int version; int platform; int headerValue; int size; };
	const Case cases[] = {
		{170, 0, 0x20903, 8},
		{179, 0, 0x20903, 8},
		{180, 7, 0x20903, 10},
		{190, 7, 0x20903, 10},
		{191, 7, 0x55, 14},
		{193, 7, 0x55, 14},
	};
	for (const Case& c : cases)
	{
		hgrtest::SceneFileBuilder b;
		b.version = c.version;
		b.headerValue = 0x55;
		// 0x0106 is 0x0100 + 0x0004 + 0x0002, so the hasData checks below find two of its bits set
		// and bit 0x0001 clear.
		b.dataFlags = 0x0106;
		std::vector<uint8_t> bytes = b.build();
		EXPECT_EQ( c.size, b.at("fog") ) << c.version;
		Reading r( bytes );
		EXPECT_EQ( c.version, r.in.version() );
		EXPECT_EQ( c.platform, int(r.in.platform()) ) << c.version;
		EXPECT_EQ( c.headerValue, r.in.headerValue() ) << c.version;
		EXPECT_EQ( 0x0106, r.in.dataFlags() );
		EXPECT_TRUE( r.in.hasData(0x0004) );
		EXPECT_TRUE( r.in.hasData(0x0100) );
		EXPECT_FALSE( r.in.hasData(0x0001) );
	}
}

TEST(SceneInputStream, TagAndVersionAreChecked)
{
	std::vector<uint8_t> bytes = header( 193 );
	bytes[3] = 'g';
	EXPECT_EQ( "Scene file \"ByteArrayInputStream\" does not start with 'hgrf' tag",
		messageOf(bytes, [](hgr::SceneInputStream&) {}) );

	// 169 and 194 lie just outside the range 170 to 193 used above. The texts are the quotient and
	// remainder by 100 without padding: 169 gives 1 and 69, and -1 gives 0 and -1, hence "0.-1".
	const int versions[] = {169, 194, 0, -1};
	const char* texts[] = {"1.69", "1.94", "0.0", "0.-1"};
	for (int i = 0; i < 4; ++i)
	{
		bytes = header( 193 );
		// The version is the 16-bit value right after the four tag bytes.
		hgrtest::putInt16( bytes, 4, versions[i] );
		EXPECT_EQ( std::string("Scene file \"ByteArrayInputStream\" is version ") + texts[i] + ", should be 1.93",
			messageOf(bytes, [](hgr::SceneInputStream&) {}) );
	}
	// Too short for a header: the data stream's own failure.
	bytes = {'h', 'g', 'r'};
	EXPECT_THROW( Reading r(bytes), io::IOException );
}

TEST(SceneOutputStream, WritesTheHeaderOfTheCurrentVersion)
{
	Written w;
	// Big-endian fields in file order: tag, version 193, 32-bit header value 0x55, data flags
	// 0x0102, platform 7. Offsets such as 14 and 18 elsewhere in these tests depend on this
	// length.
	const std::vector<uint8_t> expected = {'h', 'g', 'r', 'f', 0, 193, 0, 0, 0, 0x55, 0x01, 0x02, 0, 7};
	EXPECT_EQ( expected, w.data() );
	EXPECT_TRUE( w.out.hasData(0x0100) );
	EXPECT_FALSE( w.out.hasData(0x0001) );
}

TEST(SceneStreams, TransformElementsSnapBothWays)
{
	// The elements sit on both sides of a tolerance of about 0.0001 around 0, 1 and -1. 0.99995 is
	// 0.00005 from 1 and snaps, while 0.9998 is 0.0002 away and must survive unchanged.
	math::float3x4 tm( 1.f );
	tm(0, 0) = 0.99995f;
	tm(0, 1) = 0.00005f;
	tm(0, 2) = -0.99995f;
	tm(0, 3) = 0.9998f;
	tm(1, 0) = -0.00009f;
	tm(1, 3) = 12.5f;

	// Written: the stored floats are already snapped.
	Written w;
	// The bytes are decoded by hand below rather than with SceneInputStream, whose own snapping
	// would hide a writer that stored raw values.
	w.out.writeFloat3x4( tm );
	std::vector<uint8_t> bytes = w.data();
	float stored[12];
	for (int i = 0; i < 12; ++i)
	{
		// Floats are stored high byte first, row by row with four columns, so element i starts at
		// 14 + i*4 and stored[7] is row 1, column 3.
		uint32_t v = (uint32_t(bytes[14 + i*4]) << 24) | (uint32_t(bytes[15 + i*4]) << 16) |
			(uint32_t(bytes[16 + i*4]) << 8) | uint32_t(bytes[17 + i*4]);
		// Copies the bit pattern into the float; a pointer cast would break the aliasing rules.
		std::memcpy( &stored[i], &v, 4 );
	}
	EXPECT_EQ( 1.f, stored[0] );
	EXPECT_EQ( 0.f, stored[1] );
	EXPECT_EQ( -1.f, stored[2] );
	EXPECT_EQ( 0.9998f, stored[3] );
	EXPECT_EQ( 0.f, stored[4] );
	EXPECT_EQ( 12.5f, stored[7] );

	// Read: raw values written by a plain data stream are snapped too.
	io::ByteArrayOutputStream raw;
	// This stream knows nothing of snapping, so the unsnapped elements of tm reach the file and
	// the results below depend on the reader alone.
	io::DataOutputStream out( &raw );
	const std::vector<uint8_t> head = header( 193 );
	// The header goes in first, because Reading parses it before the test can read the matrix.
	raw.write( head.data(), int(head.size()) );
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			out.writeFloat( tm(r, c) );
	Reading rd( std::vector<uint8_t>(raw.array().data(), raw.array().data() + raw.size()) );
	const math::float3x4 back = rd.in.readFloat3x4();
	EXPECT_EQ( 1.f, back(0, 0) );
	EXPECT_EQ( 0.f, back(0, 1) );
	EXPECT_EQ( -1.f, back(0, 2) );
	EXPECT_EQ( 0.9998f, back(0, 3) );
	EXPECT_EQ( 0.f, back(1, 0) );
	EXPECT_EQ( 12.5f, back(1, 3) );
	EXPECT_EQ( 0.f, hgr::SceneInputStream::snap(-0.00001f) );
	// 1.00011 is 0.00011 from 1, just outside the tolerance, so it comes back as it was.
	EXPECT_EQ( 1.00011f, hgr::SceneInputStream::snap(1.00011f) );
}

TEST(SceneStreams, Array16PlainForTwoQuantisedForMore)
{
	// Two vectors: plain floats, exact.
	{
		Written w;
		// Magnitudes from 1e-20 to 1e20 would not survive 16-bit quantisation, so the exact
		// comparisons below also prove that the plain form was used.
		const float3 two[2] = {float3(0.1f, -7.f, 1e20f), float3(3.3f, 2.f, -1e-20f)};
		w.out.writeFloat3Array16( two, 2 );
		EXPECT_EQ( size_t(14 + 2*3*4), w.data().size() );
		Reading r( w.data() );
		lang::Array<float3> back;
		r.in.readFloat3Array16( back, 2 );
		ASSERT_EQ( 2, back.size() );
		EXPECT_EQ( two[0], back[0] );
		EXPECT_EQ( two[1], back[1] );
	}
	// Three vectors: a min and a max vector, then 16-bit values; y is constant and exact.
	{
		Written w;
		const float3 three[3] = {float3(0.f, 5.25f, -2.f), float3(0.5f, 5.25f, 2.f), float3(1.f, 5.25f, 0.f)};
		w.out.writeFloat3Array16( three, 3 );
		const std::vector<uint8_t> bytes = w.data();
		// After the header come 24 bytes for the two range vectors and 18 bytes for nine 16-bit
		// values, 56 in all.
		ASSERT_EQ( size_t(14 + 2*3*4 + 3*3*2), bytes.size() );
		// The x of the middle vector: 0.5 of 0..1 is stored as 32767.
		const size_t q = 14 + 24 + 3*2;
		// 0.5 * 65535 is 32767.5 and the fraction is dropped. Reading it back therefore gives
		// 32767 / 65535, about 0.499992, and not exactly 0.5.
		EXPECT_EQ( 32767, (bytes[q] << 8) | bytes[q + 1] );
		Reading r( bytes );
		lang::Array<float3> back;
		r.in.readFloat3Array16( back, 3 );
		ASSERT_EQ( 3, back.size() );
		EXPECT_FLOAT_EQ( 32767.f / 65535.f, back[1].x );
		EXPECT_NEAR( 0.499992f, back[1].x, 1e-6f );
		// The ends of a component's range are exact: the minimum is stored as 0 and the maximum as
		// 65535.
		EXPECT_EQ( 0.f, back[0].x );
		EXPECT_EQ( 1.f, back[2].x );
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ( 5.25f, back[i].y ) << i;
		EXPECT_EQ( -2.f, back[0].z );
		EXPECT_EQ( 2.f, back[1].z );
	}
	// Values too large for the 1e-10 raise store 0 and read back as the minimum.
	{
		Written w;
		// x is constant, so its range is 0, and adding 1e-10 to 1e20 changes nothing in a float. w
		// runs from 0 to 1 and shows that the other components of the same array still decode
		// normally.
		const float4 big[3] = {float4(1e20f, 0, 0, 0), float4(1e20f, 0, 0, 0), float4(1e20f, 0, 0, 1)};
		w.out.writeFloat4Array16( big, 3 );
		Reading r( w.data() );
		lang::Array<float4> back;
		r.in.readFloat4Array16( back, 3 );
		EXPECT_EQ( 1e20f, back[2].x );
		EXPECT_EQ( 1.f, back[2].w );
	}
}

TEST(SceneInputStream, CountsBeyondTheDataFail)
{
	struct Case { int count; int dim; };
	// Three float3 need 24 + 18 = 42 bytes, but 24 are there. The last count times the 8 bytes of
	// a packed float4 does not fit a 32-bit int, so a bounds check that multiplies in int would
	// wrap around.
	const Case cases[] = {{-1, 3}, {3, 3}, {1000000, 4}, {0x7FFFFFFF, 4}};
	for (const Case& c : cases)
	{
		// Room for two plain float3 only.
		std::vector<uint8_t> bytes = header( 193 );
		bytes.resize( bytes.size() + 24 );
		Reading r( bytes );
		lang::Array<float4> v4;
		lang::Array<float3> v3;
		try
		{
			// One table serves both element types; dim picks the reader and the array of the other
			// type stays unused.
			c.dim == 3 ? r.in.readFloat3Array16( v3, c.count ) : r.in.readFloat4Array16( v4, c.count );
			FAIL() << c.count;
		}
		catch (const io::DataCorruptedException& e)
		{
			EXPECT_EQ( number("Failed to load scene \"ByteArrayInputStream\". Invalid record count ({0}).", c.count),
				e.getMessage().format().c_str() );
		}
	}
}

TEST(SceneInputStream, KeyframeSequenceForms)
{
	// Old form with 0 keys: no sequence (the name, scale and bias are still read).
	{
		io::ByteArrayOutputStream raw;
		std::vector<uint8_t> head = header( 191 );
		raw.write( head.data(), int(head.size()) );
		io::DataOutputStream out( &raw );
		// The old record is the key count, the format name, the scale, four bias floats and then
		// the keys.
		out.writeInt( 0 );
		out.writeUTF( "V3_16" );
		out.writeFloat( 2.f );
		for (int i = 0; i < 4; ++i)
			out.writeFloat( 1.f );
		// A marker after the record: reading it back intact proves that the reader consumed the
		// name and all five floats although it returned no sequence.
		out.writeInt( 0x12345678 );
		Reading r( std::vector<uint8_t>(raw.array().data(), raw.array().data() + raw.size()) );
		EXPECT_EQ( nullptr, r.in.readKeyframeSequence().ptr() );
		EXPECT_EQ( 0x12345678, r.in.readInt() );
	}
	// Old form with keys: stored format, scale, bias and raw little-endian keys.
	{
		io::ByteArrayOutputStream raw;
		std::vector<uint8_t> head = header( 191 );
		raw.write( head.data(), int(head.size()) );
		io::DataOutputStream out( &raw );
		out.writeInt( 2 );
		out.writeUTF( "V3_16" );
		out.writeFloat( 0.5f );
		out.writeFloat( 1.f ); out.writeFloat( 2.f ); out.writeFloat( 3.f ); out.writeFloat( 0.f );
		// Two keys of three 16-bit values, low byte first: 2, 4, -2 and then zeros. The key data
		// is little-endian although the numbers around it are big-endian.
		const uint8_t keys[12] = {2, 0, 4, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0};
		raw.write( keys, 12 );
		Reading r( std::vector<uint8_t>(raw.array().data(), raw.array().data() + raw.size()) );
		lang::Ptr<hgr::KeyframeSequence> s = r.in.readKeyframeSequence();
		ASSERT_TRUE( s );
		EXPECT_EQ( gr::VertexFormat::V3_16, s->format() );
		EXPECT_EQ( 2, s->keys() );
		EXPECT_EQ( 0.5f, s->scale() );
		EXPECT_EQ( float4(1.f, 2.f, 3.f, 0.f), s->bias() );
		EXPECT_EQ( 0, std::memcmp(keys, s->data(), 12) );
		EXPECT_EQ( 0, r.in.available() );
	}
	// New form: dimension 3 or 4, scale 1, bias 0; other dimensions fail.
	{
		Written w;
		lang::Ptr<hgr::KeyframeSequence> s = new hgr::KeyframeSequence( 3, gr::VertexFormat::V4_32 );
		s->setKeyframe( 0, float4(0.f, 0.f, 0.f, 1.f) );
		s->setKeyframe( 1, float4(0.f, 1.f, 0.f, 0.f) );
		s->setKeyframe( 2, float4(1.f, 0.f, 0.f, 0.f) );
		// Set after the keys, so they are stored unscaled. The record does not carry the scale,
		// which is why the copy reports 1 and not 3.
		s->setScale( 3.f );
		w.out.writeKeyframeSequence( s );
		std::vector<uint8_t> bytes = w.data();
		Reading r( bytes );
		lang::Ptr<hgr::KeyframeSequence> back = r.in.readKeyframeSequence();
		ASSERT_TRUE( back );
		EXPECT_EQ( gr::VertexFormat::V4_32, back->format() );
		EXPECT_EQ( 1.f, back->scale() );
		// The stored values, not the decoded ones.
		EXPECT_EQ( 0, std::memcmp(s->data(), back->data(), 3 * 16) );
		EXPECT_EQ( float4(0.f, 1.f, 0.f, 0.f), back->getKeyframe(1) );

		// Offset 18 is the second int of the record, the dimension. The sequence was already read
		// above, so changing the bytes does not affect that result.
		hgrtest::putInt32( bytes, 18, 5 );
		EXPECT_EQ( "Keyframe sequence in ByteArrayInputStream dimension invalid (5)",
			messageOf(bytes, [](hgr::SceneInputStream& in) {in.readKeyframeSequence();}) );
	}
	// The writer takes only V3_32 and V4_32 sequences.
	{
		Written w;
		lang::Ptr<hgr::KeyframeSequence> s = new hgr::KeyframeSequence( 2, gr::VertexFormat::V3_16 );
		try
		{
			// The refusal is an IOException from the writer, so the catch differs from the
			// DataCorruptedException the reader raises.
			w.out.writeKeyframeSequence( s );
			FAIL();
		}
		catch (const io::IOException& e)
		{
			EXPECT_STREQ( "writeKeyframeSequence supports only V3_32 and V4_32 (tried to write V3_16)",
				e.getMessage().format().c_str() );
		}
	}
}

TEST(SceneInputStream, UnknownOldKeyframeFormatFails)
{
	const char* names[] = {"V3_99", "NONE", ""};
	for (const char* name : names)
	{
		io::ByteArrayOutputStream raw;
		std::vector<uint8_t> head = header( 185 );
		raw.write( head.data(), int(head.size()) );
		io::DataOutputStream out( &raw );
		// A thousand keys are announced but none follow. The expected message is about the format,
		// so the name must be checked before the missing key data is noticed.
		out.writeInt( 1000 );
		out.writeUTF( name );
		for (int i = 0; i < 5; ++i)
			out.writeFloat( 0.f );
		EXPECT_EQ( std::string("Invalid vertex data format in \"ByteArrayInputStream\": ") + name,
			messageOf(std::vector<uint8_t>(raw.array().data(), raw.array().data() + raw.size()),
				[](hgr::SceneInputStream& in) {in.readKeyframeSequence();}) );
	}
}

TEST(SceneStreams, AnimationWithoutScaleTrackReadsAsUnitScale)
{
	for (int timed = 0; timed < 2; ++timed)
	{
		// The first pass uses keyframe sequences and the second uses timed tracks. Neither is
		// given scale keys.
		lang::Ptr<hgr::TransformAnimation> a = timed ?
			hgrtest::timedAnimation( {float4(0, 0, 0, 0), float4(1, 2, 3, 1), float4(2, 4, 6, 2)}, 2.f ) :
			hgrtest::keyframeAnimation( {float3(0, 0, 0), float3(1, 2, 3)}, {float4(0, 0, 0, 1)}, {} );
		// Guards the premise: if a helper started to add a scale track, the unit scale below would
		// prove nothing.
		ASSERT_EQ( nullptr, a->scaleSequence() );
		ASSERT_EQ( nullptr, a->scaleAnim() );
		Written w;
		w.out.writeTransformAnimation( a );
		Reading r( w.data() );
		lang::Ptr<hgr::TransformAnimation> back = r.in.readTransformAnimation();
		EXPECT_EQ( 0, r.in.available() );
		EXPECT_EQ( 0, back->scaleKeys() ) << timed;
		float3 p, s;
		math::quaternion q;
		// With zero scale keys eval must still fill in a scale, and it has to be 1 on each axis.
		back->eval( 0.05f, &p, &q, &s );
		EXPECT_EQ( float3(1.f, 1.f, 1.f), s ) << timed;
		EXPECT_EQ( a->endTime(), back->endTime() ) << timed;
		EXPECT_EQ( a->positionKeys(), back->positionKeys() ) << timed;
		// The kind of track must survive as well: positionAnim is set after the timed pass and
		// null after the keyframe pass.
		EXPECT_EQ( timed != 0, back->positionAnim() != nullptr );
	}
}

TEST(SceneInputStream, EndBehaviourAboveThreeFails)
{
	Written w;
	w.out.writeTransformAnimation( hgrtest::keyframeAnimation({float3(0, 0, 0)}, {float4(0, 0, 0, 1)}, {}) );
	std::vector<uint8_t> bytes = w.data();
	// Offset 14 + 3 is the low byte of the record's first big-endian int, so this sets the end
	// behaviour to 4.
	hgrtest::putByte( bytes, 14 + 3, 4 );
	EXPECT_EQ( "Failed to load scene \"ByteArrayInputStream\". Invalid transform animation end behaviour (4).",
		messageOf(bytes, [](hgr::SceneInputStream& in) {in.readTransformAnimation();}) );
}

TEST(SceneInputStream, UserPropertyRecord)
{
	// Count 0: no set.
	{
		Written w;
		w.out.writeUserPropertySet( nullptr );
		Reading r( w.data() );
		EXPECT_EQ( nullptr, r.in.readUserPropertySet().ptr() );
	}
	// Pairs in the table's order come back under their names.
	{
		hgr::UserPropertySet set( 4 );
		set.put( "a", "particle = x\n" );
		set.put( "b", "" );
		Written w;
		w.out.writeUserPropertySet( &set );
		Reading r( w.data() );
		lang::Ptr<hgr::UserPropertySet> back = r.in.readUserPropertySet();
		ASSERT_TRUE( back );
		EXPECT_EQ( 2, back->size() );
		EXPECT_EQ( lang::String("particle = x\n"), back->get("a") );
		EXPECT_TRUE( back->containsKey("b") );
	}
	// Counts: above 1,000,000, below 0, or more than the bytes left fail.
	const int counts[] = {1000001, -1, 1000000, 3};
	for (int count : counts)
	{
		std::vector<uint8_t> bytes = header( 193 );
		bytes.resize( bytes.size() + 4 + 8 );
		// The buffer ends in 4 bytes for the count and 8 zero bytes, so size - 12 is the position
		// right after the header.
		hgrtest::putInt32( bytes, int(bytes.size()) - 12, count );
		EXPECT_EQ( number("Failed to load scene \"ByteArrayInputStream\". Invalid user property set size ({0}).", count),
			messageOf(bytes, [](hgr::SceneInputStream& in) {in.readUserPropertySet();}) );
	}
}

TEST(SceneStreams, ObjectRecordsRoundTrip)
{
	// Records written from objects read back through the node and primitive readers.
	testgr::FakeContext context;
	lang::Ptr<gr::Shader> shader = context.createShader( "s", 0 );
	gr::VertexFormat format;
	format.addPosition().addTextureCoordinate( gr::VertexFormat::V2_32 );
	lang::Ptr<gr::Primitive> primitive = context.createPrimitive( gr::Primitive::PRIM_TRI, format, 3, 3,
		gr::Context::USAGE_STATIC );
	{
		// Vertex and index data are written under the lock. The enclosing braces release it before
		// the primitive is passed to the writer.
		gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
		const float4 p[3] = {float4(0, 0, 0, 1), float4(2, 0, 0, 1), float4(0, 4, 0, 1)};
		const float4 t[3] = {float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 1, 0, 0)};
		primitive->setVertexPositions( 0, p, 3 );
		primitive->setVertexTextureCoordinates( 0, 0, t, 3 );
		// Reversed order, so the indices read back cannot be mistaken for a default 0, 1, 2.
		const int indices[3] = {2, 1, 0};
		primitive->setIndices( 0, indices, 3 );
		const unsigned char bones[2] = {0, 1};
		primitive->setUsedBones( bones, 2 );
	}
	primitive->setShader( shader );

	lang::Ptr<hgr::Node> scene = new hgr::Node;
	// The scene root is left out of the node list below. Its direct children are stored with
	// parent index -1.
	scene->setClassId( hgr::Node::NODE_SCENE );
	lang::Ptr<hgr::Mesh> mesh = new hgr::Mesh;
	mesh->setName( "mesh" );
	mesh->setID( 42 );
	mesh->linkTo( scene );
	lang::Ptr<hgr::Camera> camera = new hgr::Camera;
	camera->setName( "camera" );
	camera->setFront( 0.5f );
	camera->setBack( 500.f );
	camera->setHorizontalFov( 1.25f );
	// The camera hangs below the mesh and not the scene, which gives the test one real parent
	// index, 0.
	camera->linkTo( mesh );
	lang::Ptr<hgr::Light> light = new hgr::Light;
	light->setName( "light" );
	light->setType( hgr::Light::TYPE_SPOT );
	light->setInnerCone( 0.25f );
	light->setOuterCone( 0.75f );
	light->setColor( float3(0.5f, 0.25f, 1.f) );
	light->linkTo( scene );
	lang::Ptr<hgr::Dummy> dummy = new hgr::Dummy;
	dummy->setBox( float3(-1, -2, -3), float3(1, 2, 3) );
	dummy->linkTo( scene );
	lang::Ptr<hgr::Lines> lines = new hgr::Lines( &context, "lines" );
	lines->addLine( float3(0, 0, 0), float3(1, 1, 1), float4(1, 0, 0, 1) );
	lines->addPath( 3, 4 );
	lines->linkTo( scene );
	mesh->addPrimitive( primitive );
	mesh->addBone( camera, math::float3x4(2.f) );
	mesh->addBone( light, math::float3x4(1.f) );

	lang::Array<hgr::Node*> nodes;
	nodes.add( mesh );
	nodes.add( camera );
	nodes.add( light );
	nodes.add( dummy );
	nodes.add( lines );
	lang::Array<gr::Primitive*> primitives;
	primitives.add( primitive );
	lang::Ptr<gr::Shader> other = context.createShader( "other", 0 );
	lang::Array<gr::Shader*> shaders;
	// Placed first so that the primitive's shader has index 1, which a reader or writer that
	// always used 0 would miss.
	shaders.add( other );
	shaders.add( shader );

	// The records follow each other directly, so the reads below must take them in this order and
	// field by field. One value too few or too many shifts everything after it.
	Written w;
	w.out.writePrimitive( primitive, shaders );
	w.out.writeMesh( mesh, primitives, nodes );
	w.out.writeCamera( camera, nodes );
	w.out.writeLight( light, nodes );
	w.out.writeDummy( dummy, nodes );
	w.out.writeLines( lines, nodes );

	Reading r( w.data() );
	int material = -1;
	lang::Ptr<gr::Primitive> p = r.in.readPrimitive( &context, &material );
	EXPECT_EQ( 1, material );
	EXPECT_EQ( format, p->vertexFormat() );
	EXPECT_EQ( 3, p->vertices() );
	float4 pos[3];
	p->getVertexPositions( 0, pos, 3 );
	// The position was set with w = 1 but comes back with w = 0.
	EXPECT_EQ( float4(0, 4, 0, 0), pos[2] );
	float4 tex[3];
	p->getVertexTextureCoordinates( 0, 0, tex, 3 );
	EXPECT_EQ( 1.f, tex[1].x );
	int indices[3];
	p->getIndices( 0, indices, 3 );
	EXPECT_EQ( 2, indices[0] );
	EXPECT_EQ( 0, indices[2] );
	EXPECT_EQ( 2, p->usedBones() );
	EXPECT_EQ( float3(0, 0, 0), p->boundMin() );
	// The bounds follow from the three vertices: x reaches 2, y reaches 4 and z stays 0.
	EXPECT_EQ( float3(2, 4, 0), p->boundMax() );

	// Starts at a value no record holds, so the -1 below must have been set by readNode.
	int parent = 99;
	lang::Ptr<hgr::Mesh> m = new hgr::Mesh;
	// readNode consumes the part common to all nodes. The type's own fields come next and are read
	// one by one.
	r.in.readNode( m, &parent );
	EXPECT_EQ( -1, parent );
	EXPECT_EQ( lang::String("mesh"), m->name() );
	EXPECT_EQ( 42, m->id() );
	EXPECT_EQ( hgr::Node::NODE_MESH, m->classId() );
	// The mesh's own fields are a primitive count, the primitive indices and a bone count, then a
	// node index and a transform for each bone. Here that is 1, 0, 2, then camera 1 with its
	// matrix and light 2 with its matrix.
	EXPECT_EQ( 1, r.in.readInt() );
	EXPECT_EQ( 0, r.in.readInt() );
	EXPECT_EQ( 2, r.in.readInt() );
	EXPECT_EQ( 1, r.in.readInt() );
	EXPECT_EQ( 2.f, r.in.readFloat3x4()(0, 0) );
	EXPECT_EQ( 2, r.in.readInt() );
	// The value is not checked, but the read is needed to reach the camera record.
	r.in.readFloat3x4();

	lang::Ptr<hgr::Camera> c = new hgr::Camera;
	r.in.readNode( c, &parent );
	EXPECT_EQ( 0, parent );
	EXPECT_EQ( hgr::Node::NODE_CAMERA, c->classId() );
	EXPECT_EQ( 0.5f, r.in.readFloat() );
	EXPECT_EQ( 500.f, r.in.readFloat() );
	EXPECT_EQ( 1.25f, r.in.readFloat() );

	lang::Ptr<hgr::Light> l = new hgr::Light;
	r.in.readNode( l, &parent );
	EXPECT_EQ( -1, parent );
	// The light type travels in the flags too.
	EXPECT_EQ( hgr::Light::TYPE_SPOT, l->type() );
	EXPECT_EQ( hgr::Node::NODE_LIGHT, l->classId() );
	// The light's fields are its colour, four floats, the inner and outer cone, and a closing
	// byte. The third and fourth floats are read just to move on.
	EXPECT_EQ( float3(0.5f, 0.25f, 1.f), r.in.readFloat3() );
	EXPECT_EQ( 0.f, r.in.readFloat() );
	EXPECT_EQ( 0.f, r.in.readFloat() );
	r.in.readFloat();
	r.in.readFloat();
	EXPECT_EQ( 0.25f, r.in.readFloat() );
	EXPECT_EQ( 0.75f, r.in.readFloat() );
	EXPECT_EQ( 3, r.in.readByte() );

	lang::Ptr<hgr::Dummy> d = new hgr::Dummy;
	r.in.readNode( d, &parent );
	EXPECT_EQ( float3(-1, -2, -3), r.in.readFloat3() );
	EXPECT_EQ( float3(1, 2, 3), r.in.readFloat3() );

	lang::Ptr<hgr::Node> n = new hgr::Node;
	r.in.readNode( n, &parent );
	// A plain node keeps its own class id whatever the record's flags say.
	EXPECT_EQ( hgr::Node::NODE_DEFAULT, n->classId() );
	// The two counts come first, then the end points of the one line and the two ints of the one
	// path. The line's colour is not in the record.
	EXPECT_EQ( 1, r.in.readInt() );
	EXPECT_EQ( 1, r.in.readInt() );
	r.in.readFloat3();
	EXPECT_EQ( float3(1, 1, 1), r.in.readFloat3() );
	EXPECT_EQ( 3, r.in.readInt() );
	EXPECT_EQ( 4, r.in.readInt() );
	// Nothing left over means that readers and writers agree on the length of all six records.
	EXPECT_EQ( 0, r.in.available() );
}

TEST(SceneOutputStream, ObjectsMissingFromTheListsFail)
{
	testgr::FakeContext context;
	lang::Ptr<hgr::Node> scene = new hgr::Node;
	scene->setClassId( hgr::Node::NODE_SCENE );
	lang::Ptr<hgr::Node> group = new hgr::Node;
	group->setName( "group" );
	group->linkTo( scene );
	lang::Ptr<hgr::Mesh> mesh = new hgr::Mesh;
	mesh->setName( "mesh" );
	mesh->linkTo( group );
	// The lists start empty and are filled one step at a time. Each addition removes the previous
	// failure, so the next write gets as far as the next check.
	lang::Array<hgr::Node*> nodes;
	lang::Array<gr::Primitive*> primitives;
	lang::Array<gr::Shader*> shaders;

	// Each call uses a new Written, since a refused write can leave half a record behind. It takes
	// any callable, so the lambdas may capture the objects and lists.
	auto message = [&](auto write) -> std::string
	{
		Written w;
		try
		{
			write( w.out );
		}
		catch (const io::IOException& e)
		{
			return e.getMessage().format().c_str();
		}
		return "no exception";
	};
	// Below the scene itself: -1; below a node missing from the list: fails.
	EXPECT_EQ( "no exception", message([&](hgr::SceneOutputStream& out) {out.writeNode( group, nodes );}) );
	EXPECT_EQ( "Parent node of mesh not in global node list in scene file \"ByteArrayOutputStream\"",
		message([&](hgr::SceneOutputStream& out) {out.writeNode( mesh, nodes );}) );
	// With its parent listed, the mesh passes the node check and writeMesh can reach its
	// primitives.
	nodes.add( group );

	gr::VertexFormat format;
	format.addPosition();
	lang::Ptr<gr::Primitive> primitive = context.createPrimitive( gr::Primitive::PRIM_TRI, format, 3, 3,
		gr::Context::USAGE_STATIC );
	mesh->addPrimitive( primitive );
	EXPECT_EQ( "Primitive of mesh not in global primitive list in scene file \"ByteArrayOutputStream\"",
		message([&](hgr::SceneOutputStream& out) {out.writeMesh( mesh, primitives, nodes );}) );
	primitives.add( primitive );
	// This node is never added to nodes, so the bone lookup fails once the primitive is found.
	lang::Ptr<hgr::Node> bone = new hgr::Node;
	mesh->addBone( bone, math::float3x4(1.f) );
	EXPECT_EQ( "Bone of mesh not in global node list in scene file \"ByteArrayOutputStream\"",
		message([&](hgr::SceneOutputStream& out) {out.writeMesh( mesh, primitives, nodes );}) );

	primitive->setShader( context.createShader("s", 0) );
	EXPECT_EQ( "Shader which was used in primitive is not listed in global shader list of scene file \"ByteArrayOutputStream\"",
		message([&](hgr::SceneOutputStream& out) {out.writePrimitive( primitive, shaders );}) );
	shaders.add( primitive->shader() );
	// Indices past the vertices are written, then refused.
	{
		// The index pointer is used while the lock is held, and the block ends before
		// writePrimitive is called.
		gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
		unsigned short* data = nullptr;
		int pitch = 0;
		primitive->getIndexDataPtr( &data, &pitch );
		data[0] = 0;
		data[1] = 1;
		// Three vertices allow indices 0 to 2, so 3 is the first value out of bounds.
		data[2] = 3;
	}
	EXPECT_EQ( "Wrote out-of-bounds index data in scene file \"ByteArrayOutputStream\"",
		message([&](hgr::SceneOutputStream& out) {out.writePrimitive( primitive, shaders );}) );
	// The format stores 16-bit indices only.
	context.m_indexSize = 4;
	EXPECT_EQ( "Index size not 2 in scene file \"ByteArrayOutputStream\"",
		message([&](hgr::SceneOutputStream& out) {out.writePrimitive( primitive, shaders );}) );
}

} // namespace

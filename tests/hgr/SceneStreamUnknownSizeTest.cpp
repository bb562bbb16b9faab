// Scene streams over a source that cannot tell how much it holds (available()
// below 0, as a network or pipe stream): the counts of keyframe sequences,
// timed lists and Array16 records are not bounded by the data then, so they
// are capped, and a count beyond the cap fails before anything is sized by it.
#include <gtest/gtest.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/SceneInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/DataCorruptedException.h>
#include <io/DataOutputStream.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <string>

#include "hgr/ParticleTestSupport.h"
#include "hgr/SceneFileBuilder.h"

#include <functional>
#include <string>

namespace
{

const int BEYOND_INT_SIZES = 1 << 29;

/** A record after the header of a file of version, over a stream of unknown size named "anim". */
class UnknownSize
{
public:
	io::ByteArrayOutputStream	bytes;
	io::DataOutputStream		out;

	explicit UnknownSize( int version ) : out( &bytes )
	{
		hgrtest::SceneFileBuilder b;
		b.version = version;
		const std::vector<uint8_t> file = b.build();
		bytes.write( file.data(), b.at("fog") );
	}

	std::string text() const
	{
		return std::string( reinterpret_cast<const char*>(bytes.array().data()), size_t(bytes.size()) );
	}
};

/** The message of the io::DataCorruptedException that read throws, or "no exception". */
std::string messageOf( const UnknownSize& file, const std::function<void(hgr::SceneInputStream&)>& read )
{
	particletest::TextStream source( file.text(), "anim", -1 );
	try
	{
		hgr::SceneInputStream in( &source );
		read( in );
	}
	catch (const io::DataCorruptedException& e)
	{
		return e.getMessage().format().c_str();
	}
	return "no exception";
}

std::string tooMany( int count )
{
	return "Failed to load scene \"anim\". Invalid record count (" + std::to_string( count ) + ").";
}

} // namespace

TEST(SceneInputStreamOfUnknownSize, KeyCountsBeyondTheCapFailBeforeAllocating)
{
	const int over = hgr::SceneInputStream::MAX_ARRAY_COUNT + 1;
	// New form: count, dimension, then the Array16 (absent here).
	struct Case { int count; int dim; };
	const Case cases[] = {{BEYOND_INT_SIZES, 4}, {BEYOND_INT_SIZES, 3}, {0x7FFFFFFF, 4}, {over, 3}};
	for (const Case& c : cases)
	{
		UnknownSize file( 193 );
		file.out.writeInt( c.count );
		file.out.writeInt( c.dim );
		EXPECT_EQ( tooMany(c.count), messageOf(file, [](hgr::SceneInputStream& in) {in.readKeyframeSequence();}) )
			<< c.count << " x " << c.dim;
	}
	// Old form: count, format name, scale and bias, then the raw keys (absent here).
	for (const char* format : {"V4_32", "V3_16"})
	{
		for (int count : {BEYOND_INT_SIZES, over})
		{
			UnknownSize file( 191 );
			file.out.writeInt( count );
			file.out.writeUTF( format );
			for (int i = 0; i < 5; ++i)
				file.out.writeFloat( 0.f );
			EXPECT_EQ( tooMany(count), messageOf(file, [](hgr::SceneInputStream& in) {in.readKeyframeSequence();}) )
				<< count << " " << format;
		}
	}
	// Timed lists and the Array16 readers.
	{
		UnknownSize file( 193 );
		file.out.writeInt( BEYOND_INT_SIZES );
		EXPECT_EQ( tooMany(BEYOND_INT_SIZES), messageOf(file, [](hgr::SceneInputStream& in) {in.readFloat3Anim();}) );
	}
	for (int dim : {3, 4})
	{
		UnknownSize file( 193 );
		EXPECT_EQ( tooMany(over), messageOf(file, [dim](hgr::SceneInputStream& in)
		{
			lang::Array<math::float3> v3;
			lang::Array<math::float4> v4;
			dim == 3 ? in.readFloat3Array16( v3, over ) : in.readFloat4Array16( v4, over );
		}) ) << dim;
	}
}

TEST(SceneInputStreamOfUnknownSize, KeyCountsUpToTheCapAreRead)
{
	// MAX_ARRAY_COUNT keys of three components: min, max, then 16-bit values (all at max).
	const int count = hgr::SceneInputStream::MAX_ARRAY_COUNT;
	UnknownSize file( 193 );
	file.out.writeInt( count );
	file.out.writeInt( 3 );
	for (float v : {0.f, 0.f, 0.f, 2.f, 4.f, 8.f})
		file.out.writeFloat( v );
	const std::string keys( size_t(count) * 3 * 2, '\xFF' );
	file.bytes.write( keys.data(), int(keys.size()) );
	file.out.writeInt( 0x1234 );

	particletest::TextStream source( file.text(), "anim", -1 );
	hgr::SceneInputStream in( &source );
	lang::Ptr<hgr::KeyframeSequence> s = in.readKeyframeSequence();
	ASSERT_TRUE( s );
	EXPECT_EQ( count, s->keys() );
	EXPECT_EQ( math::float4(2.f, 4.f, 8.f, 0.f), s->getKeyframe(count - 1) );
	EXPECT_EQ( 0x1234, in.readInt() );
}

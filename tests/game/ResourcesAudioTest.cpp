// Sounds of the resource cache, on OpenAL Soft's null backend (ALSOFT_DRIVERS=null,
// set by the test registration), which consumes buffers in real time.

#include "ResourcesFixture.h"

#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioInput.h>
#include <audio/AudioReader.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <cstring>
#include <functional>

using namespace gametest;
using audio::AudioClip;
using audio::AudioConfiguration;
using audiotest::Bytes;

namespace
{

// Two channels of 16 bits make a frame of 4 bytes, so the byte counts below, such as 400, are
// multiples of 4 wherever this format is used.
const AudioConfiguration STEREO16( 2, 16, 44100 );

/** Waits up to the given time for a condition. */
bool waitFor( const std::function<bool()>& condition, int millis )
{
	// Counts the sleeps, not a clock: 3000 ms means at most 600 rounds of 5 ms, and the real wait
	// is longer by whatever the condition and the scheduler take.
	for (int waited = 0; waited < millis; waited += 5)
	{
		if (condition())
			return true;
		lang::Thread::sleep( 5 );
	}
	// One last look after the final sleep, which also means the condition is tested once when
	// millis is 0.
	return condition();
}

/** Every byte a clip delivers from its start. */
Bytes readAll( AudioClip* clip )
{
	// A cursor of its own makes the read begin at the clip's start, whatever was read through
	// other cursors before. The Ptr keeps it alive for the whole loop.
	lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor;
	Bytes out;
	unsigned char block[3000];
	for (;;)
	{
		const int n = clip->getData( block, int(sizeof(block)), cursor );
		// Zero ends the read and so does a negative count, so a failing clip yields the bytes
		// gathered so far instead of looping forever.
		if (n <= 0)
			break;
		out.insert( out.end(), block, block + n );
	}
	return out;
}

class ResourcesAudioTest : public ResourcesTest
{
protected:
	// The samples behind sounds/tone.wav, kept as the reference that the clips' bytes are compared
	// with. Tests also build clips straight from this memory.
	Bytes	m_pcm;

	void SetUp() override
	{
		m_pcm = audiotest::sine16( 440, 0.1, 44100, 2 );
		writeBytes( path("sounds/tone.wav"), audiotest::wav16(m_pcm, 2, 44100) );
	}

	/** Creates and starts the output; false (the test skips) without a device. */
	bool startOutput()
	{
		// The device is checked before starting, so a machine without one skips the playing tests
		// instead of failing them. The output stays in m_res either way.
		audio::AudioOutput* output = m_res.createAudioOutput( STEREO16 );
		if (!output->impl()->hasDevice())
			return false;
		return m_res.startAudioOutput();
	}
};

} // namespace

TEST_F(ResourcesAudioTest, MessagesWithoutAnOutput)
{
	// Each pair holds the expected message and the call that must raise it. Creating a clip needs
	// an output in all three forms: whole file, streamed file and raw bytes.
	const std::vector<std::pair<std::string, std::function<void()>>> cases = {
		{"Trying to create audio but no audio output has been created", [&] {m_res.createAudio( "sounds/tone.wav", "t", false );}},
		{"Trying to create audio but no audio output has been created", [&] {m_res.createAudio( "sounds/tone.wav", "t", true );}},
		{"Trying to create audio but no audio output has been created",
			[&] {m_res.createAudio( "t", m_pcm.data(), int(m_pcm.size()), STEREO16 );}},
		{"Trying to stop all audio clips but no audio output has been created", [&] {m_res.stopAllAudio();}},
		{"Trying to pause all audio clips but no audio output has been created", [&] {m_res.pauseAllAudio();}},
		{"Trying to resume all audio clips but no audio output has been created", [&] {m_res.resumeAllAudio();}},
		{"Trying to start audio output but no audio output has been created", [&] {m_res.startAudioOutput();}},
		{"Trying to start audio input but no audio input has been created", [&] {m_res.startAudioInput();}},
	};
	for (const auto& c : cases)
		EXPECT_EQ( messageOf<lang::Exception>(c.second), c.first );

	// Unknown clips are looked up first: never a failure.
	EXPECT_EQ( m_res.playAudio("t", 1.f, false, 0), -1 );
	m_res.stopAudio( "t" );
	m_res.releaseAudio( "t" );
	EXPECT_FALSE( m_res.isAudioPlaying("t") );
	EXPECT_FALSE( m_res.isAudioPlaying(0) );
	// Without an output the volume has nowhere to go: the setter is silently ignored and the
	// getter answers 0, not the 0.5 just passed.
	m_res.setMasterVolume( 0.5f );
	EXPECT_EQ( m_res.getMasterVolume(), 0.f );
	m_res.stopAudioOutput();
	m_res.stopAudioInput();
	EXPECT_EQ( m_res.getAudioClip("t"), nullptr );
}

TEST_F(ResourcesAudioTest, CachedClipWithoutAnOutput)
{
	// The output is needed just to create the clip. Releasing it afterwards leaves the clip
	// cached, which is the state this test examines.
	m_res.createAudioOutput( STEREO16 );
	m_res.createAudio( "sounds/tone.wav", "tone", false );
	m_res.releaseAudioOutput();
	EXPECT_EQ( m_res.getAudioOutput(), nullptr );

	EXPECT_EQ( messageOf<lang::Exception>([&] {m_res.playAudio( "tone", 1.f, false, 0 );}),
		"Trying to play audio clip but no audio output has been created" );
	EXPECT_EQ( messageOf<lang::Exception>([&] {m_res.stopAudio( "tone" );}),
		"Trying to stop audio clip but no audio output has been created" );
	// Asking about a cached clip without an output is answered with false, while playing or
	// stopping it throws. Releasing it also works without an output.
	EXPECT_FALSE( m_res.isAudioPlaying("tone") );
	m_res.releaseAudio( "tone" );
	EXPECT_EQ( m_res.getAudioClip("tone"), nullptr );
}

TEST_F(ResourcesAudioTest, CompositeAudioNeedsNoOutput)
{
	lang::Array<lang::Ptr<AudioClip> > parts;
	parts.add( new AudioClip(nullptr, m_pcm.data(), int(m_pcm.size()), STEREO16) );
	// The second part reuses the first 400 bytes of the same samples, 100 stereo frames, so the
	// joined clip must be exactly 400 bytes longer than the tone.
	parts.add( new AudioClip(nullptr, m_pcm.data(), 400, STEREO16) );
	AudioClip* clip = m_res.createCompositeAudio( "both", parts );
	ASSERT_NE( clip, nullptr );
	EXPECT_EQ( m_res.getAudioClip("both"), clip );
	EXPECT_EQ( clip->dataSize(), int(m_pcm.size()) + 400 );
	EXPECT_EQ( readAll(clip).size(), m_pcm.size() + 400 );

	// An empty list fails and changes nothing.
	EXPECT_THROW( m_res.createCompositeAudio("both", lang::Array<lang::Ptr<AudioClip> >()), lang::Exception );
	EXPECT_EQ( m_res.getAudioClip("both"), clip );
}

TEST_F(ResourcesAudioTest, WavWholeAndStreamed)
{
	// The output is created but not started, which is enough for creating clips and reading them
	// through a cursor.
	m_res.createAudioOutput( STEREO16 );
	AudioClip* whole = m_res.createAudio( "sounds/tone.wav", "whole", false );
	AudioClip* streamed = m_res.createAudio( "sounds/tone.wav", "streamed", true );
	ASSERT_NE( whole, nullptr );
	ASSERT_NE( streamed, nullptr );
	EXPECT_EQ( m_res.getAudioClip("whole"), whole );
	EXPECT_EQ( m_res.getAudioClip("streamed"), streamed );
	// Clips are cached under the name passed in, not under the file's base name as sheets and
	// fonts are, so one file can back two clips here.
	EXPECT_EQ( m_res.getAudioClip("tone"), nullptr );

	// The whole clip is raw PCM in memory (from byte 0); the streamed one reads the WAV file.
	EXPECT_EQ( whole->reader()->dataOffset(), 0 );
	// In a plain PCM WAV file the samples follow a header of 44 bytes, so this offset shows that
	// the clip reads from the file itself.
	EXPECT_EQ( streamed->reader()->dataOffset(), 44 );
	for (AudioClip* clip : {whole, streamed})
	{
		EXPECT_EQ( clip->channels(), 2 );
		EXPECT_EQ( clip->bitsPerSample(), 16 );
		EXPECT_EQ( clip->sampleRate(), 44100 );
		EXPECT_EQ( clip->dataSize(), int(m_pcm.size()) );
		EXPECT_EQ( readAll(clip), m_pcm );
	}

	// The raw-bytes form.
	AudioClip* raw = m_res.createAudio( "raw", m_pcm.data(), 1000, AudioConfiguration(1, 8, 22050) );
	EXPECT_EQ( raw->channels(), 1 );
	EXPECT_EQ( raw->sampleRate(), 22050 );
	EXPECT_EQ( readAll(raw), Bytes(m_pcm.begin(), m_pcm.begin() + 1000) );

	// A missing file is reported on creation in both modes, so a streamed clip does not put the
	// error off until it is played. Nothing is cached under the name.
	EXPECT_THROW( m_res.createAudio("sounds/missing.wav", "x", false), io::IOException );
	EXPECT_THROW( m_res.createAudio("sounds/missing.wav", "x", true), io::IOException );
	EXPECT_EQ( m_res.getAudioClip("x"), nullptr );
}

TEST_F(ResourcesAudioTest, Mp3ReadWholeEqualsItsStreamedDecode)
{
	const std::string wav = path( "sounds/music.wav" );
	writeBytes( wav, audiotest::wav16(audiotest::sine16(330, 0.5, 44100, 2), 2, 44100) );
	if (!audiotest::encodeMp3(wav, path("sounds/music.mp3"), 44100))
		GTEST_SKIP() << "lame is not available";

	m_res.createAudioOutput( STEREO16 );
	AudioClip* whole = m_res.createAudio( "sounds/music.mp3", "whole", false );
	AudioClip* streamed = m_res.createAudio( "sounds/music.mp3", "streamed", true );
	// The length of a streamed MP3 is not known before it is decoded, which the clip reports as
	// -1. The whole clip has been decoded already and knows its size.
	EXPECT_EQ( streamed->dataSize(), -1 );
	const Bytes decoded = readAll( streamed );
	// Guards the comparisons below: without it, two empty decodes would count as equal. 44100
	// bytes are a quarter of a second in this format.
	ASSERT_GT( decoded.size(), 44100u );
	EXPECT_EQ( whole->dataSize(), int(decoded.size()) );
	EXPECT_EQ( whole->channels(), 2 );
	EXPECT_EQ( whole->sampleRate(), 44100 );
	// Compared inside EXPECT_TRUE so that a mismatch does not print both byte vectors.
	EXPECT_TRUE( readAll(whole) == decoded );
}

TEST_F(ResourcesAudioTest, UnknownSizeIsReadInBlocks)
{
	// For each data size, the bytes every read delivers and the buffer size seen at that read. The
	// buffer starts at 4096 and doubles when the next block does not fit. For 13000 bytes the
	// reads start at 0, 4096, 8192 and 12288 with sizes 4096, 8192, 16384 and 16384, and the last
	// delivers 712. A short block ends the loop, so a size that is a multiple of 4096 needs one
	// more read that returns 0.
	const struct
	{
		int							size;
		std::vector<int>			delivered;
		std::vector<int>			bufferSizes;
	} cases[] = {
		{8192, {4096, 4096, 0}, {4096, 8192, 16384}},
		{5000, {4096, 904}, {4096, 8192}},
		{4096, {4096, 0}, {4096, 8192}},
		{0, {0}, {4096}},
		{13000, {4096, 4096, 4096, 712}, {4096, 8192, 16384, 16384}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.size );
		const Bytes data = audiotest::ramp( size_t(c.size), 7 );
		lang::Array<unsigned char> buffer;
		std::vector<int> offsets, delivered, bufferSizes;
		const int total = game::Resources::readBlocks( [&](void* out, int offset, int bytes) {
			EXPECT_EQ( bytes, 4096 );
			offsets.push_back( offset );
			bufferSizes.push_back( buffer.size() );
			// Plays a source of c.size bytes: at offset 4096 of 5000 it delivers 904, and at the
			// end 0.
			const int n = std::max( 0, std::min(bytes, c.size - offset) );
			if (n > 0)
				std::memcpy( out, data.data() + offset, size_t(n) );
			delivered.push_back( n );
			return n;
		}, buffer );

		EXPECT_EQ( delivered, c.delivered );
		EXPECT_EQ( bufferSizes, c.bufferSizes );
		for (size_t i = 0; i < offsets.size(); ++i)
			EXPECT_EQ( offsets[i], int(i) * 4096 );
		EXPECT_EQ( total, c.size );
		// The buffer is cut back from its grown capacity to the bytes read, for example from 16384
		// to 13000.
		ASSERT_EQ( buffer.size(), c.size );
		EXPECT_TRUE( Bytes(buffer.begin(), buffer.begin() + buffer.size()) == data );
	}
}

TEST_F(ResourcesAudioTest, ABlockReaderDeliveringTooMuchOrTooLittle)
{
	lang::Array<unsigned char> buffer;
	int calls = 0;
	// The counts a reader returns are clamped to the block: 999999 counts as 4096, and -5 counts
	// as 0 and ends the loop. The total stays within what the buffer can hold.
	EXPECT_EQ( game::Resources::readBlocks([&](void*, int, int) {return ++calls == 1 ? 999999 : -5;}, buffer), 4096 );
	EXPECT_EQ( calls, 2 );
	EXPECT_EQ( buffer.size(), 4096 );
}

TEST_F(ResourcesAudioTest, PlayStopAndVolumes)
{
	if (!startOutput())
		GTEST_SKIP() << "no OpenAL device";
	m_res.createAudio( "sounds/tone.wav", "tone", false );

	EXPECT_EQ( m_res.getMasterVolume(), m_res.getAudioOutput()->getMasterVolume() );
	m_res.setMasterVolume( 0.25f );
	EXPECT_EQ( m_res.getMasterVolume(), 0.25f );

	EXPECT_EQ( m_res.playAudio("unknown", 1.f, false, 0), -1 );
	// The last argument, 3, is the number by which getPlayingClipCount(3) finds the clip below.
	const int handle = m_res.playAudio( "tone", 1.f, true, 3 );
	ASSERT_GE( handle, 0 );
	EXPECT_TRUE( m_res.isAudioPlaying("tone") );
	EXPECT_TRUE( m_res.isAudioPlaying(handle) );
	EXPECT_FALSE( m_res.isAudioPlaying(handle + 1) );
	EXPECT_FALSE( m_res.isAudioPlaying("unknown") );
	EXPECT_EQ( m_res.getAudioOutput()->getPlayingClipCount(3), 1 );

	m_res.pauseAllAudio();
	// A paused clip still counts as playing; it takes a stop to end its handle.
	EXPECT_TRUE( m_res.isAudioPlaying(handle) );
	m_res.resumeAllAudio();
	m_res.stopAudio( "tone" );
	EXPECT_FALSE( m_res.isAudioPlaying(handle) );

	const int again = m_res.playAudio( "tone", 0.5f, true, 0 );
	EXPECT_TRUE( m_res.isAudioPlaying(again) );
	m_res.stopAllAudio();
	EXPECT_FALSE( m_res.isAudioPlaying("tone") );
	// Stopping keeps the output object, so it can still be asked for its state.
	m_res.stopAudioOutput();
	EXPECT_FALSE( m_res.getAudioOutput()->isStarted() );
}

TEST_F(ResourcesAudioTest, MasterVolumePassesTheOutputsNeverSetValue)
{
	m_res.createAudioOutput( STEREO16 );
	// An output whose volume was never set reports -1, and the cache passes that on. It differs
	// from the 0 returned when there is no output at all.
	EXPECT_EQ( m_res.getMasterVolume(), -1.f );
	m_res.setMasterVolume( 0.5f );
	EXPECT_EQ( m_res.getMasterVolume(), 0.5f );
}

TEST_F(ResourcesAudioTest, ReplacingAPlayingClipStopsIt)
{
	if (!startOutput())
		GTEST_SKIP() << "no OpenAL device";
	AudioClip* first = m_res.createAudio( "sounds/tone.wav", "tone", false );
	const int handle = m_res.playAudio( "tone", 1.f, true, 0 );
	ASSERT_TRUE( m_res.isAudioPlaying(handle) );

	AudioClip* second = m_res.createAudio( "sounds/tone.wav", "tone", true );
	EXPECT_NE( second, first );
	EXPECT_FALSE( m_res.isAudioPlaying(handle) );
	EXPECT_EQ( m_res.getAudioClip("tone"), second );
	// The name now stands for the new clip, which does not take over the playback of the old one.
	EXPECT_FALSE( m_res.isAudioPlaying("tone") );
}

// Also run under ThreadSanitizer by scripts/test: the clip is dropped by the
// cache on this thread while the refill thread mixes it.
TEST_F(ResourcesAudioTest, ReleasingAPlayingClip)
{
	if (!startOutput())
		GTEST_SKIP() << "no OpenAL device";
	audio::AudioOutputImpl* impl = m_res.getAudioOutput()->impl();
	// The release is repeated because each round meets the refill thread at another moment of its
	// work.
	for (int round = 0; round < 4; ++round)
	{
		m_res.createAudio( "sounds/tone.wav", "whole", false );
		m_res.createAudio( "sounds/tone.wav", "streamed", true );
		const int whole = m_res.playAudio( "whole", 1.f, true, 0 );
		const int streamed = m_res.playAudio( "streamed", 1.f, true, 1 );
		ASSERT_GE( whole, 0 );
		ASSERT_GE( streamed, 0 );
		const int refills = impl->refills();
		// Waits for at least two further refills, from 5 to 7 for example, because the first one
		// counted may have begun before the clips were started.
		ASSERT_TRUE( waitFor([&] {return impl->refills() > refills + 1;}, 3000) );

		m_res.releaseAudio( "whole" );
		m_res.releaseAudio( "streamed" );
		EXPECT_EQ( m_res.getAudioClip("whole"), nullptr );
		EXPECT_FALSE( m_res.isAudioPlaying(whole) );
		EXPECT_FALSE( m_res.isAudioPlaying(streamed) );
		const int after = impl->refills();
		// Refills must go on after the release, which shows that the thread outlived the loss of
		// its clips.
		EXPECT_TRUE( waitFor([&] {return impl->refills() > after + 1;}, 3000) );
	}
	// Ends with the output started and clips released.
}

TEST_F(ResourcesAudioTest, QueuedAudioIsStreamed)
{
	m_res.createAudioOutput( STEREO16 );
	m_res.queueCreateAudio( "sounds/tone.wav", "queued" );
	m_res.loadAllQueued();
	AudioClip* clip = m_res.getAudioClip( "queued" );
	ASSERT_NE( clip, nullptr );
	// Offset 44 is that of the file on disk, so the queue creates the streamed form; a whole clip
	// would report 0.
	EXPECT_EQ( clip->reader()->dataOffset(), 44 );
}

TEST_F(ResourcesAudioTest, OutputAndInputAreReplaced)
{
	audio::AudioOutput* first = m_res.createAudioOutput( STEREO16 );
	audio::AudioOutput* second = m_res.createAudioOutput( AudioConfiguration(1, 16, 22050) );
	EXPECT_NE( second, nullptr );
	EXPECT_EQ( m_res.getAudioOutput(), second );
	(void)first;
	// Three channels are refused, and by then the previous output is gone: a failed replacement
	// leaves the cache with no output, not with the old one.
	EXPECT_THROW( m_res.createAudioOutput(AudioConfiguration(3, 16, 44100)), lang::Exception );
	EXPECT_EQ( m_res.getAudioOutput(), nullptr );

	audio::AudioInput* input = m_res.createAudioInput( AudioConfiguration(1, 16, 44100) );
	EXPECT_EQ( m_res.getAudioInput(), input );
	EXPECT_TRUE( m_res.startAudioInput() );
	m_res.stopAudioInput();
	m_res.releaseAudioInput();
	EXPECT_EQ( m_res.getAudioInput(), nullptr );
	EXPECT_THROW( m_res.startAudioInput(), lang::Exception );
}

/*
 * Decodes MP3 files made by lame and checks format fields, length, loudness, seeking, shared clips
 * and looping. The pattern is the same in most tests: a clip is decoded once from start to end,
 * and those bytes are the reference for reads at other positions. Reads that follow a jump may
 * differ from the reference by a small step per sample, while reads in sequence from the start
 * must match it exactly. Tests that need an encoded file are skipped when lame cannot make it. The
 * reader's reference count is checked as well, also after a failed open.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioReader.h>
#include <audio/CompositeAudioClip.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <cstdlib>

using namespace audiotest;
using audio::AudioClip;
using audio::AudioClipCursor;

namespace
{

/** A 0.4 s 440 Hz stereo MP3 at 44100 Hz made with lame, shared by the tests of this file. */
class Mp3Fixture : public ::testing::Test
{
protected:
	// Owned by the suite from SetUpTestSuite to TearDownTestSuite; deleting it removes the WAV and
	// the MP3.
	static TempDir* s_dir;
	// Stays empty when encoding failed, which SetUp takes as the sign to skip.
	static std::string s_mp3;

	static void SetUpTestSuite()
	{
		s_dir = new TempDir;
		const std::string wav = s_dir->write("sine.wav", wav16(sine16(440, 0.4, 44100, 2), 2, 44100));
		const std::string mp3 = s_dir->path("sine.mp3");
		if (encodeMp3(wav, mp3, 44100))
			s_mp3 = mp3;
	}

	static void TearDownTestSuite()
	{
		delete s_dir;
		s_dir = nullptr;
	}

	void SetUp() override
	{
		if (s_mp3.empty())
			GTEST_SKIP() << "lame is not available";
	}

	/** Every PCM byte of the clip, read sequentially in pieces of the given size. */
	static Bytes decodeAll(AudioClip* clip, int piece)
	{
		Bytes all;
		// A new cursor for each call starts the decode at the beginning, so one clip can be
		// decoded repeatedly.
		lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
		std::vector<unsigned char> buf(static_cast<size_t>(piece), 0);
		for (;;)
		{
			const int n = clip->getData(buf.data(), piece, cur);
			if (n <= 0)
				break;
			// The last piece may be short, so only the n bytes delivered are kept.
			all.insert(all.end(), buf.begin(), buf.begin() + n);
		}
		return all;
	}
};

TempDir* Mp3Fixture::s_dir = nullptr;
std::string Mp3Fixture::s_mp3;

// Root mean square of n samples, 0 for none. A sine of amplitude A gives A / sqrt(2), so 12000
// gives about 8485.
double rms(const int16_t* s, size_t n)
{
	double sum = 0;
	for (size_t i = 0; i < n; ++i)
		sum += double(s[i]) * s[i];
	return n ? std::sqrt(sum / double(n)) : 0.0;
}

} // namespace

TEST_F(Mp3Fixture, FormatFields)
{
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(s_mp3.c_str()));
	EXPECT_EQ(io::FILEFORMAT_MP3, clip->reader()->fileFormat());
	EXPECT_EQ(0, clip->audioFormat());
	EXPECT_EQ(2, clip->channels());
	EXPECT_EQ(44100, clip->sampleRate());
	EXPECT_EQ(16, clip->bitsPerSample());
	EXPECT_EQ(0, clip->byteRate());
	EXPECT_EQ(0, clip->blockAlign());
	// -1 stands for a length that is not known.
	EXPECT_EQ(-1, clip->dataSize());
	// A lower bound, since other readers alive at the time would count too.
	EXPECT_GE(audio::AudioReader::sm_refCount, 1);
}

TEST_F(Mp3Fixture, DecodesTheWholeSine)
{
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(s_mp3.c_str()));
	const Bytes all = decodeAll(clip, 4096);
	// 0.4 s of stereo 16-bit audio, give or take the encoder's padding.
	const int expected = int(0.4 * 44100) * 4;
	// 0.4 s is 17640 stereo samples or 70560 bytes, and an MP3 frame here holds 1152 samples of 4
	// bytes. One frame less or two more are allowed: above 65952 and below 79776 bytes.
	EXPECT_GT(int(all.size()), expected - 4 * 1152);
	EXPECT_LT(int(all.size()), expected + 4 * 2 * 1152);
	const std::vector<int16_t> s = toSamples16(all.data(), int(all.size()));
	// Only the middle half is measured, because the encoder's padding at the ends would lower the
	// level.
	const double level = rms(s.data() + s.size() / 4, s.size() / 2);
	EXPECT_GT(level, 12000.0 / std::sqrt(2.0) * 0.8);
	EXPECT_LT(level, 12000.0 / std::sqrt(2.0) * 1.2);

	// The same bytes in other piece sizes.
	EXPECT_EQ(all, decodeAll(clip, 1000));
}

TEST_F(Mp3Fixture, SeeksByByteOffset)
{
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(s_mp3.c_str()));
	const Bytes all = decodeAll(clip, 4096);
	// The furthest read below ends at 52000 + 4096 = 56096, within this length.
	ASSERT_GT(all.size(), size_t(60000));

	audio::AudioReader* r = clip->reader();
	std::vector<unsigned char> buf(4096);
	// Jumps back and forth, including to the very start. Each offset is a multiple of 4, so a read
	// begins on a whole stereo sample.
	const int offsets[] = {40000, 4000, 0, 52000, 12};
	for (int offset : offsets)
	{
		SCOPED_TRACE(offset);
		const int n = r->readData(buf.data(), offset, 4096);
		ASSERT_EQ(4096, n);
		const std::vector<int16_t> got = toSamples16(buf.data(), n);
		const std::vector<int16_t> want = toSamples16(all.data() + offset, n);
		int maxDiff = 0;
		for (size_t i = 0; i < got.size(); ++i)
			maxDiff = std::max(maxDiff, std::abs(got[i] - want[i]));
		EXPECT_LE(maxDiff, 2);
	}
	// Past the end: nothing.
	EXPECT_EQ(0, r->readData(buf.data(), int(all.size()) + 40000, 4096));
}

TEST_F(Mp3Fixture, TwoVoicesOnOneClip)
{
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(s_mp3.c_str()));
	const Bytes all = decodeAll(clip, 4096);
	audio::AudioClipInstance a, b;
	a.m_clip = clip;
	a.m_cursor = new AudioClipCursor;
	b.m_clip = clip;
	b.m_cursor = new AudioClipCursor;
	// Voice b starts 20000 bytes in, so the two voices ask the one clip for alternating positions.
	b.m_cursor->set(20000, 0);
	std::vector<unsigned char> x(2048), y(2048);
	for (int i = 0; i < 3; ++i)
	{
		ASSERT_EQ(2048, a.fetchData(x.data(), 2048));
		ASSERT_EQ(2048, b.fetchData(y.data(), 2048));
		// Voice a reads on from the start and must be exact although b's reads fall between its
		// own; b starts in the middle and gets the tolerance.
		EXPECT_EQ(0, std::memcmp(x.data(), all.data() + 2048 * i, 2048));
		const std::vector<int16_t> got = toSamples16(y.data(), 2048);
		const std::vector<int16_t> want = toSamples16(all.data() + 20000 + 2048 * i, 2048);
		int maxDiff = 0;
		for (size_t k = 0; k < got.size(); ++k)
			maxDiff = std::max(maxDiff, std::abs(got[k] - want[k]));
		EXPECT_LE(maxDiff, 2);
	}
}

TEST_F(Mp3Fixture, LoopingVoiceStartsOver)
{
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(s_mp3.c_str()));
	const Bytes all = decodeAll(clip, 4096);
	audio::AudioClipInstance v;
	v.m_clip = clip;
	v.m_cursor = new AudioClipCursor;
	v.m_loop = true;
	// The 8192 bytes beyond the clip's length can only come from a second pass.
	const int total = int(all.size()) + 8192;
	std::vector<unsigned char> got(size_t(total), 0);
	int done = 0;
	while (done < total)
	{
		const int n = v.fetchData(got.data() + done, std::min(4096, total - done));
		// A short read is fine, as at the end of a pass, but no progress would keep this loop
		// running forever.
		ASSERT_GT(n, 0);
		done += n;
	}
	EXPECT_FALSE(v.m_stopped);
	// The first pass must be exact; the second follows a jump back to the start and is compared
	// with the tolerance.
	EXPECT_EQ(0, std::memcmp(got.data(), all.data(), all.size()));
	const std::vector<int16_t> again = toSamples16(got.data() + all.size(), 8192);
	const std::vector<int16_t> start = toSamples16(all.data(), 8192);
	int maxDiff = 0;
	for (size_t i = 0; i < again.size(); ++i)
		maxDiff = std::max(maxDiff, std::abs(again[i] - start[i]));
	EXPECT_LE(maxDiff, 2);
}

TEST_F(Mp3Fixture, CompositeWithMp3HasUnknownSize)
{
	lang::Ptr<AudioClip> mp3 = new AudioClip(nullptr, lang::String(s_mp3.c_str()));
	const Bytes pcm = ramp(400);
	// This part has a known size of 400 bytes, so the -1 must come from the MP3 part.
	lang::Ptr<AudioClip> raw = new AudioClip(nullptr, pcm.data(), 400, audio::AudioConfiguration(2, 16, 44100));
	lang::Array<lang::Ptr<AudioClip> > parts;
	parts.add(raw);
	parts.add(mp3);
	lang::Ptr<AudioClip> c = new audio::CompositeAudioClip(nullptr, parts);
	EXPECT_EQ(-1, c->dataSize());
}

TEST(Mp3Reader, NoHeaderFails)
{
	TempDir dir;
	// An MP3 frame header begins with set bits, so zeros alone hold none.
	const std::string path = dir.write("zeros.mp3", Bytes(5000, 0));
	// Compared with the count afterwards rather than with 0, so readers alive elsewhere do not
	// matter.
	const int before = audio::AudioReader::sm_refCount;
	try
	{
		lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(path.c_str()));
		ADD_FAILURE() << "no exception";
	}
	catch (const io::IOException& e)
	{
		EXPECT_EQ("Failed to read MP3 header while reading " + path, text(e));
	}
	// The failed reader gave back its share of the library.
	EXPECT_EQ(before, audio::AudioReader::sm_refCount);
}

// Two voices on one variable-bit-rate MPEG-2 clip: its small frames take
// their data from many frames before them (the bit reservoir), so the shared
// decoder, sought on every read, must decode enough frames ahead of each
// position. Each voice hears what one sequential decode gives (within 1 LSB).
TEST(Mp3Reader, TwoVoicesOnOneVbrMpeg2Clip)
{
	TempDir dir;
	// At 22050 Hz, 3 s of 16-bit stereo decode to about 264600 bytes, enough for the furthest read
	// below, which ends at 250000 + 2048 + 2048 = 254096.
	const std::string wav = dir.write("tone.wav", wav16(sine16(440, 3.0, 44100, 2), 2, 44100));
	const std::string mp3 = dir.path("tone.mp3");
	if (!encodeMp3Vbr(wav, mp3, 9, 22050))
		GTEST_SKIP() << "lame is not available";

	Bytes all;
	{
		// The reference comes from a clip of its own, released with this block, so the clip under
		// test starts with none of its decoding state.
		lang::Ptr<AudioClip> sequential = new AudioClip(nullptr, lang::String(mp3.c_str()));
		ASSERT_EQ(22050, sequential->sampleRate());
		lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
		std::vector<unsigned char> buf(4096);
		for (int n; (n = sequential->getData(buf.data(), 4096, cur)) > 0;)
			all.insert(all.end(), buf.begin(), buf.begin() + n);
	}
	ASSERT_GT(all.size(), size_t(250000));

	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(mp3.c_str()));
	audio::AudioClipInstance voices[2];
	// Both starts are multiples of 4, a whole stereo sample.
	const int starts[2] = {6000, 131072 + 4};
	for (int v = 0; v < 2; ++v)
	{
		voices[v].m_clip = clip;
		voices[v].m_cursor = new AudioClipCursor;
		voices[v].m_cursor->set(starts[v], 0);
	}
	const int piece = 2048;
	int maxDiff[2] = {0, 0};
	std::vector<unsigned char> buf(piece);
	for (int i = 0; i < 50; ++i)
	{
		for (int v = 0; v < 2; ++v)
		{
			// The cursor moves on by one piece per fetch, so after i rounds the voice stands here
			// in the reference.
			const int at = starts[v] + piece * i;
			ASSERT_EQ(piece, voices[v].fetchData(buf.data(), piece));
			const std::vector<int16_t> got = toSamples16(buf.data(), piece);
			const std::vector<int16_t> want = toSamples16(all.data() + at, piece);
			for (size_t k = 0; k < got.size(); ++k)
				maxDiff[v] = std::max(maxDiff[v], std::abs(got[k] - want[k]));
		}
	}
	// Checked once after the loop, on the worst difference of each voice, instead of for each
	// sample.
	EXPECT_LE(maxDiff[0], 1);
	EXPECT_LE(maxDiff[1], 1);

	// More positions than the reader keeps decoders for: every read seeks.
	audio::AudioReader* reader = clip->reader();
	const int offsets[] = {200000, 30004, 90000, 250000, 1000, 170000, 60000, 120000, 220000, 4};
	for (int round = 0; round < 2; ++round)
	{
		for (int offset : offsets)
		{
			SCOPED_TRACE(offset);
			// The second round asks for the bytes right after those of the first: 200000, then
			// 202048.
			const int at = offset + round * piece;
			ASSERT_EQ(piece, reader->readData(buf.data(), at, piece));
			const std::vector<int16_t> got = toSamples16(buf.data(), piece);
			const std::vector<int16_t> want = toSamples16(all.data() + at, piece);
			int diff = 0;
			for (size_t k = 0; k < got.size(); ++k)
				diff = std::max(diff, std::abs(got[k] - want[k]));
			EXPECT_LE(diff, 1);
		}
	}
}

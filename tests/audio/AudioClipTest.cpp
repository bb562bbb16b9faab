/*
 * Checks how bytes come out of clips. A voice (AudioClipInstance) reads its clip at its cursor,
 * starts again at the end when it loops, and marks itself stopped when a read gives nothing. A
 * composite clip plays its parts one after the other, with the current part kept in the cursor.
 * The place is kept between reads, so the steps of a test depend on their order. The clips hold
 * ramps of rising values, which tell the clip and offset a byte came from.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioBuffer.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioClipInstance.h>
#include <audio/CompositeAudioClip.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

using namespace audiotest;
using audio::AudioClip;
using audio::AudioClipCursor;
using audio::AudioClipInstance;
using audio::CompositeAudioClip;

namespace
{

const audio::AudioConfiguration MONO8(1, 8, 8000);

// start is the value of the first byte. For an empty clip the ramp still gets one byte, so that
// there is data to point at, while the clip is told a size of 0.
lang::Ptr<AudioClip> rawClip(int bytes, int start = 0)
{
	const Bytes b = ramp(size_t(bytes > 0 ? bytes : 1), start);
	return new AudioClip(nullptr, b.data(), bytes, MONO8);
}

// A voice as the tests need it, without a mixer. Its m_buffer is left alone, so a test that wants
// a ring sets one on the same cursor.
AudioClipInstance voice(AudioClip* clip, bool loop)
{
	AudioClipInstance v;
	v.m_clip = clip;
	v.m_cursor = new AudioClipCursor;
	v.m_loop = loop;
	return v;
}

// One read of a voice: the bytes asked for, the bytes it must give, and whether the voice must be
// stopped afterwards.
struct FetchStep
{
	int ask;
	int delivered;
	bool stoppedAfter;
};

struct FetchCase
{
	const char* name;
	int clipBytes;
	bool loop;
	std::vector<FetchStep> steps;
};

} // namespace

TEST(AudioClipInstance, FetchTable)
{
	// A short read does not stop a voice, only one that gives 0 bytes: 16 asked of 10 gives 10 and
	// goes on, and the next gives 0 and stops. A looping voice fills the whole request, 25 bytes
	// from a clip of 10, but must stop on an empty clip, where starting again would never give a
	// byte.
	const FetchCase cases[] = {
		{"plain to the end", 10, false, {{16, 10, false}, {16, 0, true}}},
		{"plain in pieces", 10, false, {{4, 4, false}, {4, 4, false}, {4, 2, false}, {4, 0, true}}},
		{"looping", 10, true, {{25, 25, false}, {25, 25, false}}},
		{"looping exact", 10, true, {{10, 10, false}, {10, 10, false}}},
		{"empty plain", 0, false, {{16, 0, true}}},
		{"empty looping stops", 0, true, {{16, 0, true}}},
	};
	for (const FetchCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		lang::Ptr<AudioClip> clip = rawClip(c.clipBytes);
		AudioClipInstance v = voice(clip, c.loop);
		for (const FetchStep& s : c.steps)
		{
			std::vector<unsigned char> buf(size_t(s.ask));
			EXPECT_EQ(s.delivered, v.fetchData(buf.data(), s.ask));
			EXPECT_EQ(s.stoppedAfter, bool(v.m_stopped));
		}
	}
}

TEST(AudioClipInstance, LoopingDeliversThreePasses)
{
	lang::Ptr<AudioClip> clip = rawClip(10, 100);
	AudioClipInstance v = voice(clip, true);
	unsigned char buf[25];
	ASSERT_EQ(25, v.fetchData(buf, 25));
	for (int i = 0; i < 25; ++i)
		EXPECT_EQ(100 + i % 10, buf[i]) << i;
	// 25 bytes are two passes of 10 and 5 bytes of the third, where the cursor is left.
	EXPECT_EQ(5, v.m_cursor->position());
}

TEST(AudioClipInstance, NullClipStops)
{
	AudioClipInstance v;
	unsigned char buf[4];
	EXPECT_EQ(0, v.fetchData(buf, 4));
	EXPECT_TRUE(v.m_stopped);
	AudioClipInstance loop;
	// Looping must not make a difference here: without a clip there is nothing to start again.
	loop.m_loop = true;
	EXPECT_EQ(0, loop.fetchData(buf, 4));
	EXPECT_TRUE(loop.m_stopped);
}

TEST(AudioClipInstance, ReadsThroughARingBuffer)
{
	lang::Ptr<AudioClip> clip = rawClip(30);
	AudioClipInstance v = voice(clip, true);
	// The ring shares the voice's cursor, so the voice's restart reaches the ring too. Reading 50
	// bytes crosses both the 16-byte ring's end and the 30-byte clip's end.
	v.m_buffer = new audio::AudioBuffer(nullptr, clip, 16, v.m_cursor);
	unsigned char buf[50];
	ASSERT_EQ(50, v.fetchData(buf, 50));
	for (int i = 0; i < 50; ++i)
		EXPECT_EQ(i % 30, buf[i]) << i;
}

namespace
{

struct CompositeStep
{
	int ask;
	std::vector<int> bytes; // expected bytes (values of the ramps)
	// The part that the cursor must be in after the read.
	int part;
};

} // namespace

TEST(CompositeAudioClip, FetchTable)
{
	// Part 0: 8 bytes 0..7; part 1: 6 bytes 100..105; part 2: 4 bytes 200..203.
	lang::Array<lang::Ptr<AudioClip> > parts;
	parts.add(rawClip(8, 0));
	parts.add(rawClip(6, 100));
	parts.add(rawClip(4, 200));
	lang::Ptr<AudioClip> comp = new CompositeAudioClip(nullptr, parts);
	// The size is the sum of the parts, 8 + 6 + 4; the format is the one the parts share.
	EXPECT_EQ(18, comp->dataSize());
	EXPECT_EQ(1, comp->channels());
	EXPECT_EQ(8, comp->bitsPerSample());
	EXPECT_EQ(8000, comp->sampleRate());
	EXPECT_EQ(8000, comp->byteRate());
	EXPECT_EQ(1, comp->blockAlign());
	EXPECT_EQ(1, comp->audioFormat());

	// A read never joins two parts. The cursor moves to the next part when a read finds the end of
	// the current one: the first read takes exactly 8 bytes and stays in part 0, while the third
	// asks for 10, gets 2 and leaves the cursor in part 2. At the last part it stays.
	const CompositeStep steps[] = {
		{8, {0, 1, 2, 3, 4, 5, 6, 7}, 0},       // first part ends exactly at the end of the read
		{4, {100, 101, 102, 103}, 1},           // ...and the next read goes on with the second
		{10, {104, 105}, 2},                    // a part's end cuts the read short
		{10, {200, 201, 202, 203}, 2},
		{10, {}, 2},                            // the last part's end
	};
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	for (const CompositeStep& s : steps)
	{
		std::vector<unsigned char> buf(size_t(s.ask));
		const int n = comp->getData(buf.data(), s.ask, cur);
		ASSERT_EQ(int(s.bytes.size()), n);
		for (int i = 0; i < n; ++i)
			EXPECT_EQ(s.bytes[size_t(i)], buf[size_t(i)]);
		EXPECT_EQ(s.part, cur->part());
	}
}

TEST(CompositeAudioClip, LoopingVoiceRestartsAtTheFirstPart)
{
	lang::Array<lang::Ptr<AudioClip> > parts;
	parts.add(rawClip(3, 0));
	parts.add(rawClip(2, 50));
	lang::Ptr<AudioClip> comp = new CompositeAudioClip(nullptr, parts);
	AudioClipInstance v = voice(comp, true);
	unsigned char buf[12];
	// The looping voice keeps reading until the request is full, across parts and restarts: 5 + 5
	// + 2 bytes.
	ASSERT_EQ(12, v.fetchData(buf, 12));
	const int want[] = {0, 1, 2, 50, 51, 0, 1, 2, 50, 51, 0, 1};
	for (int i = 0; i < 12; ++i)
		EXPECT_EQ(want[i], buf[i]) << i;

	AudioClipInstance once = voice(comp, false);
	unsigned char b2[12];
	// Without looping each call gives at most one part, so fewer bytes than asked for do not mean
	// the end; only the 0 after the last part does.
	EXPECT_EQ(3, once.fetchData(b2, 12));
	EXPECT_EQ(2, once.fetchData(b2, 12));
	EXPECT_FALSE(once.m_stopped);
	EXPECT_EQ(0, once.fetchData(b2, 12));
	EXPECT_TRUE(once.m_stopped);
}

TEST(CompositeAudioClip, EmptyPartsAreSkipped)
{
	lang::Array<lang::Ptr<AudioClip> > parts;
	parts.add(rawClip(0));
	parts.add(rawClip(0));
	parts.add(rawClip(3, 7));
	lang::Ptr<AudioClip> comp = new CompositeAudioClip(nullptr, parts);
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	unsigned char buf[8];
	// The empty parts have to be passed over within one call: a result of 0 would tell the caller
	// that the clip has ended.
	EXPECT_EQ(3, comp->getData(buf, 8, cur));
	EXPECT_EQ(7, buf[0]);
}

TEST(CompositeAudioClip, RefusesNoParts)
{
	lang::Array<lang::Ptr<AudioClip> > none;
	try
	{
		CompositeAudioClip c(nullptr, none);
		ADD_FAILURE() << "no exception";
	}
	catch (const lang::Exception& e)
	{
		EXPECT_EQ("CompositeAudioClip needs at least one part", text(e));
	}
	lang::Array<lang::Ptr<AudioClip> > withNull;
	// One null part is enough for a refusal, even beside a valid one.
	withNull.add(rawClip(4));
	withNull.add(lang::Ptr<AudioClip>());
	EXPECT_THROW(CompositeAudioClip(nullptr, withNull), lang::Exception);
}

TEST(AudioClip, EmptyClipAnswersZero)
{
	// A clip made without data or format has to answer reads and questions with 0.
	lang::Ptr<AudioClip> c = new AudioClip;
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	unsigned char buf[4];
	EXPECT_EQ(0, c->getData(buf, 4, cur));
	EXPECT_EQ(0, c->channels());
	EXPECT_EQ(0, c->dataSize());
}

/*
 * Checks the ring that sits between a clip and its reader, and the pump whose thread fills such
 * rings ahead of the reads. The clip's bytes count up from 0, so a byte's value tells its place in
 * the clip, and a lost, repeated or misplaced byte shows at once. Without a pump (nullptr) the
 * ring has to fetch from the clip during the reads themselves; the cursor given to it holds the
 * place in the clip.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioBuffer.h>
#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

using namespace audiotest;
using audio::AudioBuffer;
using audio::AudioBufferPump;
using audio::AudioClip;
using audio::AudioClipCursor;

namespace
{

// One channel of 8 bits makes a sample one byte, so byte counts need no rounding to whole samples.
lang::Ptr<AudioClip> rawClip(int bytes)
{
	const Bytes b = ramp(size_t(bytes));
	return new AudioClip(nullptr, b.data(), bytes, audio::AudioConfiguration(1, 8, 8000));
}

} // namespace

TEST(AudioBuffer, RingOverAClip)
{
	lang::Ptr<AudioClip> clip = rawClip(250);
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	lang::Ptr<AudioBuffer> ring = new AudioBuffer(nullptr, clip, 100, cur);
	unsigned char buf[100];
	// 250 bytes in reads of 100: two full ones, the remaining 50, then 0 for the end.
	const int want[] = {100, 100, 50, 0};
	int pos = 0;
	for (int n : want)
	{
		ASSERT_EQ(n, ring->getData(buf, 100));
		for (int i = 0; i < n; ++i)
			ASSERT_EQ((unsigned char)(pos + i), buf[i]);
		pos += n;
	}
}

TEST(AudioBuffer, WrapsAroundTheStorage)
{
	lang::Ptr<AudioClip> clip = rawClip(250);
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	lang::Ptr<AudioBuffer> ring = new AudioBuffer(nullptr, clip, 64, cur);
	unsigned char buf[250];
	int pos = 0;
	// The pieces add up to 250. The second covers bytes 30 to 79 and so crosses the end of the
	// 64-byte storage; the fourth asks for a whole ring from a start in its middle.
	const int pieces[] = {30, 50, 7, 64, 20, 60, 19};
	for (int n : pieces)
	{
		ASSERT_EQ(n, ring->get(buf, n));
		for (int i = 0; i < n; ++i)
			ASSERT_EQ((unsigned char)(pos + i), buf[i]) << pos;
		pos += n;
	}
	EXPECT_EQ(250, pos);
	EXPECT_EQ(0, ring->get(buf, 10));
	EXPECT_TRUE(ring->ended());
}

TEST(AudioBuffer, ReadLargerThanCapacityReturns)
{
	lang::Ptr<AudioClip> clip = rawClip(250);
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	lang::Ptr<AudioBuffer> ring = new AudioBuffer(nullptr, clip, 16, cur);
	unsigned char buf[250];
	EXPECT_EQ(16, ring->get(buf, 200)); // a full ring, no more
	// Goes on after the 16 bytes read above: bytes 16 to 215, which leaves 250 - 216 = 34 for the
	// last read.
	EXPECT_EQ(200, ring->getData(buf, 200)); // in pieces of the capacity
	EXPECT_EQ((unsigned char)16, buf[0]);
	EXPECT_EQ((unsigned char)215, buf[199]);
	EXPECT_EQ(34, ring->getData(buf, 200));
}

TEST(AudioBuffer, LoopingCursorIsReadAgain)
{
	lang::Ptr<AudioClip> clip = rawClip(10);
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	lang::Ptr<AudioBuffer> ring = new AudioBuffer(nullptr, clip, 8, cur);
	unsigned char buf[16];
	EXPECT_EQ(10, ring->getData(buf, 16));
	EXPECT_EQ(0, ring->getData(buf, 16));
	// Setting the shared cursor back is all that a restart takes: the ring, which had reached the
	// end, has to look at the cursor again.
	cur->set(0, 0);
	EXPECT_EQ(10, ring->getData(buf, 16));
	EXPECT_EQ(0, buf[0]);
}

TEST(AudioBufferPump, FillsRegisteredBuffers)
{
	lang::Ptr<AudioClip> clip = rawClip(200);
	lang::Ptr<AudioClipCursor> cur = new AudioClipCursor;
	lang::Ptr<AudioBufferPump> pump = new AudioBufferPump;
	{
		// The inner scope ends the ring's life before the pump's, so that the count after it shows
		// that the ring took itself off the pump's list.
		lang::Ptr<AudioBuffer> ring = new AudioBuffer(pump, clip, 64, cur);
		EXPECT_EQ(1, pump->buffers());
		pump->start();
		pump->start(); // one thread
		EXPECT_TRUE(pump->isRunning());
		// The pump's thread fills the ring in its own time: wait for at most 200 x 5 ms, one
		// second.
		for (int i = 0; i < 200 && ring->filled() < 64; ++i)
			lang::Thread::sleep(5);
		// The clip has 200 bytes, but filling stops at the capacity.
		EXPECT_EQ(64, ring->filled());
		unsigned char buf[64];
		EXPECT_EQ(64, ring->get(buf, 64));
		EXPECT_EQ(0, buf[0]);
		pump->stop();
		EXPECT_FALSE(pump->isRunning());
		pump->stop();
	}
	EXPECT_EQ(0, pump->buffers());
	// The pump is left started, so its release at the end of the test has to cope with that as
	// well.
	pump->start();
	pump->removeBuffer(nullptr);
}

/*
 * Checks which formats the playback output accepts, how large its buffers are, and how volume and
 * voices behave across start, stop and destruction. The tests hand clips to an AudioOutput and ask
 * it, or its implementation object, what became of them. Voices end on the refill thread, so the
 * tests that wait for this poll with a time limit, and they skip when no device opens. The last
 * test runs itself again in a child process to see the output without a device.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <limits>

// These tests run on OpenAL Soft's null backend (ALSOFT_DRIVERS=null, set by
// the test registration), which consumes buffers in real time without a
// sound card.

using namespace audiotest;
using audio::AudioClip;
using audio::AudioConfiguration;
using audio::AudioOutput;
using audio::AudioOutputImpl;

namespace
{

/** Waits up to the given time for a condition. */
template <class F> bool waitFor(F condition, int millis)
{
	// The time is counted in sleeps, not read from a clock, so the real wait can exceed millis.
	// With 3000 the condition is checked up to 600 times here and once more after the last sleep;
	// with 0 only that last check remains.
	for (int waited = 0; waited < millis; waited += 5)
	{
		if (condition())
			return true;
		lang::Thread::sleep(5);
	}
	return condition();
}

} // namespace

TEST(AudioOutput, FormatChecks)
{
	struct Case
	{
		AudioConfiguration format;
		const char* message;
	};
	// Rows with several bad values fix the order of the checks: 3 channels, 24 bits and 44000 must
	// report the channels, and 2 channels, 24 bits and 44000 the bits. The rate is reported only
	// when the other two pass.
	const Case cases[] = {
		{AudioConfiguration(3, 16, 22050), "Unsupported count of channels while creating AudioOutput"},
		{AudioConfiguration(3, 24, 44000), "Unsupported count of channels while creating AudioOutput"},
		{AudioConfiguration(1, 24, 22050), "Unsupported bits per sample while creating AudioOutput"},
		{AudioConfiguration(2, 24, 44000), "Unsupported bits per sample while creating AudioOutput"},
		{AudioConfiguration(1, 16, 44000), "Unsupported samples per second while creating AudioOutput"},
		{AudioConfiguration(1, 16, 0), "Unsupported samples per second while creating AudioOutput"},
	};
	for (const Case& c : cases)
	{
		try
		{
			AudioOutput out(c.format);
			ADD_FAILURE() << c.message;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(c.message, text(e));
		}
	}
}

TEST(AudioOutput, BufferSizes)
{
	struct Case
	{
		AudioConfiguration format;
		int bytes;
	};
	// Each size is a power of two lasting about 32 to 46 ms at the format's byte rate: 8192 bytes
	// at 2 * 2 * 44100 = 176400 bytes a second last 46.4 ms, and 256 bytes at 8000 a second last
	// 32 ms.
	const Case cases[] = {
		{AudioConfiguration(1, 16, 22050), 2048},
		{AudioConfiguration(1, 8, 8000), 256},
		{AudioConfiguration(2, 16, 44100), 8192},
		{AudioConfiguration(2, 16, 96000), 16384},
		{AudioConfiguration(1, 8, 11025), 512},
		{AudioConfiguration(2, 8, 48000), 4096},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.bytes, AudioOutputImpl::bufferBytesFor(c.format));
	AudioOutput out(AudioConfiguration(1, 16, 22050));
	EXPECT_EQ(2048, out.impl()->bufferBytes());
}

TEST(AudioOutput, MasterVolume)
{
	{
		AudioOutput out(AudioConfiguration(2, 16, 44100));
		EXPECT_EQ(-1.f, out.getMasterVolume());
		EXPECT_FALSE(out.isStarted());
		EXPECT_TRUE(out.startOutput());
		EXPECT_TRUE(out.isStarted());
		EXPECT_EQ(1.f, out.getMasterVolume()); // the source's maximum gain
		out.setMasterVolume(0.25f);
		EXPECT_EQ(0.25f, out.getMasterVolume());
		if (out.impl()->hasDevice())
		{
			ALfloat gain = 0;
			ALint sources = 0;
			(void)sources;
			// The one source of the output carries the gain at once.
			ALuint source = 0;
			// Probes the ids 1 to 63 and stops at the first source; 0 means none was found, which
			// the assertion below turns into a failure.
			for (ALuint id = 1; id < 64 && !source; ++id)
				if (alIsSource(id))
					source = id;
			ASSERT_NE(0u, source);
			alGetSourcef(source, AL_GAIN, &gain);
			EXPECT_EQ(0.25f, gain);
		}
		// NaN compares false with every number, so a clamp made of plain comparisons can let it
		// through; it must end as 0, like a negative volume.
		out.setMasterVolume(std::numeric_limits<float>::quiet_NaN());
		EXPECT_EQ(0.f, out.getMasterVolume());
		out.setMasterVolume(-3.f);
		EXPECT_EQ(0.f, out.getMasterVolume());
	}
	AudioOutput out(AudioConfiguration(1, 8, 8000));
	// A volume set before the start must survive it; the jump to 1 above happens only when none
	// was set.
	out.setMasterVolume(0.5f);
	EXPECT_EQ(0.5f, out.getMasterVolume());
	out.startOutput();
	EXPECT_EQ(0.5f, out.getMasterVolume());
}

TEST(AudioOutput, PlaysVoicesOnTheRefillThread)
{
	AudioOutput out(AudioConfiguration(2, 16, 44100));
	if (!out.impl()->hasDevice())
		GTEST_SKIP() << "no OpenAL device";
	const Bytes pcm = sine16(440, 0.05, 44100, 2);
	lang::Ptr<AudioClip> shortClip = new AudioClip(nullptr, pcm.data(), int(pcm.size()), AudioConfiguration(2, 16, 44100));
	lang::Ptr<AudioClip> loop = new AudioClip(nullptr, pcm.data(), int(pcm.size()), AudioConfiguration(2, 16, 44100));

	EXPECT_EQ(-1, out.playClip(shortClip, 1.f, false, 0)); // not started
	EXPECT_TRUE(out.startOutput());
	lang::Thread* thread = out.impl()->thread();
	ASSERT_NE(nullptr, thread);
	EXPECT_TRUE(out.startOutput());
	EXPECT_EQ(thread, out.impl()->thread()); // one refill thread

	const int h = out.playClip(shortClip, 1.f, false, 0);
	// The voices use different tracks, 0 and 5, so track 5 counts one clip even while both play.
	const int l = out.playClip(loop, 0.5f, true, 5);
	EXPECT_EQ(0, h);
	EXPECT_EQ(1, l);
	EXPECT_EQ(1, out.getPlayingClipCount(5));
	EXPECT_TRUE(waitFor([&] {return !out.isClipPlaying(h);}, 3000)); // played to its end
	EXPECT_TRUE(out.isClipPlaying(l));
	EXPECT_GT(out.impl()->refills(), 0);

	out.stopOutput();
	EXPECT_FALSE(out.isStarted());
	EXPECT_EQ(nullptr, out.impl()->thread());
	out.stopOutput();
	EXPECT_TRUE(out.isClipPlaying(l)); // voices stay
	EXPECT_EQ(-1, out.playClip(shortClip, 1.f, false, 0));

	// Read while no refill thread runs, so a count above it can only come from the restarted
	// thread.
	const int before = out.impl()->refills();
	EXPECT_TRUE(out.startOutput());
	EXPECT_TRUE(waitFor([&] {return out.impl()->refills() > before;}, 3000));
	EXPECT_TRUE(out.isClipPlaying(l));
	out.pauseClips();
	out.resumeClips();
	out.setTrackVolume(0.5f, 5);
	EXPECT_EQ(0.5f, out.getTrackVolume(5));
	out.setClipVolume(l, 0.2f);
	out.setClipVolume(loop, 0.3f);
	out.pauseClip(loop);
	out.pauseClip(l);
	out.resumeClip(l);
	// The looping voice l already fills track 5, so a limit of 1 turns the next clip away with -1
	// until l is stopped.
	out.setClipCountLimit(5, 1);
	EXPECT_EQ(-1, out.playClip(loop, 1.f, true, 5));
	out.stopClip(l);
	EXPECT_FALSE(out.isClipPlaying(loop));
	const int h2 = out.playClip(loop, 1.f, true, 5);
	EXPECT_GE(h2, 0);
	out.stopClip(loop);
	out.stopClips();
	EXPECT_FALSE(out.isClipPlaying(h2));
}

TEST(AudioOutput, EightBitOutput)
{
	AudioOutput out(AudioConfiguration(1, 8, 22050));
	if (!out.impl()->hasDevice())
		GTEST_SKIP() << "no OpenAL device";
	Bytes pcm(2205, 200);
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, pcm.data(), int(pcm.size()), AudioConfiguration(1, 8, 22050));
	out.startOutput();
	const int h = out.playClip(clip, 1.f, false, 0);
	EXPECT_TRUE(waitFor([&] {return !out.isClipPlaying(h);}, 3000));
}

TEST(AudioOutput, DestroyedWhileStarted)
{
	lang::Ptr<AudioOutput> out = new AudioOutput(AudioConfiguration(2, 16, 48000));
	out->startOutput();
	const Bytes pcm = sine16(300, 0.02, 48000, 2);
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, pcm.data(), int(pcm.size()), AudioConfiguration(2, 16, 48000));
	// A looping voice does not end by itself, so its reference to the clip can go only with the
	// output; the single reference left at the end is the test's own pointer.
	out->playClip(clip, 1.f, true, 0);
	lang::Thread::sleep(20);
	out = nullptr; // stops, joins the refill thread, closes the device
	EXPECT_EQ(1, clip->references());
}

// Without a device (OpenAL Soft given a driver that does not exist) the output
// makes no OpenAL call, starts and stops like any other and stays silent.
// OpenAL Soft reads its settings once per process, so the checks run in a
// child process of this test program.
TEST(AudioOutput, WithoutDevice)
{
	// The variable tells the two roles apart: the child finds it set, runs the checks and returns
	// before it could start a child of its own.
	if (std::getenv("JU_AUDIO_TEST_NO_DEVICE"))
	{
		AudioOutput out(AudioConfiguration(2, 16, 44100));
		ASSERT_FALSE(out.impl()->hasDevice());
		EXPECT_EQ(8192, out.impl()->bufferBytes());
		EXPECT_EQ(-1.f, out.getMasterVolume());
		EXPECT_TRUE(out.startOutput());
		EXPECT_TRUE(out.isStarted());
		EXPECT_EQ(nullptr, out.impl()->thread());
		EXPECT_EQ(1.f, out.getMasterVolume());
		out.setMasterVolume(0.5f);
		EXPECT_EQ(0.5f, out.getMasterVolume());
		const Bytes pcm = ramp(64);
		lang::Ptr<AudioClip> clip = new AudioClip(nullptr, pcm.data(), 64, AudioConfiguration(2, 16, 44100));
		EXPECT_EQ(-1, out.playClip(clip, 1.f, true, 0));
		EXPECT_FALSE(out.isClipPlaying(clip));
		out.stopOutput();
		EXPECT_FALSE(out.isStarted());
		EXPECT_TRUE(out.startOutput());
		return;
	}
	const ChildEnd end = runTestInChild("AudioOutput.WithoutDevice",
		{"JU_AUDIO_TEST_NO_DEVICE=1", "ALSOFT_DRIVERS=no-such-driver"});
	// An exit code has a meaning only after a normal exit, so a child ended by a signal must fail
	// here, before the code is read.
	ASSERT_TRUE(WIFEXITED(end.status)) << end.errors;
	EXPECT_EQ(0, WEXITSTATUS(end.status)) << end.errors;
}

// The output's refill thread: it sleeps between its looks at the source, and
// a process that exits while the output plays closes the device in order.
// On OpenAL Soft's null backend (ALSOFT_DRIVERS=null).
#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <chrono>

using namespace audiotest;
using audio::AudioClip;
using audio::AudioConfiguration;
using audio::AudioOutput;
using audio::AudioOutputImpl;

namespace
{

const AudioConfiguration STEREO16(2, 16, 44100);

/** Starts out and plays eight looping voices on it; waits until the refill thread has refilled. */
lang::Ptr<AudioClip> playEightVoices(AudioOutput& out)
{
	const Bytes pcm = sine16(440, 0.1, 44100, 2);
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, pcm.data(), int(pcm.size()), STEREO16);
	out.startOutput();
	for (int i = 0; i < 8; ++i)
		out.playClip(clip, 0.1f, true, i);
	for (int waited = 0; waited < 5000 && out.impl()->refills() == 0; waited += 5)
		lang::Thread::sleep(5);
	return clip;
}

} // namespace

TEST(AudioOutput, PollPeriodIsAnEighthOfABuffer)
{
	struct Case
	{
		AudioConfiguration format;
		long long micros;
	};
	const Case cases[] = {
		{AudioConfiguration(2, 16, 44100), 5804}, // 8192 bytes, 46.4 ms
		{AudioConfiguration(1, 8, 8000), 4000}, // 256 bytes, 32 ms
		{AudioConfiguration(2, 16, 96000), 5333}, // 16384 bytes, 42.7 ms
		{AudioConfiguration(1, 16, 22050), 5804}, // 2048 bytes, 46.4 ms
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.micros, AudioOutputImpl::pollPeriodFor(c.format).count());
}

// The thread sleeps until a period before a refill is due, then until it is
// due, then a whole poll period at a time until it is done: about three
// looks a refill (two to four on the null device, which reports its play
// position in steps), and a few before the first. A thread that
// only yields polls hundreds of thousands of times a second; one that sleeps
// a fixed quarter buffer looks about eight times a refill.
TEST(AudioOutput, RefillThreadSleepsBetweenPolls)
{
	typedef std::chrono::steady_clock Clock;
	const Clock::time_point start = Clock::now();
	AudioOutput out(STEREO16);
	if (!out.impl()->hasDevice())
		GTEST_SKIP() << "no OpenAL device";
	lang::Ptr<AudioClip> clip = playEightVoices(out);
	while (out.impl()->refills() < 6 && Clock::now() - start < std::chrono::seconds(10))
		lang::Thread::sleep(10);
	out.stopOutput();
	const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

	const int refills = out.impl()->refills();
	EXPECT_GE(refills, 6);
	EXPECT_LE(out.impl()->polls(), 4 * refills + 4) << "in " << seconds << " s";
	EXPECT_GE(out.impl()->polls(), refills);
}

// A library may end the process from any thread while the output plays (the
// X library does when the display goes away): the refill thread must not
// call OpenAL after OpenAL has cleaned up, and the device is closed first,
// so the process ends as it asked, with nothing printed.
TEST(AudioOutput, ProcessExitsWhileOutputPlays)
{
	if (std::getenv("JU_AUDIO_TEST_EXIT_WHILE_PLAYING"))
	{
		lang::Ptr<AudioOutput> out = new AudioOutput(STEREO16);
		lang::Ptr<AudioClip> clip = playEightVoices(*out);
		if (out->impl()->refills() == 0)
			std::_Exit(3);
		std::exit(0); // out stays: exit does not unwind
	}
	{
		AudioOutput probe(STEREO16);
		if (!probe.impl()->hasDevice())
			GTEST_SKIP() << "no OpenAL device";
	}
	for (int run = 0; run < 3; ++run)
	{
		const ChildEnd end = runTestInChild("AudioOutput.ProcessExitsWhileOutputPlays",
			{"JU_AUDIO_TEST_EXIT_WHILE_PLAYING=1"});
		ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status << ": " << end.errors;
		EXPECT_EQ(0, WEXITSTATUS(end.status)) << end.errors;
		EXPECT_EQ("", end.errors);
	}
}

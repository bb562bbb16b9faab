// The audio output on a machine without a sound device: OpenAL Soft's ALSA
// backend over an ALSA configuration whose default card does not exist, as
// on a machine without a card. OpenAL Soft and ALSA read their configuration
// once per process, so this test lives in a program of its own.

#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace audiotest;

TEST(NoSoundDevice, OneLineSaysSoAndTheOutputPlaysOnInSilence)
{
	TempDir dir;
	const std::string conf = dir.path("asound.conf");
	{
		// The system's configuration with card 31 (there is none) as the default.
		std::ofstream c(conf.c_str());
		c << "</usr/share/alsa/alsa.conf>\ndefaults.pcm.card 31\ndefaults.ctl.card 31\n";
	}
	setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
	setenv("ALSOFT_DRIVERS", "alsa", 1);
	// OpenAL Soft's own lines are kept back by a log level set before the
	// program's first thread, not when the first device opens, when other
	// threads may be reading the environment (ctest starts this program
	// without a level of its own).
	const char* level = getenv("ALSOFT_LOGLEVEL");
	ASSERT_NE(level, nullptr);
	EXPECT_STREQ(level, "0");

	testing::internal::CaptureStderr();
	{
		// Two outputs, as when the scripts replace theirs: one line for the process.
		for (int i = 0; i < 2; ++i)
		{
			audio::AudioOutput out(audio::AudioConfiguration(2, 16, 44100));
			EXPECT_FALSE(out.impl()->hasDevice());
			EXPECT_TRUE(out.startOutput());
			EXPECT_TRUE(out.isStarted());
			const Bytes pcm = sine16(440, 0.1, 44100, 2, 16000);
			lang::Ptr<audio::AudioClip> clip =
				new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), audio::AudioConfiguration(2, 16, 44100));
			EXPECT_EQ(-1, out.playClip(clip, 1.f, false, 0));
			out.stopOutput();
		}
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		"no sound device, playing without sound: cannot find card '31'\n");
}

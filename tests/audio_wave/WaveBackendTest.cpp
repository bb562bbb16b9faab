// Plays a 440 Hz clip through OpenAL Soft's wave-file backend and checks that
// the file it wrote holds the tone. OpenAL Soft reads its configuration once
// per process, so this test lives in a program of its own.

#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

using namespace audiotest;

namespace
{

/** The samples of a WAV file (16-bit or 32-bit float PCM, plain or extensible) as floats, all channels. */
bool readSamples(const Bytes& file, std::vector<float>& out, int& channels, int& rate)
{
	if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0)
		return false;
	size_t pos = 12;
	int format = 0, bits = 0;
	while (pos + 8 <= file.size())
	{
		const unsigned char* h = file.data() + pos;
		const uint32_t size = uint32_t(h[4]) | (uint32_t(h[5]) << 8) | (uint32_t(h[6]) << 16) | (uint32_t(h[7]) << 24);
		pos += 8;
		if (std::memcmp(h, "fmt ", 4) == 0 && pos + 16 <= file.size())
		{
			const unsigned char* f = file.data() + pos;
			format = f[0] | (f[1] << 8);
			channels = f[2] | (f[3] << 8);
			rate = int(f[4] | (f[5] << 8) | (f[6] << 16) | (uint32_t(f[7]) << 24));
			bits = f[14] | (f[15] << 8);
			if (format == 0xFFFE && size >= 40 && pos + 26 <= file.size())
				format = f[24] | (f[25] << 8);
		}
		else if (std::memcmp(h, "data", 4) == 0)
		{
			const size_t n = std::min<size_t>(size, file.size() - pos);
			const unsigned char* d = file.data() + pos;
			if (format == 1 && bits == 16)
			{
				for (size_t i = 0; i + 2 <= n; i += 2)
				{
					int16_t s;
					std::memcpy(&s, d + i, 2);
					out.push_back(s / 32768.f);
				}
				return true;
			}
			if (format == 3 && bits == 32)
			{
				for (size_t i = 0; i + 4 <= n; i += 4)
				{
					float s;
					std::memcpy(&s, d + i, 4);
					out.push_back(s);
				}
				return true;
			}
			return false;
		}
		pos += size + (size & 1);
	}
	return false;
}

} // namespace

TEST(WaveBackend, PlayedToneReachesTheFile)
{
	TempDir dir;
	const std::string wav = dir.path("played.wav");
	const std::string conf = dir.path("alsoft.conf");
	{
		std::ofstream c(conf.c_str());
		c << "[general]\ndrivers = wave\n\n[wave]\nfile = " << wav << "\n";
	}
	setenv("ALSOFT_CONF", conf.c_str(), 1);
	setenv("ALSOFT_DRIVERS", "wave", 1);

	{
		audio::AudioOutput out(audio::AudioConfiguration(2, 16, 44100));
		ASSERT_TRUE(out.impl()->hasDevice()) << "the wave backend did not open";
		const Bytes pcm = sine16(440, 0.3, 44100, 2, 16000);
		lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), audio::AudioConfiguration(2, 16, 44100));
		out.startOutput();
		const int h = out.playClip(clip, 1.f, false, 0);
		ASSERT_GE(h, 0);
		for (int i = 0; i < 300 && out.isClipPlaying(h); ++i)
			lang::Thread::sleep(5);
		lang::Thread::sleep(400); // let the queued buffers play out
		out.stopOutput();
	} // closing the device completes the file

	std::vector<float> s;
	int channels = 0, rate = 0;
	ASSERT_TRUE(readSamples(readFile(wav), s, channels, rate));
	ASSERT_GT(channels, 0);
	ASSERT_GT(rate, 0);
	ASSERT_GT(s.size(), size_t(channels) * size_t(rate) / 10);

	// Loudness and pitch of the first channel over its loudest part.
	double peak = 0;
	for (float v : s)
		peak = std::max(peak, double(std::fabs(v)));
	EXPECT_GT(peak, 0.2);
	size_t first = 0;
	while (first < s.size() && std::fabs(s[first]) < 0.05f)
		++first;
	first -= first % size_t(channels);
	const size_t frames = std::min((s.size() - first) / size_t(channels), size_t(rate / 5));
	int crossings = 0;
	double sum = 0;
	for (size_t i = 1; i < frames; ++i)
	{
		const float a = s[first + (i - 1) * size_t(channels)];
		const float b = s[first + i * size_t(channels)];
		sum += double(b) * b;
		if ((a < 0) != (b < 0))
			++crossings;
	}
	const double rms = std::sqrt(sum / double(frames));
	EXPECT_GT(rms, 0.15);
	const double hz = crossings / 2.0 / (double(frames) / rate);
	EXPECT_NEAR(440.0, hz, 30.0);
}

// The built sounds leave headroom: the loudest moment the game can make of
// them stays below full scale in its mixer. At most, and at once: four knocks
// (the voice limit of their track) at the scripts' highest volume, 1; the
// rolling rumble at the highest volume the host gives it, 1 (one voice: the
// host plays each rolling sound once); the launch whoosh at 0.8 (one: the next
// bird flies only after the last one settled). Each voice is mixed alone
// through the mixer, on the game's output format, over its whole clip; the
// sum of their peaks bounds every overlap, however the voices line up.
#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const std::string AUDIO = std::string(JU_GAME_DATA) + "/audio/";
// The format the scripts create the audio output with.
const audio::AudioConfiguration OUTPUT(2, 16, 22050);
const int FULL_SCALE = 32767;

/** The largest sample of one voice of the file at volume on track, mixed alone over the whole clip. */
int peakOf( const char* file, float volume, int track )
{
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, (AUDIO + file).c_str());
	EXPECT_EQ(clip->channels(), 1) << file;
	EXPECT_EQ(clip->sampleRate(), OUTPUT.samplesPerSecond) << file;
	lang::Ptr<audio::AudioMixer> mixer = new audio::AudioMixer;
	mixer->start();
	EXPECT_GE(mixer->playClip(clip, volume, false, track), 0) << file;
	// A mono clip fills both channels of the output: twice its bytes.
	std::vector<int16_t> out(static_cast<size_t>(clip->dataSize()));
	mixer->mixUnlimited16(OUTPUT, out.data(), static_cast<int>(out.size() * sizeof(int16_t)));
	int peak = 0;
	for (int16_t s : out)
		peak = std::max(peak, std::abs(static_cast<int>(s)));
	return peak;
}

TEST(SoundHeadroom, TheLoudestOverlapStaysBelowFullScale)
{
	const int hit = peakOf("hit.wav", 1.f, 1);
	const int roll = peakOf("roll.wav", 1.f, 2);
	const int launch = peakOf("launch.wav", 0.8f, 3);
	EXPECT_LT(4 * hit + roll + launch, FULL_SCALE) << "hit " << hit << ", roll " << roll << ", launch " << launch;
	// Headroom is not bought with silence: each sound still peaks above -24 dB.
	for (int peak : {hit, roll, launch})
		EXPECT_GT(peak, FULL_SCALE / 16);
}

} // namespace

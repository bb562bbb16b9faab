/*
 * Checks AudioMixer's arithmetic, its limits and its handling of voices. playClip queues a voice
 * on one of 8 tracks and returns its handle, or -1 when refused; a mix call takes queued voices
 * into the playing list, adds up their samples and drops voices that were stopped or had ended
 * before. Control calls and mixing may come from two threads, so clip references are given back
 * only by the control side. Expected sums are small enough to work out by hand.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace audiotest;
using audio::AudioClip;
using audio::AudioConfiguration;
using audio::AudioMixer;

namespace
{

const AudioConfiguration MONO16(1, 16, 22050);
const AudioConfiguration STEREO16(2, 16, 44100);
const AudioConfiguration MONO8(1, 8, 8000);
const AudioConfiguration STEREO8(2, 8, 8000);

// With 2 channels the samples are taken as left and right in turn.
lang::Ptr<AudioClip> clip16(const std::vector<int16_t>& samples, int channels = 1)
{
	const Bytes b = samples16(samples);
	return new AudioClip(nullptr, b.data(), int(b.size()), AudioConfiguration(channels, 16, 22050));
}

lang::Ptr<AudioClip> clip8(const Bytes& b, int channels = 1)
{
	return new AudioClip(nullptr, b.data(), int(b.size()), AudioConfiguration(channels, 8, 8000));
}

// samples counts the samples of all channels together, at 2 bytes each. The buffer starts with a
// pattern that is not silence, so a sample that the mixer fails to write shows up.
std::vector<int16_t> mix16(AudioMixer& m, const AudioConfiguration& f, int samples)
{
	std::vector<int16_t> out(size_t(samples), 0x5555);
	m.mixUnlimited16(f, out.data(), samples * 2);
	return out;
}

} // namespace

TEST(AudioMixer, GainTable)
{
	struct GainCase
	{
		float voice;
		float track;
		int16_t in;
		int16_t out;
	};
	// The gain is the voice's volume times the track's, each clamped to 0 to 1 first: 0.5 x 0.5 x
	// 1000 = 250. Results are rounded down, towards minus infinity, with a gain that is held
	// slightly below 0.3: 1000 gives 299 and -1000 gives -300.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const GainCase cases[] = {
		{1.f, 1.f, 1000, 1000},
		{1.f, 1.f, -32768, -32768},
		{0.5f, 0.5f, 1000, 250},
		{0.5f, 1.f, -1000, -500},
		{0.3f, 1.f, 1000, 299},
		{0.3f, 1.f, -1000, -300},
		{0.f, 1.f, 1000, 0},
		{1.f, 0.f, 1000, 0},
		{2.f, 1.f, 1000, 1000},       // voice volumes are clamped to 1
		{-1.f, 1.f, 1000, 0},         // ... and to 0
		{nan, 1.f, 1000, 0},          // NaN gives 0
		{1.f, nan, 1000, 0},
		{1e30f, 1e30f, 30000, 30000}, // no overflow of the gain
	};
	for (const GainCase& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.voice << " x " << c.track << " x " << c.in);
		// A new mixer for each case: its first handle is 0, and no voice of an earlier case adds
		// to the sum.
		AudioMixer m;
		m.start();
		m.setTrackVolume(c.track, 3);
		lang::Ptr<AudioClip> clip = clip16({c.in, c.in});
		ASSERT_EQ(0, m.playClip(clip, c.voice, false, 3));
		const std::vector<int16_t> out = mix16(m, MONO16, 4);
		EXPECT_EQ(c.out, out[0]);
		EXPECT_EQ(c.out, out[1]);
		EXPECT_EQ(0, out[2]); // the clip ended: the rest is silent
		EXPECT_EQ(0, out[3]);
	}
}

TEST(AudioMixer, Saturation16)
{
	AudioMixer m;
	m.start();
	// The sums 40000 and -40000 are held at the 16-bit limits instead of wrapping round; 15000
	// fits and is kept.
	lang::Ptr<AudioClip> a = clip16({30000, -30000, 20000});
	lang::Ptr<AudioClip> b = clip16({10000, -10000, -5000});
	m.playClip(a, 1.f, false, 0);
	m.playClip(b, 1.f, false, 1);
	const std::vector<int16_t> out = mix16(m, MONO16, 3);
	EXPECT_EQ(32767, out[0]);
	EXPECT_EQ(-32768, out[1]);
	EXPECT_EQ(15000, out[2]);
}

TEST(AudioMixer, MonoClipOnStereoOutput)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> mono = clip16({1, 2, 3, 4, 5, 6});
	lang::Ptr<AudioClip> stereo = clip16({10, 20, 30, 40, 50, 60}, 2);
	m.playClip(mono, 1.f, false, 0);
	m.playClip(stereo, 1.f, false, 0);
	// 4 stereo frames: the mono clip gives 4 samples (8 bytes), the stereo clip 8 samples.
	const std::vector<int16_t> out = mix16(m, STEREO16, 8);
	// A mono sample goes to both sides of a frame: 1 + 10 and 1 + 20, then 2 + 30 and 2 + 40. The
	// stereo clip ends after 3 frames, which leaves 4 and 4. The clips' rate of 22050 is not
	// converted to the output's 44100: one clip frame makes one output frame.
	const int16_t want[] = {11, 21, 32, 42, 53, 63, 4, 4};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(want[i], out[size_t(i)]) << i;
	// The mono voice goes on with its fifth sample, which shows that it used up 4 samples above
	// and not 8.
	const std::vector<int16_t> next = mix16(m, STEREO16, 8);
	const int16_t want2[] = {5, 5, 6, 6, 0, 0, 0, 0};
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(want2[i], next[size_t(i)]) << i;
}

TEST(AudioMixer, EightBitMix)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> a = clip8({0, 1, 128, 250, 255});
	m.playClip(a, 1.f, false, 0);
	unsigned char out[6];
	m.mixUnlimited8(MONO8, out, 6);
	// 8-bit samples are unsigned with silence at 128, so that is what follows the clip's 5
	// samples.
	const unsigned char want[] = {0, 1, 128, 250, 255, 128};
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(want[i], out[i]) << i;

	AudioMixer two;
	two.start();
	lang::Ptr<AudioClip> b = clip8({250, 10, 128});
	lang::Ptr<AudioClip> c = clip8({250, 10, 200});
	two.playClip(b, 1.f, false, 0);
	two.playClip(c, 0.5f, false, 0);
	two.mixUnlimited8(MONO8, out, 3);
	// Sums are made around 128: 122 + 61 is above the range and gives 255, -118 - 59 is below it
	// and gives 0, and 0 + 72 x 0.5 gives 36 above the middle.
	EXPECT_EQ(255, out[0]);
	EXPECT_EQ(0, out[1]);
	EXPECT_EQ(128 + 36, out[2]);

	// No spreading of mono clips in the 8-bit mix: samples go one to one.
	AudioMixer st;
	st.start();
	lang::Ptr<AudioClip> d = clip8({1, 2, 3, 4});
	st.playClip(d, 1.f, false, 0);
	st.mixUnlimited8(STEREO8, out, 4);
	EXPECT_EQ(1, out[0]);
	EXPECT_EQ(4, out[3]);
}

TEST(AudioMixer, EightBitClipsOnSixteenBitOutput)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> mono = clip8({200, 28});
	m.playClip(mono, 1.f, false, 0);
	std::vector<int16_t> out(4);
	m.mixUnlimited8to16(STEREO16, out.data(), 8);
	// (200 - 128) x 256 = 18432 and (28 - 128) x 256 = -25600. Here a mono sample does go to both
	// sides, unlike in the 8-bit mix.
	EXPECT_EQ(18432, out[0]);
	EXPECT_EQ(18432, out[1]);
	EXPECT_EQ(-25600, out[2]);
	EXPECT_EQ(-25600, out[3]);

	AudioMixer m2;
	m2.start();
	lang::Ptr<AudioClip> a = clip8({255, 0});
	lang::Ptr<AudioClip> b = clip8({255, 0});
	m2.playClip(a, 1.f, false, 0);
	m2.playClip(b, 1.f, false, 0);
	m2.mixUnlimited8to16(MONO16, out.data(), 4);
	// One voice alone gives 127 x 256 = 32512, so two go over the limit and are clamped.
	EXPECT_EQ(32767, out[0]);
	EXPECT_EQ(-32768, out[1]);
}

TEST(AudioMixer, VoiceLimits)
{
	AudioMixer m;
	lang::Ptr<AudioClip> clip = clip16(std::vector<int16_t>(100, 1));
	EXPECT_EQ(-1, m.playClip(clip, 1.f, false, 1)); // not started
	m.start();
	// The track comes first here, while setTrackVolume takes the volume first and the track
	// second.
	m.setClipCountLimit(1, 4);
	EXPECT_EQ(4, m.getClipCountLimit(1));
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(i, m.playClip(clip, 1.f, false, 1));
	EXPECT_EQ(4, m.getPlayingClipCount(1));
	EXPECT_EQ(-1, m.playClip(clip, 1.f, false, 1));
	EXPECT_EQ(4, m.playClip(clip, 1.f, false, 2)); // other tracks are free; refusals used no handle

	m.pauseClip(0);
	EXPECT_EQ(4, m.getPlayingClipCount(1)); // a paused voice counts
	EXPECT_EQ(-1, m.playClip(clip, 1.f, false, 1));
	m.stopClip(1);
	EXPECT_EQ(3, m.getPlayingClipCount(1)); // a stopped one does not
	// Handles are not used again: the voice takes the place of handle 1 but gets the next number.
	EXPECT_EQ(5, m.playClip(clip, 1.f, false, 1));
	EXPECT_EQ(-1, m.playClip(clip, 1.f, false, 1));

	// The limits also hold for voices already in the playing list.
	std::vector<int16_t> out(8);
	// The mix moves the queued voices to the playing list and drops the stopped one. Left are
	// handles 0, 2, 3 and 5 on track 1 and handle 4 on track 2; 8 samples of 100 end none of them.
	m.mixUnlimited16(MONO16, out.data(), 16);
	EXPECT_EQ(4, m.getPlayingClipCount(1));
	EXPECT_EQ(5, m.playingVoices());
	EXPECT_EQ(0, m.queuedVoices());

	m.setClipCountLimit(1, -7); // any negative limit means none
	EXPECT_EQ(6, m.playClip(clip, 1.f, false, 1));
	// A limit of 0 is not "none": it refuses every new voice on the track.
	m.setClipCountLimit(1, 0);
	EXPECT_EQ(-1, m.playClip(clip, 1.f, false, 1));

	m.stop();
	EXPECT_EQ(-1, m.playClip(clip, 1.f, false, 2));
}

TEST(AudioMixer, TrackBounds)
{
	AudioMixer m;
	m.start();
	m.setTrackVolume(1.5f, 2);
	EXPECT_EQ(1.f, m.getTrackVolume(2));
	m.setTrackVolume(-1.f, 2);
	EXPECT_EQ(0.f, m.getTrackVolume(2));
	m.setTrackVolume(0.25f, 2);
	EXPECT_EQ(0.25f, m.getTrackVolume(2));
	EXPECT_EQ(1.f, m.getTrackVolume(7));

	lang::Ptr<AudioClip> clip = clip16({1});
	// 8 is the first number past the last track.
	const int bad[] = {8, -1, 100};
	for (int track : bad)
	{
		const std::string want = "Track " + std::to_string(track) + " out of bounds! Range [0-7]";
		try
		{
			m.getTrackVolume(track);
			ADD_FAILURE();
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(want, text(e));
		}
		EXPECT_THROW(m.setTrackVolume(1.f, track), lang::Exception);
		EXPECT_THROW(m.setClipCountLimit(track, 1), lang::Exception);
		EXPECT_THROW(m.getPlayingClipCount(track), lang::Exception);
		EXPECT_THROW(m.playClip(clip, 1.f, false, track), lang::Exception);
	}
	EXPECT_EQ(0, m.playClip(clip, 1.f, false, 0)); // failed calls used no handle
}

TEST(AudioMixer, ControlByHandleAndByClip)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> a = clip16(std::vector<int16_t>(64, 1000));
	lang::Ptr<AudioClip> b = clip16(std::vector<int16_t>(64, 100));
	// The voices loop, so that their 64 samples do not run out during the many small mixes below.
	const int ha = m.playClip(a, 1.f, true, 0);
	const int ha2 = m.playClip(a, 1.f, true, 0);
	const int hb = m.playClip(b, 1.f, true, 0);
	EXPECT_TRUE(m.isClipPlaying(a));
	EXPECT_TRUE(m.isClipPlaying(hb));
	EXPECT_FALSE(m.isClipPlaying(99));
	lang::Ptr<AudioClip> other = clip16({1});
	EXPECT_FALSE(m.isClipPlaying(other));

	// 1000 + 1000 + 100. Each mix gives the sum of the voices that are not paused, which shows
	// whom a call reached.
	EXPECT_EQ(2100, mix16(m, MONO16, 2)[0]);
	// A call by clip reaches both voices of a, a call by handle only one: after this only b
	// sounds, and resuming ha brings back 1000 of the 2000.
	m.pauseClip(a);
	EXPECT_TRUE(m.isClipPlaying(ha)); // paused voices count as playing
	EXPECT_EQ(100, mix16(m, MONO16, 2)[0]);
	m.resumeClip(ha);
	EXPECT_EQ(1100, mix16(m, MONO16, 2)[0]);
	// Sets both voices of a to 500, but ha2 is still paused: 500 + 100.
	m.setClipVolume(a, 0.5f);
	EXPECT_EQ(600, mix16(m, MONO16, 2)[0]);
	m.setClipVolume(hb, 0.f);
	EXPECT_EQ(500, mix16(m, MONO16, 2)[0]);
	m.pauseClips();
	EXPECT_EQ(0, mix16(m, MONO16, 2)[0]);
	// Resumes ha2 too, which took the new volume while paused: 500 + 500, with b at volume 0.
	m.resumeClips();
	EXPECT_EQ(1000, mix16(m, MONO16, 2)[0]);

	m.stopClip(ha);
	EXPECT_FALSE(m.isClipPlaying(ha)); // at once
	EXPECT_TRUE(m.isClipPlaying(ha2));
	EXPECT_TRUE(m.isClipPlaying(a));
	EXPECT_EQ(3, m.playingVoices());   // leaves the list at the next mix
	EXPECT_EQ(500, mix16(m, MONO16, 2)[0]);
	EXPECT_EQ(2, m.playingVoices());
	m.stopClip(a);
	EXPECT_FALSE(m.isClipPlaying(a));
	m.stopClips();
	EXPECT_FALSE(m.isClipPlaying(hb));
	EXPECT_EQ(0, mix16(m, MONO16, 2)[0]);
	EXPECT_EQ(0, m.playingVoices());

	// Control calls on unknown handles or clips do nothing.
	m.pauseClip(1234);
	m.stopClip(other);
	m.setClipVolume(other, 1.f);
}

TEST(AudioMixer, StoppedMixerKeepsVoices)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> a = clip16({1, 2, 3, 4});
	const int h = m.playClip(a, 1.f, false, 0);
	EXPECT_EQ(1, mix16(m, MONO16, 1)[0]);
	m.stop();
	EXPECT_TRUE(m.isClipPlaying(h));
	m.start();
	// The voice goes on with the second sample: stopping the mixer neither ends nor rewinds it.
	EXPECT_EQ(2, mix16(m, MONO16, 1)[0]);
}

TEST(AudioMixer, SilentVoicesStillAdvance)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> a = clip16({1, 2, 3, 4});
	// A voice at volume 0 still has to read its clip, or it would never end and would hold its
	// place on the track. The first mix takes exactly the 4 samples, so the end is not yet seen.
	const int h = m.playClip(a, 0.f, false, 0);
	mix16(m, MONO16, 4);
	EXPECT_TRUE(m.isClipPlaying(h));
	mix16(m, MONO16, 4); // reads 0 bytes: the voice ends
	EXPECT_FALSE(m.isClipPlaying(h));
}

TEST(AudioMixer, ReferencesAreDroppedOnTheFrameThread)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> a = clip16({1, 2});
	EXPECT_EQ(1, a->references());
	m.playClip(a, 1.f, false, 0);
	EXPECT_EQ(2, a->references());
	mix16(m, MONO16, 4); // plays it
	mix16(m, MONO16, 4); // reaches its end
	mix16(m, MONO16, 4); // removes the ended voice, but keeps its reference
	EXPECT_EQ(0, m.playingVoices());
	// The mix must not touch the count, which the frame thread changes too; the ended voice is set
	// aside until a control call comes.
	EXPECT_EQ(2, a->references());
	EXPECT_FALSE(m.isClipPlaying(a)); // a frame-thread call drops it
	EXPECT_EQ(1, a->references());

	// A mixer destroyed with voices releases them.
	{
		AudioMixer m2;
		m2.start();
		m2.playClip(a, 1.f, true, 0);
		m2.playClip(a, 1.f, true, 0);
		mix16(m2, MONO16, 2);
		// This voice is still queued while the other two are in the playing list, so the mixer's
		// end has to release both kinds: the test's own reference and three voices make 4.
		m2.playClip(a, 1.f, true, 0);
		EXPECT_EQ(4, a->references());
	}
	EXPECT_EQ(1, a->references());
}

TEST(AudioMixer, EmptyLoopingClipDoesNotSpin)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> empty = new AudioClip(nullptr, nullptr, 0, MONO16);
	// Starting an empty clip again gives no bytes, so the voice has to end instead of trying for
	// ever to fill the output.
	const int h = m.playClip(empty, 1.f, true, 0);
	const std::vector<int16_t> out = mix16(m, MONO16, 64);
	EXPECT_EQ(0, out[0]);
	EXPECT_FALSE(m.isClipPlaying(h));
}

TEST(AudioMixer, ZeroAndOddSizes)
{
	AudioMixer m;
	m.start();
	lang::Ptr<AudioClip> a = clip16({7, 8, 9});
	m.playClip(a, 1.f, false, 0);
	unsigned char out[5] = {1, 1, 1, 1, 1};
	// A size of 0 must leave the output as it is.
	m.mixUnlimited16(MONO16, out, 0);
	EXPECT_EQ(1, out[0]);
	// 5 bytes hold two whole samples, 7 and 8 in their low bytes; the odd byte left over is set to
	// 0 and the third sample is not split.
	m.mixUnlimited16(MONO16, out, 5);
	EXPECT_EQ(7, out[0]);
	EXPECT_EQ(8, out[2]);
	EXPECT_EQ(0, out[4]);
}

// Control calls from one thread while another mixes, as the frame thread and
// the refill thread do. Run under AddressSanitizer: checks that voices are
// neither used after being freed nor leaked, and that clip references are
// balanced in the end.
TEST(AudioMixer, ControlCallsRaceWithMixing)
{
	AudioMixer m;
	m.start();
	m.setClipCountLimit(2, 3);
	lang::Ptr<AudioClip> clips[3] = {clip16(std::vector<int16_t>(300, 100)), clip16(std::vector<int16_t>(50, -50)), clip16(std::vector<int16_t>(1000, 3), 2)};

	std::atomic<bool> done(false);
	// Counts finished mixes, so that the test can wait until the other thread has really run.
	std::atomic<int> mixes(0);
	std::thread mixer([&] {
		std::vector<int16_t> out(1024);
		while (!done.load())
		{
			m.mixUnlimited16(STEREO16, out.data(), 2048);
			mixes.fetch_add(1);
		}
	});

	int handles = 0;
	// The different periods of the calls below combine clips, tracks, looping and states in many
	// ways.
	for (int i = 0; i < 4000; ++i)
	{
		AudioClip* c = clips[i % 3];
		const int h = m.playClip(c, 0.7f, (i % 5) == 0, i % 4);
		if (h >= 0)
			++handles;
		// h is -1 when the voice was refused, and h - 1 may name one that has ended or never was;
		// calls with such handles must do nothing.
		m.setClipVolume(h, float(i % 10) / 10.f);
		if (i % 3 == 0)
			m.pauseClip(h - 1);
		if (i % 7 == 0)
			m.resumeClips();
		if (i % 11 == 0)
			m.stopClip(c);
		m.setTrackVolume(float(i % 4) / 3.f, i % 8);
		m.isClipPlaying(c);
		m.getPlayingClipCount(i % 8);
		lang::Ptr<AudioClip> copy = clips[(i + 1) % 3]; // references change on this thread only
		if (i % 100 == 0)
			std::this_thread::yield();
	}
	m.stopClips();
	while (mixes.load() < 10)
		std::this_thread::yield();
	done = true;
	mixer.join();
	std::vector<int16_t> out(16);
	// Stopping only marks the voices. One more mix after the join makes sure that they leave the
	// playing list, whatever the mixing thread still got to see.
	m.mixUnlimited16(STEREO16, out.data(), 32);
	EXPECT_EQ(0, m.playingVoices());
	// Called for its side effect: as a control call it drops the references of the removed voices,
	// without which the counts below would be above 1.
	m.getPlayingClipCount(0);
	// Guards against a run in which nearly all voices were refused and little was tested.
	EXPECT_GT(handles, 100);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(1, clips[i]->references());
}

/*
 * Checks the checks that AudioInput makes on its format, and the path of a recording: recordClip
 * hands out a handle, and stopRecord with that handle delivers the recording to the listeners
 * registered at that time. The recordings are silence of the length asked for, so what is checked
 * is their size, format and handle. Listeners are plain local objects that note each call.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioInput.h>
#include <audio/AudioInputImpl.h>
#include <audio/AudioInputListener.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <limits>

using namespace audiotest;
using audio::AudioConfiguration;
using audio::AudioInput;

namespace
{

// Notes what each call brought. The data is looked at during the call and its pointer is not kept.
struct Listener : public audio::AudioInputListener
{
	struct Call
	{
		int bytes;
		bool silent;
		AudioConfiguration format;
		int handle;
	};
	std::vector<Call> calls;

	void recordComplete(const void* data, int bytes, const AudioConfiguration& format, int handle) override
	{
		// Stays true for a recording of 0 bytes.
		bool silent = true;
		for (int i = 0; i < bytes; ++i)
			silent = silent && static_cast<const char*>(data)[i] == 0;
		calls.push_back({bytes, silent, format, handle});
	}
};

} // namespace

TEST(AudioInput, FormatChecks)
{
	struct Case
	{
		AudioConfiguration format;
		const char* message;
	};
	// The order of the checks shows where several values are wrong: channels first, then bits,
	// then the rate. 3 channels with 24 bits at 44000 is reported as a matter of channels.
	const Case cases[] = {
		{AudioConfiguration(3, 16, 22050), "Unsupported count of channels while creating AudioInput"},
		{AudioConfiguration(0, 16, 22050), "Unsupported count of channels while creating AudioInput"},
		{AudioConfiguration(3, 24, 44000), "Unsupported count of channels while creating AudioInput"},
		{AudioConfiguration(1, 24, 22050), "Unsupported bits per sample while creating AudioInput"},
		{AudioConfiguration(1, 24, 44000), "Unsupported bits per sample while creating AudioInput"},
		{AudioConfiguration(2, 8, 44000), "Unsupported samples per second while creating AudioInput"},
	};
	for (const Case& c : cases)
	{
		try
		{
			AudioInput in(c.format);
			ADD_FAILURE() << c.message;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(c.message, text(e));
		}
	}
	const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
	for (int rate : rates)
		EXPECT_NO_THROW(AudioInput(AudioConfiguration(2, 8, rate)));
}

TEST(AudioInput, RecordingsGoToListeners)
{
	lang::Ptr<AudioInput> in = new AudioInput(AudioConfiguration(1, 16, 22050));
	// Starting reports success although the input does not count as started afterwards; the
	// recordings below work all the same.
	EXPECT_TRUE(in->startInput());
	EXPECT_FALSE(in->isStarted());
	in->stopInput();

	Listener a, b;
	in->addListener(&a);
	in->addListener(&b);
	// Adding a listener again has no effect: two are counted, and each gets one call per
	// recording.
	in->addListener(&a);
	EXPECT_EQ(2, in->impl()->listeners());

	// The handle counter is static, shared by all inputs, so its value here depends on what ran
	// before and has to be read first.
	const int first = audio::AudioInputImpl::m_nextAvailableHandle;
	const int h0 = in->recordClip(0.5f);
	const int h1 = in->recordClip(0.25f);
	EXPECT_EQ(first, h0);
	EXPECT_EQ(first + 1, h1);
	EXPECT_EQ(2, in->impl()->recordings());

	in->stopRecord(h0);
	ASSERT_EQ(1u, a.calls.size());
	ASSERT_EQ(1u, b.calls.size());
	// 0.5 s x 22050 samples x 2 bytes.
	EXPECT_EQ(22050, a.calls[0].bytes);
	EXPECT_TRUE(a.calls[0].silent);
	EXPECT_EQ(AudioConfiguration(1, 16, 22050), a.calls[0].format);
	EXPECT_EQ(h0, b.calls[0].handle);
	EXPECT_EQ(1, in->impl()->recordings());

	in->stopRecord(h0); // gone
	in->stopRecord(-5);
	EXPECT_EQ(1u, a.calls.size());

	in->removeListener(&a);
	in->stopRecord(h1);
	EXPECT_EQ(1u, a.calls.size());
	ASSERT_EQ(2u, b.calls.size());
	// 0.25 s x 44100 bytes per second: the size is not rounded to whole 2-byte samples.
	EXPECT_EQ(11025, b.calls[1].bytes);

	in->addListener(&a);
	// Removing null removes all listeners; both a and b are registered at this point.
	in->removeListener(nullptr);
	EXPECT_EQ(0, in->impl()->listeners());
}

TEST(AudioInput, RecordingLengths)
{
	AudioInput in(AudioConfiguration(2, 8, 8000));
	Listener l;
	in.addListener(&l);
	// A length of 0 or less gives an empty recording that is still delivered. 0.001 s at 8000
	// frames of 2 bytes gives 16 bytes.
	in.stopRecord(in.recordClip(0.f));
	in.stopRecord(in.recordClip(-1.f));
	in.stopRecord(in.recordClip(0.001f));
	ASSERT_EQ(3u, l.calls.size());
	EXPECT_EQ(0, l.calls[0].bytes);
	EXPECT_EQ(0, l.calls[1].bytes);
	EXPECT_EQ(16, l.calls[2].bytes);
	EXPECT_THROW(in.recordClip(std::numeric_limits<float>::quiet_NaN()), lang::Exception);
	// 1e9 s at 16000 bytes per second is far more than an int can count.
	EXPECT_THROW(in.recordClip(1e9f), lang::Exception);
}

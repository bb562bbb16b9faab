#ifndef AUDIO_COMMON_AUDIOOUTPUTIMPL_H
#define AUDIO_COMMON_AUDIOOUTPUTIMPL_H

#include <audio/AtomicValue.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioMixer.h>
#include <audio/common/RefillTimer.h>
#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace audio
{

/**
 * OpenAL output: one device, one context, one source with six queued
 * buffers, refilled from the mixer by a thread of its own.
 *
 * Without a device or context no OpenAL call is made: output is silent,
 * started and stopped like any other, and plays no voice. Standard error
 * then gets "no sound device, playing without sound: " and the reason, once
 * per process, in place of the lines that OpenAL Soft and ALSA write while
 * they look for a device (see SoundDevice); a device that makes no context
 * while the process can start no thread gets "playing without sound: OpenAL
 * could not start a thread: " and the system's reason. A refill thread that
 * cannot start fails the start: "Could not start the sound output's refill
 * thread: " and the system's reason.
 *
 * The refill thread asks the source for played buffers around the time it
 * will have played two more (RefillTimer), and sleeps in between (OpenAL
 * offers nothing to wait on).
 *
 * An output whose device is open when the process exits (a library may end
 * the process from any thread, such as the X library when the display goes
 * away) is stopped and its device closed before OpenAL cleans up after
 * itself: its refill thread never calls OpenAL after that.
 */
class AudioOutputImpl : public lang::Object
{
public:
	enum {BUFFER_COUNT = 6};

	explicit AudioOutputImpl(const AudioConfiguration& format);
	~AudioOutputImpl() override;

	bool startOutput();
	void stopOutput();
	bool isStarted() const {return m_started;}

	void setMasterVolume(float volume);
	float getMasterVolume() const {return m_masterVolume;}

	AudioMixer& mixer() {return m_mixer;}
	const AudioMixer& mixer() const {return m_mixer;}
	const AudioConfiguration& format() const {return m_format;}

	/** Size of one buffer's PCM data in bytes. */
	int bufferBytes() const {return m_bufferBytes;}
	/** Whether the default device and a context on it were opened. */
	bool hasDevice() const {return m_device != nullptr && m_context != nullptr;}
	/** Number of refill passes that found buffers to refill (for tests and tuning). */
	int refills() const {return m_refills.get();}
	/** Number of times the refill thread asked the source for played buffers (for tests and tuning). */
	int polls() const {return m_polls.get();}
	/** Number of times the source had run dry and was played again (for tests and tuning). */
	int restarts() const {return m_restarts.get();}
	/** The refill thread while started. */
	lang::Thread* thread() const {return m_thread;}

	/** Buffer size for a format: a fortieth of a second, whole frames, next power of two. */
	static int bufferBytesFor(const AudioConfiguration& format);
	/** The refill thread's poll period (see RefillTimer): an eighth of one buffer's playing time. */
	static std::chrono::microseconds pollPeriodFor(const AudioConfiguration& format);

private:
	AudioConfiguration m_format;
	AudioMixer m_mixer;
	lang::Ptr<lang::Thread> m_thread;
	lang::Mutex m_mutex;
	ALCdevice* m_device;
	ALCcontext* m_context;
	ALuint m_buffers[BUFFER_COUNT];
	ALuint m_source;
	ALenum m_bufferFormat;
	float m_masterVolume;
	float m_maxGain;
	int m_bufferBytes;
	lang::Array<char> m_mixBuffer;
	AtomicValue<bool> m_started;
	AtomicValue<int> m_refills;
	AtomicValue<int> m_polls;
	AtomicValue<int> m_restarts;
	std::chrono::microseconds m_pollPeriod;
	// Wakes the refill thread from its sleep when output stops.
	std::mutex m_wakeMutex;
	std::condition_variable m_wake;

	void fill(ALuint buffer);
	/** Refills the played buffers when two or more are; returns how long to sleep before the next look. */
	std::chrono::microseconds fillBuffer(RefillTimer& timer);
	void threadFunc();
	/** Stops output and closes the context and the device. */
	void closeDevice();
	/** Closes the device of every output that still has one open (at process exit). */
	static void closeOpenDevices();

	AudioOutputImpl(const AudioOutputImpl&);
	AudioOutputImpl& operator=(const AudioOutputImpl&);
};

} // audio

#endif

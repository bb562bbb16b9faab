#include <audio/common/AudioOutputImpl.h>

#include "../AudioFormatCheck.h"
#include "../ScopedLock.h"
#include "../SoundDevice.h"

#include <lang/Functor.h>

#include <cmath>
#include <cstdlib>

namespace audio
{

namespace
{

/** Longest wait for the source to leave the playing state when stopping. */
const int STOP_WAIT_MILLIS = 500;

/** Poll periods of the refill thread per buffer's playing time. */
const int POLLS_PER_BUFFER = 8;

/** The outputs that hold an open device, closed at process exit. */
struct OpenDevices
{
	lang::Mutex mutex;
	lang::Array<AudioOutputImpl*> outputs;
};

OpenDevices& openDevices()
{
	// Never destroyed: it is used at process exit.
	static OpenDevices* devices = new OpenDevices;
	return *devices;
}

} // namespace

int AudioOutputImpl::bufferBytesFor(const AudioConfiguration& format)
{
	const int frame = format.channels * (format.bitsPerSample / 8);
	if (frame <= 0 || format.samplesPerSecond <= 0)
		return 0;
	int bytes = frame * format.samplesPerSecond / 40;
	bytes = (bytes + frame - 1) / frame * frame;
	int pow2 = 1;
	while (pow2 < bytes)
		pow2 <<= 1;
	return pow2;
}

std::chrono::microseconds AudioOutputImpl::pollPeriodFor(const AudioConfiguration& format)
{
	const long long bytesPerSecond = (long long)format.channels * (format.bitsPerSample / 8) * format.samplesPerSecond;
	const long long micros = bytesPerSecond > 0 ?
		(long long)bufferBytesFor(format) * 1000000 / bytesPerSecond / POLLS_PER_BUFFER : 0;
	return std::chrono::microseconds(micros > 1000 ? micros : 1000);
}

AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& format) :
	m_format(format),
	m_device(nullptr),
	m_context(nullptr),
	m_source(0),
	m_bufferFormat(0),
	m_masterVolume(-1.f),
	m_maxGain(1.f),
	m_bufferBytes(0),
	m_started(false),
	m_refills(0),
	m_polls(0),
	m_restarts(0),
	m_pollPeriod(0)
{
	for (int i = 0; i < BUFFER_COUNT; ++i)
		m_buffers[i] = 0;
	checkAudioFormat(format, "AudioOutput");

	m_bufferBytes = bufferBytesFor(format);
	m_pollPeriod = pollPeriodFor(format);
	m_mixBuffer.resize(m_bufferBytes, 0);

	if (format.channels == 1)
		m_bufferFormat = format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
	else
		m_bufferFormat = format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;

	// Without a device the output plays on in silence (see hasDevice).
	lang::String reason;
	m_device = SoundDevice::openDefault(reason);
	if (!m_device)
	{
		SoundDevice::reportSilence(reason);
		return;
	}
	m_context = alcCreateContext(m_device, nullptr);
	if (!m_context)
	{
		// OpenAL mixes on threads of its own, which the context starts: a
		// process that can start no thread gets no context on a device
		// that is there, and OpenAL does not tell why.
		lang::String threadFailure;
		if (!SoundDevice::threadStarts(threadFailure))
			SoundDevice::reportNoThread(threadFailure);
		else
			SoundDevice::reportSilence("OpenAL made no context on the default device");
	}

	OpenDevices& open = openDevices();
	ScopedLock lock(open.mutex);
	open.outputs.add(this);
	static const bool closedAtExit = std::atexit(closeOpenDevices) == 0;
	(void)closedAtExit;
}

AudioOutputImpl::~AudioOutputImpl()
{
	{
		OpenDevices& open = openDevices();
		ScopedLock lock(open.mutex);
		for (int i = open.outputs.size() - 1; i >= 0; --i)
			if (open.outputs[i] == this)
				open.outputs.remove(i);
	}
	closeDevice();
}

void AudioOutputImpl::closeDevice()
{
	stopOutput();
	ScopedLock lock(m_mutex);
	if (m_context)
	{
		if (alcGetCurrentContext() == m_context)
			alcMakeContextCurrent(nullptr);
		alcDestroyContext(m_context);
		m_context = nullptr;
	}
	if (m_device)
	{
		alcCloseDevice(m_device);
		m_device = nullptr;
	}
}

void AudioOutputImpl::closeOpenDevices()
{
	// Runs before OpenAL's own clean-up at exit (registered later than it):
	// a refill thread left running would call into a library that is gone.
	OpenDevices& open = openDevices();
	ScopedLock lock(open.mutex);
	while (open.outputs.size() > 0)
	{
		AudioOutputImpl* output = open.outputs[open.outputs.size() - 1];
		open.outputs.remove(open.outputs.size() - 1);
		output->closeDevice();
	}
}

bool AudioOutputImpl::startOutput()
{
	ScopedLock lock(m_mutex);
	if (m_started)
		return true;
	m_started = true;

	if (!hasDevice())
	{
		// Silence: without a device nothing would ever mix the voices,
		// so the mixer stays stopped and refuses them.
		if (m_masterVolume == -1.f)
			m_masterVolume = m_maxGain;
		return true;
	}

	m_mixer.start();
	alcMakeContextCurrent(m_context);
	alcProcessContext(m_context);

	alGenBuffers(BUFFER_COUNT, m_buffers);
	alGenSources(1, &m_source);

	ALfloat maxGain = m_maxGain;
	alGetSourcef(m_source, AL_MAX_GAIN, &maxGain);
	m_maxGain = maxGain;
	if (m_masterVolume == -1.f)
		m_masterVolume = m_maxGain;

	alSource3f(m_source, AL_POSITION, 0.f, 0.f, 0.f);
	alSource3f(m_source, AL_VELOCITY, 0.f, 0.f, 0.f);
	alSource3f(m_source, AL_DIRECTION, 0.f, 0.f, 0.f);
	alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.f);
	alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
	alSourcef(m_source, AL_GAIN, m_masterVolume);

	for (int i = 0; i < BUFFER_COUNT; ++i)
		fill(m_buffers[i]);
	alSourceQueueBuffers(m_source, BUFFER_COUNT, m_buffers);
	alSourcePlay(m_source);

	m_thread = new lang::Thread(lang::Functor(&AudioOutputImpl::threadFunc, this), true,
		"the sound output's refill thread");
	// Mixing must keep pace with playback; an ordinary process may not raise
	// a thread's priority, and then the thread simply keeps its own.
	try
	{
		m_thread->setPriority(m_thread->priority() + 5);
	}
	catch (...)
	{
	}
	return true;
}

void AudioOutputImpl::stopOutput()
{
	ScopedLock lock(m_mutex);
	if (!m_started)
		return;
	{
		std::lock_guard<std::mutex> wake(m_wakeMutex);
		m_started = false;
	}
	m_wake.notify_all();
	m_thread = nullptr; // waits for the refill thread to leave its loop

	if (hasDevice())
	{
		alSourceStop(m_source);
		for (int waited = 0; waited < STOP_WAIT_MILLIS; ++waited)
		{
			ALint state = AL_STOPPED;
			alGetSourcei(m_source, AL_SOURCE_STATE, &state);
			if (state != AL_PLAYING)
				break;
			lang::Thread::sleep(1);
		}
		alSourcei(m_source, AL_BUFFER, 0);
		alDeleteSources(1, &m_source);
		alDeleteBuffers(BUFFER_COUNT, m_buffers);
		m_source = 0;
		for (int i = 0; i < BUFFER_COUNT; ++i)
			m_buffers[i] = 0;
	}

	m_mixer.stop();
	if (hasDevice())
	{
		alcMakeContextCurrent(nullptr);
		alcSuspendContext(m_context);
	}
}

void AudioOutputImpl::setMasterVolume(float volume)
{
	if (!(volume >= 0.f)) // negative or NaN
		volume = 0.f;
	m_masterVolume = volume;
	if (m_started && hasDevice())
		alSourcef(m_source, AL_GAIN, volume);
}

void AudioOutputImpl::fill(ALuint buffer)
{
	if (m_format.bitsPerSample == 8)
		m_mixer.mixUnlimited8(m_format, m_mixBuffer.data(), m_bufferBytes);
	else
		m_mixer.mixUnlimited16(m_format, m_mixBuffer.data(), m_bufferBytes);
	alBufferData(buffer, m_bufferFormat, m_mixBuffer.data(), m_bufferBytes, m_format.samplesPerSecond);
}

std::chrono::microseconds AudioOutputImpl::fillBuffer(RefillTimer& timer)
{
	// The offset after the processed count: a buffer that ends in between
	// makes the source look behind, never ahead.
	const auto next = [this, &timer](ALint played)
	{
		ALint offset = 0;
		alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
		return timer.next(RefillTimer::Clock::now(), played, offset);
	};

	ALint processed = 0;
	alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
	m_polls = m_polls.get() + 1;
	if (processed < 2)
		return next(processed);
	if (processed > BUFFER_COUNT)
		processed = BUFFER_COUNT;

	ALuint buffers[BUFFER_COUNT] = {0, 0, 0, 0, 0, 0};
	alSourceUnqueueBuffers(m_source, processed, buffers);
	int refilled = 0;
	for (int i = 0; i < processed; ++i)
	{
		if (buffers[i] != 0)
		{
			fill(buffers[i]);
			buffers[refilled++] = buffers[i];
		}
	}
	if (refilled > 0)
		alSourceQueueBuffers(m_source, refilled, buffers);
	m_refills = m_refills.get() + 1;
	timer.unqueued(refilled);

	ALint state = AL_STOPPED;
	alGetSourcei(m_source, AL_SOURCE_STATE, &state);
	if (state == AL_STOPPED)
	{
		alSourcePlay(m_source); // ran dry: play again
		m_restarts = m_restarts.get() + 1;
		timer.restart();
	}
	processed = 0;
	alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
	return next(processed);
}

void AudioOutputImpl::threadFunc()
{
	// OpenAL tells the played buffers only when asked, and a yield returns at
	// once when a core is idle: the thread sleeps until about the time the
	// source will have played two more buffers, by what it has seen of the
	// source, and looks a few times around it (RefillTimer); the source still
	// holds four buffers then. Stopping wakes it at once.
	RefillTimer timer(m_bufferBytes / (m_format.channels * (m_format.bitsPerSample / 8)),
		m_format.samplesPerSecond, m_pollPeriod);
	std::chrono::microseconds wait = m_pollPeriod;
	for (;;)
	{
		{
			std::unique_lock<std::mutex> wake(m_wakeMutex);
			if (m_wake.wait_for(wake, wait, [this] {return !m_started;}))
				return;
		}
		wait = fillBuffer(timer);
	}
}

} // audio

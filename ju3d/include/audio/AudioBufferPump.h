#ifndef AUDIO_AUDIOBUFFERPUMP_H
#define AUDIO_AUDIOBUFFERPUMP_H

#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

namespace audio
{

class AudioBuffer;

/**
 * A thread that keeps ring buffers filled: every 10 ms it fills each
 * registered buffer in order. The run mutex, held by the thread that called
 * start(), is the stop signal: start() and stop() must be called from the
 * same thread.
 */
class AudioBufferPump : public lang::Object
{
public:
	AudioBufferPump();
	/** Stops the pump. */
	~AudioBufferPump() override;

	/** Starts the pump thread unless it runs. */
	void start();
	/** Stops the pump thread and waits for it, if it runs. */
	void stop();
	bool isRunning() const {return m_thread != nullptr;}

	void addBuffer(AudioBuffer* buffer);
	void removeBuffer(AudioBuffer* buffer);
	int buffers();

private:
	lang::Mutex m_runMutex;
	lang::Mutex m_listMutex;
	lang::Ptr<lang::Thread> m_thread;
	lang::Array<AudioBuffer*> m_buffers;

	void run();

	AudioBufferPump(const AudioBufferPump&);
	AudioBufferPump& operator=(const AudioBufferPump&);
};

} // audio

#endif

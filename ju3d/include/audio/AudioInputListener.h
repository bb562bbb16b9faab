#ifndef AUDIO_AUDIOINPUTLISTENER_H
#define AUDIO_AUDIOINPUTLISTENER_H

#include <audio/AudioConfiguration.h>

namespace audio
{

/** Receives the recordings of an AudioInput. Listeners are not owned by the input. */
class AudioInputListener
{
public:
	/** Reserved; the input does not call it. */
	virtual void recordStarted(int handle) {(void)handle;}

	/** A recording was stopped: its PCM data, byte count, the input's format and its handle. */
	virtual void recordComplete(const void* data, int bytes, const AudioConfiguration& format, int handle) = 0;

protected:
	~AudioInputListener() {}
};

} // audio

#endif

#ifndef AUDIO_AUDIOINPUT_H
#define AUDIO_AUDIOINPUT_H

#include <audio/AudioConfiguration.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioInputImpl;
class AudioInputListener;

/**
 * Recording facade: validates a format and hands out recordings by handle,
 * which listeners receive when the recording is stopped. There is no
 * capture device on this platform: recordings are silence.
 */
class AudioInput : public lang::Object
{
public:
	/** @exception lang::Exception for an unsupported format. */
	explicit AudioInput(const AudioConfiguration& format);
	~AudioInput() override;

	/** Returns true; starts nothing. */
	bool startInput();
	void stopInput();
	/** Always false in this build. */
	bool isStarted() const;

	/** A new recording of that many seconds of silence; returns its handle. */
	int recordClip(float seconds);
	/** Gives the recording to every listener, then removes it. Unknown handles do nothing. */
	void stopRecord(int handle);
	/** Appends the listener unless it is there already. */
	void addListener(AudioInputListener* listener);
	/** Removes the listener; null removes every listener. */
	void removeListener(AudioInputListener* listener);

	AudioInputImpl* impl() const {return m_impl;}

private:
	lang::Ptr<AudioInputImpl> m_impl;

	AudioInput(const AudioInput&);
	AudioInput& operator=(const AudioInput&);
};

} // audio

#endif

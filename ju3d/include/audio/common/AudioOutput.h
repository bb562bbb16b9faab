#ifndef AUDIO_COMMON_AUDIOOUTPUT_H
#define AUDIO_COMMON_AUDIOOUTPUT_H

#include <audio/AudioConfiguration.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioClip;
class AudioMixer;
class AudioOutputImpl;

/**
 * The sound device: a software mixer with eight tracks played through
 * OpenAL by a refill thread of its own. A facade over AudioOutputImpl.
 *
 * All operations are called from one thread at a time (the game's thread);
 * the refill thread is internal.
 */
class AudioOutput : public lang::Object
{
public:
	/**
	 * Opens the default OpenAL device for the format (1 or 2 channels, 8 or
	 * 16 bits, a common rate from 8000 to 96000 Hz) without starting output.
	 * @exception lang::Exception for an unsupported format.
	 */
	explicit AudioOutput(const AudioConfiguration& format);
	~AudioOutput() override;

	/** Starts output (once); returns true. */
	bool startOutput();
	/** Stops output; voices stay and go on at the next start. */
	void stopOutput();
	bool isStarted() const;

	/**
	 * Sets the source gain; applied at once when started, else at start.
	 * A negative value or NaN gives 0.
	 */
	void setMasterVolume(float volume);
	/** The master volume; -1 before the first start or set. */
	float getMasterVolume() const;

	int playClip(AudioClip* clip, float volume, bool loop, int track);
	void resumeClip(int handle);
	void pauseClip(AudioClip* clip);
	void pauseClip(int handle);
	void stopClip(AudioClip* clip);
	void stopClip(int handle);
	bool isClipPlaying(AudioClip* clip);
	bool isClipPlaying(int handle);
	void resumeClips();
	void pauseClips();
	void stopClips();
	void setTrackVolume(float volume, int track);
	void setClipCountLimit(int track, int limit);
	void setClipVolume(AudioClip* clip, float volume);
	void setClipVolume(int handle, float volume);
	float getTrackVolume(int track) const;
	int getPlayingClipCount(int track);

	const AudioConfiguration& format() const;
	AudioOutputImpl* impl() const {return m_impl;}

private:
	lang::Ptr<AudioOutputImpl> m_impl;

	AudioOutput(const AudioOutput&);
	AudioOutput& operator=(const AudioOutput&);
};

} // audio

#endif

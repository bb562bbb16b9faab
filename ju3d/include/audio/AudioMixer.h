#ifndef AUDIO_AUDIOMIXER_H
#define AUDIO_AUDIOMIXER_H

#include <audio/AtomicValue.h>
#include <audio/AudioBufferPump.h>
#include <audio/AudioClipInstance.h>
#include <audio/AudioConfiguration.h>
#include <lang/Array.h>
#include <lang/Mutex.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioClip;

/**
 * Software mixer of any number of playing clips (voices) on eight tracks
 * (0 to 7), each track with a volume and an optional voice limit.
 *
 * Threads: the refill thread of the output calls the mix operations; every
 * other operation comes from the frame thread. The recursive mutex guards the
 * voice lists and the handle counter. The mixing loop runs without the lock:
 * only the refill thread changes the playing list's shape, and the frame
 * thread changes only the flags and volumes of voices in place (atomic values).
 *
 * Reference counts: lang::Object counts are plain integers, so the refill
 * thread never takes or drops a reference. Each voice is a heap record that
 * the frame thread creates (playClip) and destroys; the lists hold pointers
 * to the records, and the refill thread only moves those pointers. A voice
 * removed by the mix is parked in the list of finished voices, and the frame
 * thread destroys it, dropping its clip and cursor references, under the lock
 * at its next call into the mixer (or when the mixer is destroyed). Clips are
 * therefore always released, and destroyed, on the frame thread.
 */
class AudioMixer : public lang::Object
{
public:
	enum {TRACK_COUNT = 8};

	AudioMixer();
	~AudioMixer() override;

	/** Lets voices be started, and starts the pump if there is one. */
	void start();
	/** Refuses new voices, and stops the pump if there is one. Voices stay. */
	void stop();
	bool isStarted() const {return m_started;}

	/**
	 * Queues a new voice and returns its handle; -1 when the mixer is not
	 * started or the track's voice limit is reached. The volume is clamped
	 * to 0..1 (NaN gives 0).
	 */
	int playClip(AudioClip* clip, float volume, bool loop, int track);

	/** Voices on the track, playing or queued, not stopped (paused ones count). */
	int getPlayingClipCount(int track);

	void pauseClip(AudioClip* clip);
	void pauseClip(int handle);
	void resumeClip(int handle);
	void stopClip(AudioClip* clip);
	void stopClip(int handle);
	/** Sets the volume of matching voices, clamped to 0..1 (NaN gives 0). */
	void setClipVolume(AudioClip* clip, float volume);
	void setClipVolume(int handle, float volume);
	bool isClipPlaying(AudioClip* clip);
	bool isClipPlaying(int handle);

	void pauseClips();
	void resumeClips();
	void stopClips();

	/** Stores the volume clamped to 0..1 (NaN gives 0). */
	void setTrackVolume(float volume, int track);
	float getTrackVolume(int track) const;
	/** Most voices on the track; compared as unsigned, so a negative limit means none. */
	void setClipCountLimit(int track, int limit);
	int getClipCountLimit(int track) const;

	/** Moves queued voices to the playing list and removes stopped voices. */
	void flushQueueAndRemoveEndedClips();

	/** Mixes bytes bytes of 16-bit PCM of the given output format into out. */
	void mixUnlimited16(const AudioConfiguration& format, void* out, int bytes);
	/** Mixes bytes bytes of unsigned 8-bit PCM into out. */
	void mixUnlimited8(const AudioConfiguration& format, void* out, int bytes);
	/** Mixes 8-bit clips into bytes bytes of 16-bit PCM. */
	void mixUnlimited8to16(const AudioConfiguration& format, void* out, int bytes);

	/** Number of voices in the playing list (after the last flush). */
	int playingVoices();
	/** Number of voices waiting in the queue. */
	int queuedVoices();

	/** Clamps a volume into 0..1; NaN gives 0. */
	static float clampVolume(float volume);

private:
	lang::Ptr<AudioBufferPump> m_pump;
	mutable lang::Mutex m_mutex;
	AtomicValue<float> m_trackVolumes[TRACK_COUNT];
	int m_clipCountLimits[TRACK_COUNT];
	lang::Array<unsigned char> m_scratch;
	lang::Array<int> m_accumulator;
	lang::Array<AudioClipInstance*> m_playing;
	lang::Array<AudioClipInstance*> m_queue;
	int m_nextHandle;
	AtomicValue<bool> m_started;

	/** Voices removed by the mix, destroyed by the frame thread. */
	lang::Array<AudioClipInstance*> m_finished;

	static void checkTrack(int track);
	void releaseFinished();
	void prepareMix(int scratchBytes, int accumulatorEntries);

	AudioMixer(const AudioMixer&);
	AudioMixer& operator=(const AudioMixer&);
};

} // audio

#endif

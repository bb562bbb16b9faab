#ifndef AUDIO_AUDIOBUFFER_H
#define AUDIO_AUDIOBUFFER_H

#include <lang/Mutex.h>
#include <lang/Object.h>

namespace audio
{

class AudioBufferPump;
class AudioClip;
class AudioClipCursor;

/**
 * Ring buffer of a clip's PCM data, filled ahead of playback by a pump
 * thread (or by the reader when it runs dry) and read by a voice.
 * The mutex guards the positions and the filled count and is held while the
 * clip is read, so a reader waits for a fill in progress.
 *
 * The pump, the clip and the cursor are not owned: the pump must outlive the
 * buffer's registration, and the clip and cursor must outlive the buffer.
 */
class AudioBuffer : public lang::Object
{
public:
	/** Empty ring of capacity bytes over the clip; registers with the pump when there is one. */
	AudioBuffer(AudioBufferPump* pump, AudioClip* clip, int capacity, AudioClipCursor* cursor);
	/** Unregisters from the pump and frees the storage. */
	~AudioBuffer() override;

	/**
	 * The read a voice makes: pieces of at most the capacity until bytes are
	 * delivered or a piece comes back short; then clears the ended flag so
	 * that a cursor set back by a looping voice is read again.
	 */
	int getData(void* out, int bytes);

	/**
	 * Fills the ring (on the calling thread) until bytes, or the whole
	 * capacity when bytes is larger, are ready or the clip has ended, then
	 * copies at most bytes of them. Returns the count copied.
	 */
	int get(void* out, int bytes);

	/** Reads the clip into the free part of the ring. */
	void fillBuffer();

	int capacity() const {return m_capacity;}
	int filled() const;
	bool ended() const;

private:
	AudioBufferPump* m_pump;
	int m_capacity;
	int m_filled;
	char* m_storage;
	char* m_readPos;
	char* m_writePos;
	bool m_ended;
	AudioClipCursor* m_cursor;
	AudioClip* m_clip;
	mutable lang::Mutex m_mutex;

	AudioBuffer(const AudioBuffer&);
	AudioBuffer& operator=(const AudioBuffer&);
};

} // audio

#endif

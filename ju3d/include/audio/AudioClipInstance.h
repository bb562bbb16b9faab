#ifndef AUDIO_AUDIOCLIPINSTANCE_H
#define AUDIO_AUDIOCLIPINSTANCE_H

#include <audio/AtomicValue.h>
#include <audio/AudioBuffer.h>
#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <lang/Ptr.h>

namespace audio
{

/**
 * One playing voice of the mixer, held by value in the mixer's lists.
 * The flags and the volume are written by the frame thread (under the
 * mixer's lock) while the refill thread reads them without the lock,
 * so they are atomic values.
 */
class AudioClipInstance
{
public:
	lang::Ptr<AudioClip> m_clip;
	lang::Ptr<AudioClipCursor> m_cursor;
	/** Optional ring buffer to read through; null for every voice of this system. */
	lang::Ptr<AudioBuffer> m_buffer;
	AtomicValue<float> m_volume;
	int m_handle;
	int m_track;
	bool m_loop;
	AtomicValue<bool> m_paused;
	AtomicValue<bool> m_stopped;

	/** Null clip, cursor and buffer. */
	AudioClipInstance();

	/**
	 * Delivers up to bytes bytes of the clip into buffer and returns the count.
	 * A non-looping voice reads once and marks itself stopped when the clip has
	 * ended; a looping voice restarts at the end until bytes are delivered.
	 * A looping voice whose clip yields nothing right after a restart (an empty
	 * or unreadable clip) stops instead of looping forever. Read errors end the
	 * voice; nothing is thrown.
	 */
	int fetchData(void* buffer, int bytes);

private:
	int read(void* buffer, int bytes);
};

} // audio

#endif

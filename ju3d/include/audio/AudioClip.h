#ifndef AUDIO_AUDIOCLIP_H
#define AUDIO_AUDIOCLIP_H

#include <audio/AudioConfiguration.h>
#include <io/FileFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace io {class InputStream;}

namespace audio
{

class AudioClipCursor;
class AudioOutput;
class AudioReader;

/**
 * A sound the mixer can play: PCM samples read from a sound file while it
 * plays (streamed), or from bytes held in memory. Clips carry no resampling
 * or format conversion: a clip is expected to have the output's sample rate
 * and sample width.
 *
 * Clips are shared by the frame thread (the resource cache) and the audio
 * refill thread (voices playing them). Only the frame thread takes and drops
 * clip references: see AudioMixer.
 */
class AudioClip : public lang::Object
{
public:
	/** Empty clip (no stream, no reader): the base of composite clips. */
	AudioClip();

	/**
	 * Streamed clip: opens the file and reads it with the format named by the
	 * file name's suffix (wav, mp3; anything unknown is raw data).
	 * The output is not used.
	 */
	AudioClip(AudioOutput* output, const lang::String& fileName);

	/** Clip over the given stream (a reference is taken) in the given format. */
	AudioClip(AudioOutput* output, io::InputStream* stream, io::FileFormat format);

	/** Memory clip: copies bytes bytes of raw PCM of the given format. */
	AudioClip(AudioOutput* output, const void* data, int bytes, const AudioConfiguration& format);

	~AudioClip() override;

	/**
	 * Copies up to bytes PCM bytes at the cursor's position, advances the
	 * cursor by the count and returns it; 0 means the clip ended there.
	 */
	virtual int getData(void* buffer, int bytes, AudioClipCursor* cursor);

	virtual int audioFormat() const;
	virtual int channels() const;
	virtual int sampleRate() const;
	virtual int byteRate() const;
	virtual int blockAlign() const;
	virtual int bitsPerSample() const;
	/** PCM bytes of the clip, or -1 when unknown (MP3). */
	virtual int dataSize() const;

	AudioReader* reader() const;

protected:
	lang::Ptr<io::InputStream> m_stream;
	lang::Ptr<AudioReader> m_reader;

private:
	AudioClip(const AudioClip&);
	AudioClip& operator=(const AudioClip&);
};

} // audio

#endif

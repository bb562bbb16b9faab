#ifndef AUDIO_COMPOSITEAUDIOCLIP_H
#define AUDIO_COMPOSITEAUDIOCLIP_H

#include <audio/AudioClip.h>
#include <lang/Array.h>

namespace audio
{

/**
 * Several clips played back to back as one. The format is that of the
 * first part; the cursor's part index tells which part is playing.
 */
class CompositeAudioClip : public AudioClip
{
public:
	/**
	 * Copies the list of parts (the output is not used). A composite needs at
	 * least one part and no null part: otherwise lang::Exception is thrown.
	 */
	CompositeAudioClip(AudioOutput* output, const lang::Array<lang::Ptr<AudioClip> >& parts);
	~CompositeAudioClip() override;

	int getData(void* buffer, int bytes, AudioClipCursor* cursor) override;

	int audioFormat() const override;
	int channels() const override;
	int sampleRate() const override;
	int byteRate() const override;
	int blockAlign() const override;
	int bitsPerSample() const override;
	/** Sum of the parts' data sizes, or -1 as soon as one part's is -1. */
	int dataSize() const override;

	int parts() const {return m_parts.size();}

private:
	lang::Array<lang::Ptr<AudioClip> > m_parts;
};

} // audio

#endif

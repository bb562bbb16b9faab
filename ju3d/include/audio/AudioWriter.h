#ifndef AUDIO_AUDIOWRITER_H
#define AUDIO_AUDIOWRITER_H

#include <audio/AudioConfiguration.h>
#include <lang/String.h>

namespace audio
{

/** Writes PCM data as a WAV file (44-byte RIFF header, then the data unchanged). */
class AudioWriter
{
public:
	/**
	 * Writes a file of the format its name tells; only wav is supported.
	 * @exception lang::Exception "Trying to write unsupported audio fileformat"
	 */
	static void write(const lang::String& fileName, const AudioConfiguration& format, const void* data, int bytes);

	/** Writes the 44-byte header and the data to the file. */
	static void writeWav(const lang::String& fileName, const AudioConfiguration& format, const void* data, int bytes);
};

} // audio

#endif

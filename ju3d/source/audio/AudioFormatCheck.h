#ifndef AUDIO_AUDIOFORMATCHECK_H
#define AUDIO_AUDIOFORMATCHECK_H

#include <audio/AudioConfiguration.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace audio
{

/**
 * Refuses a format the audio devices do not take: 1 or 2 channels, 8 or 16
 * bits per sample, one of the common sample rates. creating names the class
 * being created ("AudioInput", "AudioOutput"), as in
 * "Unsupported count of channels while creating AudioInput".
 */
inline void checkAudioFormat(const AudioConfiguration& format, const char* creating)
{
	static const int RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
	if (format.channels != 1 && format.channels != 2)
		lang::throwError(lang::Exception(lang::Format("Unsupported count of channels while creating {0}", creating)));
	if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
		lang::throwError(lang::Exception(lang::Format("Unsupported bits per sample while creating {0}", creating)));
	bool rateOk = false;
	for (int rate : RATES)
		rateOk = rateOk || rate == format.samplesPerSecond;
	if (!rateOk)
		lang::throwError(lang::Exception(lang::Format("Unsupported samples per second while creating {0}", creating)));
}

} // namespace audio

#endif

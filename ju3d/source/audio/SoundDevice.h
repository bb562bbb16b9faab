#ifndef AUDIO_SOUNDDEVICE_H
#define AUDIO_SOUNDDEVICE_H

#include <lang/String.h>

#include <AL/alc.h>

namespace audio
{

/**
 * The opening of OpenAL's default playback device, quietly: the error lines
 * that OpenAL Soft and ALSA write to standard error while they look for a
 * device are kept back, and a machine without sound gets one line of its
 * own instead, once per process.
 */
class SoundDevice
{
public:
	/**
	 * The default device, or null when none opens; reason then says why
	 * (ALSA's first error while opening, when it reported one).
	 */
	static ALCdevice*	openDefault(lang::String& reason);

	/**
	 * Writes "no sound device, playing without sound: {reason}" to standard
	 * error, the first time only.
	 */
	static void			reportSilence(const lang::String& reason);
};

} // namespace audio

#endif

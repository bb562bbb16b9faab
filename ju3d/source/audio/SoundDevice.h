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
	 * error, the first time only (of this line and reportNoThread's).
	 */
	static void			reportSilence(const lang::String& reason);

	/**
	 * Whether the process can start a thread now: it starts one that ends
	 * at once. False when the system refuses it (a limit on the user's
	 * tasks, no memory for its stack); reason then gives the system's words.
	 */
	static bool			threadStarts(lang::String& reason);

	/**
	 * Writes "playing without sound: OpenAL could not start a thread:
	 * {reason}" to standard error, the first time only (of this line and
	 * reportSilence's): the device is there, but OpenAL plays on threads
	 * that the process could not start.
	 */
	static void			reportNoThread(const lang::String& reason);
};

} // namespace audio

#endif

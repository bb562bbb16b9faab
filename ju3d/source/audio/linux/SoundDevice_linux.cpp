#include "../SoundDevice.h"

#include <lang/printable.h>

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace audio
{

namespace
{

/** Serialises the openings: ALSA's error handler is one for the process. */
std::mutex s_openMutex;

/** The first ALSA error of the running opening (guarded: ALSA may call from any thread). */
std::mutex s_errorMutex;
bool s_capturing = false;
std::string s_firstError;

void keepAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int err, const char* format, ...)
{
	char text[256];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	std::lock_guard<std::mutex> lock(s_errorMutex);
	if (!s_capturing || !s_firstError.empty())
		return;
	s_firstError = text;
	if (err != 0)
		s_firstError += std::string(": ") + snd_strerror(err);
}

/**
 * OpenAL Soft (1.19) reads its log level once, when the first device of the
 * process opens, not when the library loads: set before that, it keeps its
 * own error lines back. A level the user set stays. It is set as the
 * program loads, before main, while the process has its first thread only:
 * setenv is not safe beside threads that read the environment.
 */
struct QuietOpenAL
{
	QuietOpenAL() {::setenv("ALSOFT_LOGLEVEL", "0", 0);}
} s_quietOpenAL;

} // namespace

ALCdevice* SoundDevice::openDefault(lang::String& reason)
{
	std::lock_guard<std::mutex> open(s_openMutex);
	{
		std::lock_guard<std::mutex> lock(s_errorMutex);
		s_capturing = true;
		s_firstError.clear();
	}
	// OpenAL Soft loads the same libasound, so the handler is its handler
	// too; afterwards ALSA reports as it did before.
	snd_lib_error_set_handler(&keepAlsaError);
	ALCdevice* device = alcOpenDevice(nullptr);
	snd_lib_error_set_handler(nullptr);

	std::lock_guard<std::mutex> lock(s_errorMutex);
	s_capturing = false;
	if (!device)
		reason = s_firstError.empty() ? "OpenAL found no default playback device" : s_firstError.c_str();
	return device;
}

namespace
{

/** One line of silence per process. */
void reportOnce(const char* line, const lang::String& reason)
{
	static std::atomic<bool> reported(false);
	if (reported.exchange(true))
		return;
	// The library's words may quote a device's name from its configuration.
	std::fprintf(stderr, "%s%s\n", line, lang::controlsEscaped(reason).c_str());
	std::fflush(stderr);
}

void* endAtOnce(void*)
{
	return nullptr;
}

} // namespace

void SoundDevice::reportSilence(const lang::String& reason)
{
	reportOnce("no sound device, playing without sound: ", reason);
}

bool SoundDevice::threadStarts(lang::String& reason)
{
	pthread_t thread;
	const int error = ::pthread_create(&thread, nullptr, &endAtOnce, nullptr);
	if (error != 0)
	{
		reason = std::strerror(error);
		return false;
	}
	::pthread_join(thread, nullptr);
	return true;
}

void SoundDevice::reportNoThread(const lang::String& reason)
{
	reportOnce("playing without sound: OpenAL could not start a thread: ", reason);
}

} // namespace audio

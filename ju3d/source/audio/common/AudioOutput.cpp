/*
 * Forwards the public audio calls to an AudioOutputImpl created in the constructor. Starting,
 * stopping, master volume and format go to it directly, while calls about clips and tracks go to
 * its mixer.
 */
#include <audio/common/AudioOutput.h>

#include <audio/common/AudioOutputImpl.h>

namespace audio
{

AudioOutput::AudioOutput(const AudioConfiguration& format) :
	m_impl(new AudioOutputImpl(format))
{
}

AudioOutput::~AudioOutput()
{
}

bool AudioOutput::startOutput() {return m_impl->startOutput();}
void AudioOutput::stopOutput() {m_impl->stopOutput();}
bool AudioOutput::isStarted() const {return m_impl->isStarted();}
void AudioOutput::setMasterVolume(float volume) {m_impl->setMasterVolume(volume);}
float AudioOutput::getMasterVolume() const {return m_impl->getMasterVolume();}

// Gives back the mixer's handle for this one voice, or -1 if it was not started; 0 is a valid
// handle.
int AudioOutput::playClip(AudioClip* clip, float volume, bool loop, int track) {return m_impl->mixer().playClip(clip, volume, loop, track);}
void AudioOutput::resumeClip(int handle) {m_impl->mixer().resumeClip(handle);}
void AudioOutput::pauseClip(AudioClip* clip) {m_impl->mixer().pauseClip(clip);}
void AudioOutput::pauseClip(int handle) {m_impl->mixer().pauseClip(handle);}
// The overloads taking a clip act on all voices playing it, those taking a handle on a single
// voice. A handle that matches no voice changes nothing.
void AudioOutput::stopClip(AudioClip* clip) {m_impl->mixer().stopClip(clip);}
void AudioOutput::stopClip(int handle) {m_impl->mixer().stopClip(handle);}
bool AudioOutput::isClipPlaying(AudioClip* clip) {return m_impl->mixer().isClipPlaying(clip);}
bool AudioOutput::isClipPlaying(int handle) {return m_impl->mixer().isClipPlaying(handle);}
void AudioOutput::resumeClips() {m_impl->mixer().resumeClips();}
void AudioOutput::pauseClips() {m_impl->mixer().pauseClips();}
void AudioOutput::stopClips() {m_impl->mixer().stopClips();}
// The track must be in range or the mixer throws, and volumes are clamped to 0 to 1.
void AudioOutput::setTrackVolume(float volume, int track) {m_impl->mixer().setTrackVolume(volume, track);}
void AudioOutput::setClipCountLimit(int track, int limit) {m_impl->mixer().setClipCountLimit(track, limit);}
void AudioOutput::setClipVolume(AudioClip* clip, float volume) {m_impl->mixer().setClipVolume(clip, volume);}
void AudioOutput::setClipVolume(int handle, float volume) {m_impl->mixer().setClipVolume(handle, volume);}
float AudioOutput::getTrackVolume(int track) const {return m_impl->mixer().getTrackVolume(track);}
// Not const, since the mixer also deletes finished voices while counting.
int AudioOutput::getPlayingClipCount(int track) {return m_impl->mixer().getPlayingClipCount(track);}
const AudioConfiguration& AudioOutput::format() const {return m_impl->format();}

} // audio

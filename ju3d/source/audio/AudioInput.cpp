/*
 * Passes recording and listener calls on to an AudioInputImpl made in the constructor. That object
 * checks the format while it is constructed, so an unsupported format already fails the creation
 * of the input, before a method can be called.
 */
#include <audio/AudioInput.h>

#include <audio/AudioInputImpl.h>

namespace audio
{

AudioInput::AudioInput(const AudioConfiguration& format) :
	m_impl(new AudioInputImpl(format))
{
}

AudioInput::~AudioInput()
{
}

bool AudioInput::startInput() {return m_impl->startInput();}
void AudioInput::stopInput() {m_impl->stopInput();}
bool AudioInput::isStarted() const {return m_impl->isStarted();}
int AudioInput::recordClip(float seconds) {return m_impl->recordClip(seconds);}
void AudioInput::stopRecord(int handle) {m_impl->stopRecord(handle);}
void AudioInput::addListener(AudioInputListener* listener) {m_impl->addListener(listener);}
void AudioInput::removeListener(AudioInputListener* listener) {m_impl->removeListener(listener);}

} // audio

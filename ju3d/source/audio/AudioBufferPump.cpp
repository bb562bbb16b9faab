/*
 * Keeps registered audio buffers filled from a background thread, which makes a pass over the list
 * about every 10 ms. m_runMutex serves as the stop signal: start holds it while the thread runs,
 * and the thread ends once it can take it. m_listMutex guards the list during passes and changes.
 */
#include <audio/AudioBufferPump.h>

#include <audio/AudioBuffer.h>
#include <lang/Functor.h>

namespace audio
{

AudioBufferPump::AudioBufferPump()
{
}

AudioBufferPump::~AudioBufferPump()
{
	stop();
}

void AudioBufferPump::start()
{
	if (m_thread)
		return;
	m_runMutex.lock();
	try
	{
		m_thread = new lang::Thread(lang::Functor(&AudioBufferPump::run, this), true, "the audio buffer pump's thread");
	}
	catch (...)
	{
		// Without this a later start would block on the mutex that the failed one left locked.
		m_runMutex.unlock();
		throw;
	}
}

void AudioBufferPump::stop()
{
	if (!m_thread)
		return;
	// The unlock must precede the join, or the thread would never end.
	m_runMutex.unlock();
	m_thread = nullptr; // joins
}

void AudioBufferPump::run()
{
	while (!m_runMutex.tryLock())
	{
		lang::Thread::sleep(10);
		m_listMutex.lock();
		for (int i = 0; i < m_buffers.size(); ++i)
			m_buffers[i]->fillBuffer();
		m_listMutex.unlock();
	}
	// Given back so that the pump can be started again.
	m_runMutex.unlock();
}

void AudioBufferPump::addBuffer(AudioBuffer* buffer)
{
	m_listMutex.lock();
	if (m_buffers.indexOf(buffer) < 0)
		m_buffers.add(buffer);
	m_listMutex.unlock();
}

void AudioBufferPump::removeBuffer(AudioBuffer* buffer)
{
	m_listMutex.lock();
	const int i = m_buffers.indexOf(buffer);
	if (i >= 0)
		m_buffers.remove(i);
	m_listMutex.unlock();
}

int AudioBufferPump::buffers()
{
	m_listMutex.lock();
	const int n = m_buffers.size();
	m_listMutex.unlock();
	return n;
}

} // audio

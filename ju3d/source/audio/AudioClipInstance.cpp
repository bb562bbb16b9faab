#include <audio/AudioClipInstance.h>

#include <exception>

namespace audio
{

AudioClipInstance::AudioClipInstance() :
	m_volume(1.f),
	m_handle(-1),
	m_track(0),
	m_loop(false),
	m_paused(false),
	m_stopped(false)
{
}

int AudioClipInstance::read(void* buffer, int bytes)
{
	// Reads during playback never throw: a failing read ends the clip here.
	try
	{
		if (m_buffer)
			return m_buffer->getData(buffer, bytes);
		if (m_clip && m_cursor)
			return m_clip->getData(buffer, bytes, m_cursor);
	}
	catch (...)
	{
	}
	return 0;
}

int AudioClipInstance::fetchData(void* buffer, int bytes)
{
	char* out = static_cast<char*>(buffer);
	int total = 0;
	bool restarted = false;
	while (total < bytes)
	{
		const int n = read(out + total, bytes - total);
		if (n > 0)
		{
			total += n;
			restarted = false;
			if (!m_loop)
				break;
			continue;
		}
		if (!m_loop || restarted || !m_cursor)
		{
			// The end of a non-looping voice, or a looping voice whose clip
			// gives nothing even from its start: it would never fill the buffer.
			m_stopped = true;
			break;
		}
		m_cursor->set(0, 0);
		restarted = true;
	}
	return total;
}

} // audio

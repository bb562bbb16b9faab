/*
 * Buffers a clip's data in a ring, so that a reader can be served from data that was fetched
 * ahead. The filling side, called by the pump or by a read that finds too little, appends at
 * m_writePos; reading takes from m_readPos, and m_filled tells a full ring from an empty one when
 * the two meet. A fill that comes up short marks the buffer as ended, which stops further fills
 * until getData clears the mark.
 */
#include <audio/AudioBuffer.h>

#include "ScopedLock.h"

#include <audio/AudioBufferPump.h>
#include <audio/AudioClip.h>
#include <lang/Array.h>

#include <cstring>

namespace audio
{

AudioBuffer::AudioBuffer(AudioBufferPump* pump, AudioClip* clip, int capacity, AudioClipCursor* cursor) :
	m_pump(pump),
	m_capacity(capacity > 0 ? capacity : 0),
	m_filled(0),
	m_storage(nullptr),
	m_readPos(nullptr),
	m_writePos(nullptr),
	m_ended(false),
	m_cursor(cursor),
	m_clip(clip)
{
	// At least one byte is allocated, so the positions point at real storage even for a capacity
	// of 0.
	m_storage = lang::Array<char>::newArray(m_capacity > 0 ? m_capacity : 1);
	m_readPos = m_storage;
	m_writePos = m_storage;
	// Registration comes last: the pump's thread may fill the buffer as soon as it is listed.
	if (m_pump)
		m_pump->addBuffer(this);
}

AudioBuffer::~AudioBuffer()
{
	// Leaving the pump first matters: removeBuffer waits for a filling pass in progress, and later
	// passes no longer find this buffer whose storage is about to go.
	if (m_pump)
		m_pump->removeBuffer(this);
	lang::Array<char>::deleteArray(m_storage);
}

int AudioBuffer::filled() const
{
	ScopedLock lock(m_mutex);
	return m_filled;
}

bool AudioBuffer::ended() const
{
	ScopedLock lock(m_mutex);
	return m_ended;
}

int AudioBuffer::get(void* out, int bytes)
{
	if (bytes <= 0 || m_capacity <= 0)
		return 0;
	// The ring never holds more than its capacity: a larger request waits for
	// a full ring only, and returns that.
	const int wanted = bytes < m_capacity ? bytes : m_capacity;
	// The lock is held across fillBuffer, which takes it again, so m_mutex has to be recursive.
	ScopedLock lock(m_mutex);
	while (m_filled < wanted && !m_ended)
	{
		const int before = m_filled;
		fillBuffer();
		// No progress without an end means that there is no clip; waiting on would loop for ever.
		if (m_filled == before && !m_ended)
			break;
	}

	int n = bytes < m_filled ? bytes : m_filled;
	char* dst = static_cast<char*>(out);
	char* end = m_storage + m_capacity;
	// The data may wrap: with capacity 100, the read position at 80 and n = 50, 20 bytes come from
	// the end and 30 from the start, and the position becomes 130 - 100 = 30.
	const int first = int(end - m_readPos) < n ? int(end - m_readPos) : n;
	std::memcpy(dst, m_readPos, size_t(first));
	if (n > first)
		std::memcpy(dst + first, m_storage, size_t(n - first));
	m_readPos += n;
	if (m_readPos >= end)
		m_readPos -= m_capacity;
	m_filled -= n;
	return n;
}

int AudioBuffer::getData(void* out, int bytes)
{
	char* dst = static_cast<char*>(out);
	int total = 0;
	while (total < bytes)
	{
		// Requests beyond the capacity go in pieces: 250 bytes from a ring of 100 are read as 100,
		// 100 and 50. A short piece ends the loop.
		const int want = bytes - total < m_capacity ? bytes - total : m_capacity;
		const int n = get(dst + total, want);
		total += n;
		if (n < want || n <= 0)
			break;
	}
	ScopedLock lock(m_mutex);
	// Clearing the mark lets a later read ask the clip again, for instance after its cursor was
	// set back to the start for a loop.
	m_ended = false;
	return total;
}

void AudioBuffer::fillBuffer()
{
	ScopedLock lock(m_mutex);
	const int free = m_capacity - m_filled;
	if (free <= 0 || m_ended || !m_clip)
		return;
	char* end = m_storage + m_capacity;
	const int first = int(end - m_writePos) < free ? int(end - m_writePos) : free;
	int count = 0;
	int n = m_clip->getData(m_writePos, first, m_cursor);
	if (n > 0)
		count = n;
	// The second part, at the start of the storage, is read only when the first was filled
	// completely; otherwise a gap would lie between them.
	if (n == first && free > first)
	{
		n = m_clip->getData(m_storage, free - first, m_cursor);
		if (n > 0)
			count += n;
	}
	m_writePos += count;
	if (m_writePos >= end)
		m_writePos -= m_capacity;
	m_filled += count;
	if (count < free)
		m_ended = true;
}

} // audio

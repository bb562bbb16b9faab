/*
 * Manages recordings by handle: recordClip reserves a zeroed block for the duration, and
 * stopRecord hands the block to the listeners and drops the record. The format is checked at
 * construction, and the byte counts are derived from it.
 */
#include <audio/AudioInputImpl.h>

#include "AudioFormatCheck.h"

#include <audio/AudioInputListener.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cmath>

namespace audio
{

// Shared by all inputs, so handles differ between them too; the first is 0.
int AudioInputImpl::m_nextAvailableHandle = 0;

AudioInputImpl::AudioInputImpl(const AudioConfiguration& format) :
	m_format(format),
	m_started(false)
{
	checkAudioFormat(format, "AudioInput");
}

AudioInputImpl::~AudioInputImpl()
{
}

int AudioInputImpl::recordClip(float seconds)
{
	// Two seconds of 16-bit stereo at 44100 Hz take 2 * 2 * 2 * 44100 = 352800 bytes.
	const float bytes = float(m_format.bitsPerSample / 8) * seconds * float(m_format.channels) * float(m_format.samplesPerSecond);
	// Negative, NaN and too long durations have no valid byte count.
	if (!(bytes < 2147483520.f))
		lang::throwError(lang::Exception(lang::Format("Recording of {0} seconds is too long", seconds)));
	// A negative duration passes the test above and gives an empty record.
	const int count = bytes > 0.f ? int(bytes) : 0;

	lang::Ptr<RecordInfo> record = new RecordInfo;
	record->m_data.resize(count, 0);
	record->m_handle = m_nextAvailableHandle++;
	m_records.add(record);
	return record->m_handle;
}

void AudioInputImpl::stopRecord(int handle)
{
	for (int i = 0; i < m_records.size(); ++i)
	{
		if (m_records[i]->m_handle != handle)
			continue;
		// This reference keeps the data alive during the callbacks. A listener may change
		// m_records, so the index is looked up again before the removal.
		lang::Ptr<RecordInfo> record = m_records[i];
		for (int k = 0; k < m_listeners.size(); ++k)
			m_listeners[k]->recordComplete(record->m_data.data(), record->m_data.size(), m_format, handle);
		const int index = m_records.indexOf(record);
		if (index >= 0)
			m_records.remove(index);
		return;
	}
}

void AudioInputImpl::addListener(AudioInputListener* listener)
{
	if (m_listeners.indexOf(listener) < 0)
		m_listeners.add(listener);
}

void AudioInputImpl::removeListener(AudioInputListener* listener)
{
	// Null removes all listeners.
	if (!listener)
	{
		m_listeners.clear();
		return;
	}
	const int index = m_listeners.indexOf(listener);
	if (index >= 0)
		m_listeners.remove(index);
}

} // audio

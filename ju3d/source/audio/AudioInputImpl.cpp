#include <audio/AudioInputImpl.h>

#include <audio/AudioInputListener.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cmath>

namespace audio
{

int AudioInputImpl::m_nextAvailableHandle = 0;

namespace
{

const int RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

} // namespace

AudioInputImpl::AudioInputImpl(const AudioConfiguration& format) :
	m_format(format),
	m_started(false)
{
	if (format.channels != 1 && format.channels != 2)
		lang::throwError(lang::Exception(lang::Format("Unsupported count of channels while creating AudioInput")));
	if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
		lang::throwError(lang::Exception(lang::Format("Unsupported bits per sample while creating AudioInput")));
	bool rateOk = false;
	for (int rate : RATES)
		rateOk = rateOk || rate == format.samplesPerSecond;
	if (!rateOk)
		lang::throwError(lang::Exception(lang::Format("Unsupported samples per second while creating AudioInput")));
}

AudioInputImpl::~AudioInputImpl()
{
}

int AudioInputImpl::recordClip(float seconds)
{
	const float bytes = float(m_format.bitsPerSample / 8) * seconds * float(m_format.channels) * float(m_format.samplesPerSecond);
	// Negative, NaN and too long durations have no valid byte count.
	if (!(bytes < 2147483520.f))
		lang::throwError(lang::Exception(lang::Format("Recording of {0} seconds is too long", seconds)));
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

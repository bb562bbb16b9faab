#ifndef AUDIO_AUDIOINPUTIMPL_H
#define AUDIO_AUDIOINPUTIMPL_H

#include <audio/AudioConfiguration.h>
#include <audio/RecordInfo.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio
{

class AudioInputListener;

/**
 * Recording without a capture device: recordings are silence of the
 * requested length, and the input never reports itself started.
 */
class AudioInputImpl : public lang::Object
{
public:
	/** Numbers recordings across all inputs, from 0. */
	static int m_nextAvailableHandle;

	/** @exception lang::Exception for an unsupported format (same rules as the output). */
	explicit AudioInputImpl(const AudioConfiguration& format);
	~AudioInputImpl() override;

	bool startInput() {return true;}
	void stopInput() {}
	bool isStarted() const {return m_started;}

	int recordClip(float seconds);
	void stopRecord(int handle);
	void addListener(AudioInputListener* listener);
	void removeListener(AudioInputListener* listener);

	const AudioConfiguration& format() const {return m_format;}
	int recordings() const {return m_records.size();}
	int listeners() const {return m_listeners.size();}

private:
	AudioConfiguration m_format;
	lang::Array<AudioInputListener*> m_listeners;
	lang::Array<lang::Ptr<RecordInfo> > m_records;
	bool m_started;
};

} // audio

#endif

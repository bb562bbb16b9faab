#ifndef AUDIO_RECORDINFO_H
#define AUDIO_RECORDINFO_H

#include <lang/Array.h>
#include <lang/Object.h>

namespace audio
{

/** One recording of an AudioInput: its handle and its PCM data. */
class RecordInfo : public lang::Object
{
public:
	/** The recording's handle; -1 until assigned. */
	int m_handle;
	/** Reserved; stays 0. */
	int m_reserved;
	lang::Array<char> m_data;

	RecordInfo() : m_handle(-1), m_reserved(0) {}
	~RecordInfo() override;
};

} // audio

#endif

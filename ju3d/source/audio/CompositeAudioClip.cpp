/*
 * Plays several clips one after another as a single clip. The cursor passed to getData holds the
 * current part, so the clip keeps no playing position itself. The format is that of the first
 * part.
 */
#include <audio/CompositeAudioClip.h>

#include <audio/AudioClipCursor.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <stdint.h>

namespace audio
{

CompositeAudioClip::CompositeAudioClip(AudioOutput*, const lang::Array<lang::Ptr<AudioClip> >& parts) :
	m_parts(parts)
{
	// The format methods read m_parts[0] unchecked and rely on this.
	if (m_parts.size() == 0)
		lang::throwError(lang::Exception(lang::Format("CompositeAudioClip needs at least one part")));
	for (int i = 0; i < m_parts.size(); ++i)
		if (!m_parts[i])
			lang::throwError(lang::Exception(lang::Format("CompositeAudioClip part {0} is null", i)));
}

CompositeAudioClip::~CompositeAudioClip()
{
}

// Ends a read early at a part boundary: if 1000 bytes are asked and 300 are left, it returns 300
// and the next call starts the next part. Before any data is read it moves on at once, so an empty
// part does not look like the end.
int CompositeAudioClip::getData(void* buffer, int bytes, AudioClipCursor* cursor)
{
	if (!cursor)
		return 0;
	char* out = static_cast<char*>(buffer);
	int total = 0;
	while (total < bytes)
	{
		const int part = cursor->m_part;
		if (part < 0 || part >= m_parts.size())
			break;
		const int n = m_parts[part]->getData(out + total, bytes - total, cursor);
		if (n > 0)
		{
			total += n;
			continue;
		}
		if (part + 1 >= m_parts.size())
			break; // the last part has ended
		cursor->set(0, part + 1);
		if (total > 0)
			break;
	}
	return total;
}

int CompositeAudioClip::audioFormat() const {return m_parts[0]->audioFormat();}
int CompositeAudioClip::channels() const {return m_parts[0]->channels();}
int CompositeAudioClip::sampleRate() const {return m_parts[0]->sampleRate();}
int CompositeAudioClip::byteRate() const {return m_parts[0]->byteRate();}
int CompositeAudioClip::blockAlign() const {return m_parts[0]->blockAlign();}
int CompositeAudioClip::bitsPerSample() const {return m_parts[0]->bitsPerSample();}

// One part of unknown size (-1) makes the total unknown. The sum is kept in 64 bits and capped at
// the largest int.
int CompositeAudioClip::dataSize() const
{
	int64_t total = 0;
	for (int i = 0; i < m_parts.size(); ++i)
	{
		const int size = m_parts[i]->dataSize();
		if (size == -1)
			return -1;
		total += size;
	}
	return total > 0x7fffffff ? 0x7fffffff : int(total);
}

} // audio

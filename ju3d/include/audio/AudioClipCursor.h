#ifndef AUDIO_AUDIOCLIPCURSOR_H
#define AUDIO_AUDIOCLIPCURSOR_H

#include <lang/Object.h>

namespace audio
{

/**
 * Play position within a clip: a byte offset within the current part and,
 * for composite clips, the index of that part. A new cursor is (0, 0).
 */
class AudioClipCursor : public lang::Object
{
public:
	/** Byte offset within the current part of the clip. */
	int m_position;
	/** Part of a composite clip; 0 for plain clips. */
	int m_part;

	AudioClipCursor() : m_position(0), m_part(0) {}
	~AudioClipCursor() override;

	void set(int position, int part) {m_position = position; m_part = part;}
	int position() const {return m_position;}
	int part() const {return m_part;}
};

} // audio

#endif

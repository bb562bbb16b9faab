/*
 * Joins an input stream, from a file, a caller or a block of memory, with a reader that decodes
 * its format. The place in the data is kept in the caller's cursor and not in the clip, so several
 * cursors can read one clip at different places. A clip without a reader gives no data and reports
 * 0 for its format values.
 */
#include <audio/AudioClip.h>

#include <audio/AudioClipCursor.h>
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileInputStream.h>

namespace audio
{

AudioClip::AudioClip()
{
}

AudioClip::AudioClip(AudioOutput*, const lang::String& fileName)
{
	m_stream = new io::FileInputStream(fileName);
	m_reader = new AudioReader(m_stream, io::guessFileFormat(fileName));
}

AudioClip::AudioClip(AudioOutput*, io::InputStream* stream, io::FileFormat format) :
	m_stream(stream)
{
	m_reader = new AudioReader(m_stream, format);
}

AudioClip::AudioClip(AudioOutput*, const void* data, int bytes, const AudioConfiguration& format)
{
	// A negative size counts as an empty block.
	m_stream = new io::ByteArrayInputStream(data, bytes > 0 ? bytes : 0);
	m_reader = new AudioReader(m_stream, format);
}

AudioClip::~AudioClip()
{
	// The reader reads the stream: it goes first.
	m_reader = nullptr;
	m_stream = nullptr;
}

int AudioClip::getData(void* buffer, int bytes, AudioClipCursor* cursor)
{
	if (!m_reader || !cursor)
		return 0;
	const int n = m_reader->readData(buffer, cursor->m_position, bytes);
	// The cursor moves by what was really read: from 4096, a read that gives 1000 of 1024 bytes
	// leaves it at 5096. On 0 or a negative result it stays.
	if (n > 0)
		cursor->m_position += n;
	return n;
}

int AudioClip::audioFormat() const {return m_reader ? m_reader->audioFormat() : 0;}
int AudioClip::channels() const {return m_reader ? m_reader->channels() : 0;}
int AudioClip::sampleRate() const {return m_reader ? m_reader->sampleRate() : 0;}
int AudioClip::byteRate() const {return m_reader ? m_reader->byteRate() : 0;}
int AudioClip::blockAlign() const {return m_reader ? m_reader->blockAlign() : 0;}
int AudioClip::bitsPerSample() const {return m_reader ? m_reader->bitsPerSample() : 0;}
int AudioClip::dataSize() const {return m_reader ? m_reader->dataSize() : 0;}

AudioReader* AudioClip::reader() const
{
	return m_reader;
}

} // audio

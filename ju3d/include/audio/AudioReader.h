#ifndef AUDIO_AUDIOREADER_H
#define AUDIO_AUDIOREADER_H

#include <audio/AudioConfiguration.h>
#include <io/FileFormat.h>
#include <lang/Object.h>
#include <stdint.h>

struct mpg123_handle_struct;

namespace io {class InputStream;}

namespace audio
{

/**
 * Reads PCM data from a stream holding a WAV (RIFF PCM) file, an MP3 file
 * (decoded with libmpg123 in feed mode) or raw PCM of a format given by the
 * caller. The header is read by the constructor; afterwards the reader serves
 * PCM bytes by byte offset (random access).
 *
 * The stream is not owned: the clip that owns the reader owns the stream.
 *
 * An MP3 stream read at several play positions in turn (several voices on
 * one clip) gets a decoder per position, up to MAX_MP3_DECODERS, so that each
 * position goes on decoding where it stopped: a decoder that seeks must
 * rebuild the data that frames borrow from the frames before them, which
 * costs many frames of decoding and is exact only to the last bit.
 */
class AudioReader : public lang::Object
{
public:
	/** Number of MP3 readers alive; the first starts libmpg123, the last shuts it down. */
	static int sm_refCount;

	/** Reader without a stream; every field is 0. */
	AudioReader();

	/**
	 * Reader for a file format: 0 (raw data, all-zero configuration),
	 * io::FILEFORMAT_WAV or io::FILEFORMAT_MP3. Header errors are thrown.
	 */
	AudioReader(io::InputStream* stream, io::FileFormat format);

	/** Raw PCM reader of the given format. */
	AudioReader(io::InputStream* stream, const AudioConfiguration& format);

	~AudioReader() override;

	/** Clears every field and reads the header of the stream. */
	void reset(io::InputStream* stream, io::FileFormat format, const AudioConfiguration& config);

	/**
	 * Copies up to bytes PCM bytes from the given PCM byte offset.
	 * Returns the count copied; 0 at or past the end. Stream errors are thrown;
	 * the clip's voices treat them as the end of the clip.
	 */
	int readData(void* buffer, int offset, int bytes);

	int audioFormat() const {return m_audioFormat;}
	int channels() const {return m_channels;}
	int sampleRate() const {return m_sampleRate;}
	int byteRate() const {return m_byteRate;}
	int blockAlign() const {return m_blockAlign;}
	int bitsPerSample() const {return m_bitsPerSample;}
	/** PCM bytes available, or -1 for MP3 (the length shows only when decoding). */
	int dataSize() const {return m_dataSize;}
	/** Position of the first PCM byte in the stream (WAV and raw data). */
	int dataOffset() const {return m_dataOffset;}
	io::FileFormat fileFormat() const {return m_fileFormat;}

	/** Reads exactly bytes bytes or throws io::IOException "Failed to read {0} bytes from {1}". */
	static void readFully(io::InputStream* stream, void* buffer, int bytes);
	static int getUInt16LE(const void* data, int offset);
	static uint32_t getUInt32LE(const void* data, int offset);

private:
	io::InputStream* m_stream;
	io::FileFormat m_fileFormat;
	int m_audioFormat;
	int m_channels;
	int m_sampleRate;
	int m_byteRate;
	int m_blockAlign;
	int m_bitsPerSample;
	int m_dataSize;
	int m_dataOffset;
	/**
	 * One MP3 decoder in feed mode: the stream position of the next byte it
	 * takes and the PCM byte offset of the next byte it delivers (-1 unknown).
	 */
	struct Mp3Decoder
	{
		mpg123_handle_struct* handle;
		int64_t inputPosition;
		int64_t outputPosition;
		unsigned lastUse;
	};
	static const int MAX_MP3_DECODERS = 4;

	Mp3Decoder m_decoders[MAX_MP3_DECODERS];
	int m_decoderCount;
	unsigned m_useCount;
	/** Position of the stream while MP3 data is read from it. */
	int64_t m_streamPosition;
	bool m_mpgCounted;

	void readWavHeader();
	void initMp3();
	void readMp3Header();
	/** A new decoder that has read the stream's first frame header; throws (the header messages) on failure. */
	Mp3Decoder openMp3Decoder();
	/** The decoder to read PCM byte offset from: one already there, a new one, or the least recently used one. */
	Mp3Decoder* chooseMp3Decoder(int64_t offset);
	/** Reads up to bytes from the stream at position (seeking when the stream is elsewhere). */
	int readStreamAt(int64_t position, void* buffer, int bytes);
	int readMp3(void* buffer, int offset, int bytes);
	int readWav(void* buffer, int offset, int bytes);
	void closeMp3();

	AudioReader(const AudioReader&);
	AudioReader& operator=(const AudioReader&);
};

} // audio

#endif

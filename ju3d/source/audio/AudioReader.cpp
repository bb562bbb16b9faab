#include <audio/AudioReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace audio
{

int AudioReader::sm_refCount = 0;

namespace
{

/** Guards sm_refCount with the library start and shutdown it decides. */
std::mutex& libraryMutex()
{
	static std::mutex m;
	return m;
}

/** Bytes fed to the MP3 decoder at a time. */
const int FEED_BYTES = 2048;

/**
 * Frames an MP3 decoder decodes ahead of a position it seeks to. Layer III
 * frames take part of their data from the frames before them: up to 511
 * bytes back in MPEG 1, whose smallest frames hold some 60 bytes of their
 * own, and up to 255 bytes in MPEG 2 and 2.5, where a frame of 8 kbit/s holds
 * as few as 3 (so the data of one frame may lie 85 frames back). Too few
 * frames give wrong samples, up to full scale, after a seek.
 */
const long MP3_PREFRAMES_MPEG1 = 16;
const long MP3_PREFRAMES_MPEG2 = 96;

[[noreturn]] void throwIO(const char* pattern, const io::InputStream* stream)
{
	lang::throwError(io::IOException(lang::Format(pattern, lang::printable(stream->toString()))));
}

} // namespace

AudioReader::AudioReader() :
	m_stream(nullptr),
	m_fileFormat(io::FileFormat(0)),
	m_audioFormat(0),
	m_channels(0),
	m_sampleRate(0),
	m_byteRate(0),
	m_blockAlign(0),
	m_bitsPerSample(0),
	m_dataSize(0),
	m_dataOffset(0),
	m_decoders(),
	m_decoderCount(0),
	m_useCount(0),
	m_streamPosition(0),
	m_mpgCounted(false)
{
}

AudioReader::AudioReader(io::InputStream* stream, io::FileFormat format) :
	AudioReader()
{
	reset(stream, format, AudioConfiguration());
}

AudioReader::AudioReader(io::InputStream* stream, const AudioConfiguration& format) :
	AudioReader()
{
	reset(stream, io::FileFormat(0), format);
}

AudioReader::~AudioReader()
{
	closeMp3();
}

void AudioReader::reset(io::InputStream* stream, io::FileFormat format, const AudioConfiguration& config)
{
	closeMp3();
	if (!stream)
		lang::throwError(io::IOException(lang::Format("No stream to read audio from")));
	m_stream = stream;
	m_fileFormat = format;
	m_audioFormat = 0;
	m_channels = 0;
	m_sampleRate = 0;
	m_byteRate = 0;
	m_blockAlign = 0;
	m_bitsPerSample = 0;
	m_dataSize = 0;
	m_dataOffset = 0;
	m_streamPosition = 0;

	switch (format)
	{
	case 0: {
		m_audioFormat = 1;
		m_channels = config.channels;
		m_sampleRate = config.samplesPerSecond;
		m_bitsPerSample = config.bitsPerSample;
		m_blockAlign = m_bitsPerSample * m_channels / 8;
		m_byteRate = m_blockAlign * m_sampleRate;
		const int avail = stream->available();
		m_dataSize = avail > 0 ? avail : 0;
		m_dataOffset = 0;
		m_fileFormat = io::FILEFORMAT_WAV;
		break;
	}
	case io::FILEFORMAT_MP3:
		initMp3();
		try
		{
			readMp3Header();
		}
		catch (...)
		{
			closeMp3();
			throw;
		}
		break;
	case io::FILEFORMAT_WAV:
		readWavHeader();
		break;
	default:
		throwIO("Unsupported audio file format while reading {0}", stream);
	}
}

int AudioReader::readData(void* buffer, int offset, int bytes)
{
	if (!m_stream || bytes <= 0 || offset < 0)
		return 0;
	switch (m_fileFormat)
	{
	case io::FILEFORMAT_WAV:
		return readWav(buffer, offset, bytes);
	case io::FILEFORMAT_MP3:
		return readMp3(buffer, offset, bytes);
	default:
		throwIO("Unsupported audio file format while reading {0}", m_stream);
	}
}

void AudioReader::readFully(io::InputStream* stream, void* buffer, int bytes)
{
	char* p = static_cast<char*>(buffer);
	int done = 0;
	while (done < bytes)
	{
		const int n = stream->read(p + done, bytes - done);
		if (n <= 0)
			lang::throwError(io::IOException(lang::Format("Failed to read {0} bytes from {1}", bytes, lang::printable(stream->toString()))));
		done += n;
	}
}

int AudioReader::getUInt16LE(const void* data, int offset)
{
	const unsigned char* p = static_cast<const unsigned char*>(data) + offset;
	return p[0] | (p[1] << 8);
}

uint32_t AudioReader::getUInt32LE(const void* data, int offset)
{
	const unsigned char* p = static_cast<const unsigned char*>(data) + offset;
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void AudioReader::readWavHeader()
{
	// Chunk sizes are unsigned 32-bit values: positions are computed in 64 bits
	// against the length of the stream, so a huge or lying size ends the scan
	// at the end of the file instead of skipping backwards or wrapping around.
	int64_t length = m_stream->available();
	if (length < 0)
		length = 0x7fffffff; // a stream that cannot tell: read until it ends
	int64_t pos = 0;

	unsigned char head[16];
	readFully(m_stream, head, 12);
	pos += 12;
	if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
		lang::throwError(lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported")));

	bool fmtSeen = false;
	while (pos < length)
	{
		readFully(m_stream, head, 8);
		pos += 8;
		const uint32_t size = getUInt32LE(head, 4);
		int64_t skip = int64_t(size) + (size & 1);

		if (std::memcmp(head, "fmt ", 4) == 0)
		{
			if (size < 16)
				lang::throwError(io::IOException(lang::Format("WAV fmt chunk of {0} bytes is shorter than 16 bytes in {1}", double(size), lang::printable(m_stream->toString()))));
			unsigned char fmt[16];
			readFully(m_stream, fmt, 16);
			pos += 16;
			skip -= 16;
			const int audioFormat = getUInt16LE(fmt, 0);
			if (audioFormat != 1)
				lang::throwError(lang::Exception(lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", audioFormat)));
			m_audioFormat = audioFormat;
			m_channels = getUInt16LE(fmt, 2);
			m_sampleRate = int(getUInt32LE(fmt, 4) & 0x7fffffffu);
			m_byteRate = int(getUInt32LE(fmt, 8) & 0x7fffffffu);
			m_blockAlign = getUInt16LE(fmt, 12);
			m_bitsPerSample = getUInt16LE(fmt, 14);
			fmtSeen = true;
		}
		else if (std::memcmp(head, "data", 4) == 0)
		{
			if (!fmtSeen)
				lang::throwError(lang::Exception(lang::Format("Missing fmt chunk before data chunk in wav file")));
			// A size beyond the end of the stream (a truncated file, or a
			// placeholder size of a file written while recording) gives the
			// bytes that are really there.
			int64_t dataSize = size;
			if (dataSize > length - pos)
				dataSize = length - pos;
			m_dataSize = int(dataSize);
			m_dataOffset = int(pos);
			return;
		}

		if (skip > length - pos)
			break; // the chunk runs past the end of the file: no data chunk follows
		if (skip > 0)
		{
			if (m_stream->skip(int(skip)) != int(skip))
				break;
			pos += skip;
		}
	}
	m_dataSize = 0;
	m_dataOffset = 0;
}

int AudioReader::readWav(void* buffer, int offset, int bytes)
{
	if (offset >= m_dataSize)
		return 0;
	int n = m_dataSize - offset;
	if (n > bytes)
		n = bytes;
	if (!m_stream->seek(m_dataOffset + offset, io::InputStream::SEEKMODE_SET))
		return 0;
	const int got = m_stream->read(buffer, n);
	return got > 0 ? got : 0;
}

void AudioReader::initMp3()
{
	std::lock_guard<std::mutex> lock(libraryMutex());
	if (sm_refCount == 0 && mpg123_init() != MPG123_OK)
		throwIO("Failed to initialize MPG123 while reading {0}", m_stream);
	++sm_refCount;
	m_mpgCounted = true;
}

void AudioReader::closeMp3()
{
	for (int i = 0; i < m_decoderCount; ++i)
		mpg123_delete(m_decoders[i].handle);
	m_decoderCount = 0;
	if (m_mpgCounted)
	{
		m_mpgCounted = false;
		std::lock_guard<std::mutex> lock(libraryMutex());
		if (--sm_refCount == 0)
			mpg123_exit();
	}
}

int AudioReader::readStreamAt(int64_t position, void* buffer, int bytes)
{
	if (position != m_streamPosition)
	{
		if (position < 0 || position > 0x7fffffff || !m_stream->seek(int(position), io::InputStream::SEEKMODE_SET))
		{
			m_streamPosition = -1; // unknown: the next read seeks again
			return 0;
		}
		m_streamPosition = position;
	}
	const int count = m_stream->read(buffer, bytes);
	if (count > 0)
		m_streamPosition += count;
	return count;
}

AudioReader::Mp3Decoder AudioReader::openMp3Decoder()
{
	struct HandleGuard
	{
		mpg123_handle* handle;
		~HandleGuard() {if (handle) mpg123_delete(handle);}
	};

	int error = MPG123_OK;
	HandleGuard guard = {mpg123_new(nullptr, &error)};
	if (!guard.handle || error != MPG123_OK)
		throwIO("Failed to allocate MPG123 while reading {0}", m_stream);
	// The library's own notes on standard error are not wanted.
	mpg123_param(guard.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
	if (mpg123_open_feed(guard.handle) != MPG123_OK)
		throwIO("Failed to open MPG123 feed while reading {0}", m_stream);

	unsigned char input[FEED_BYTES];
	int64_t position = 0;
	for (;;)
	{
		const int count = readStreamAt(position, input, FEED_BYTES);
		if (count <= 0)
			throwIO("Failed to read MP3 header while reading {0}", m_stream);
		position += count;
		const int result = mpg123_decode(guard.handle, input, size_t(count), nullptr, 0, nullptr);
		if (result == MPG123_NEW_FORMAT)
			break;
		if (result != MPG123_NEED_MORE)
			throwIO("Failed to read MP3 header while reading {0}", m_stream);
	}
	mpg123_frameinfo info;
	const bool mpeg1 = mpg123_info(guard.handle, &info) == MPG123_OK && info.version == MPG123_1_0;
	mpg123_param(guard.handle, MPG123_PREFRAMES, mpeg1 ? MP3_PREFRAMES_MPEG1 : MP3_PREFRAMES_MPEG2, 0.0);
	Mp3Decoder decoder = {guard.handle, position, 0, ++m_useCount};
	guard.handle = nullptr;
	return decoder;
}

void AudioReader::readMp3Header()
{
	m_decoders[0] = openMp3Decoder();
	m_decoderCount = 1;

	long rate = 0;
	int channels = 0;
	int encoding = 0;
	mpg123_getformat(m_decoders[0].handle, &rate, &channels, &encoding);
	m_sampleRate = int(rate);
	m_channels = channels;
	if ((encoding & MPG123_ENC_8) == MPG123_ENC_8)
		m_bitsPerSample = 8;
	else if (encoding & MPG123_ENC_16)
		m_bitsPerSample = 16;
	else if (encoding & MPG123_ENC_32)
		m_bitsPerSample = 32;
	else
		throwIO("Invalid bits per sample while reading {0}", m_stream);
	m_audioFormat = 0;
	m_dataSize = -1;
}

AudioReader::Mp3Decoder* AudioReader::chooseMp3Decoder(int64_t offset)
{
	// A decoder that stopped right there goes on without seeking.
	for (int i = 0; i < m_decoderCount; ++i)
		if (m_decoders[i].outputPosition == offset)
			return &m_decoders[i];
	if (m_decoderCount < MAX_MP3_DECODERS)
	{
		try
		{
			m_decoders[m_decoderCount] = openMp3Decoder();
			return &m_decoders[m_decoderCount++];
		}
		catch (const lang::Throwable&)
		{
			// Without a new decoder an existing one seeks.
		}
	}
	Mp3Decoder* oldest = &m_decoders[0];
	for (int i = 1; i < m_decoderCount; ++i)
		if (m_decoders[i].lastUse < oldest->lastUse)
			oldest = &m_decoders[i];
	return oldest;
}

int AudioReader::readMp3(void* buffer, int offset, int bytes)
{
	const int frameBytes = (m_bitsPerSample / 8) * m_channels;
	if (m_decoderCount == 0 || frameBytes <= 0)
		return 0;
	Mp3Decoder* decoder = chooseMp3Decoder(offset);
	decoder->lastUse = ++m_useCount;
	mpg123_handle* mpg = decoder->handle;
	unsigned char input[FEED_BYTES];

	// The decoder's own position (mpg123_tell) is not used: near the end of
	// a stream whose length its header states, it tells the end while
	// decoded samples are still waiting to be delivered.
	if (decoder->outputPosition != offset)
	{
		// The decoder asks for more input while it looks for the frame. Near
		// the start of a stream it may answer with an earlier position than the
		// one asked for, but then skips to the asked sample itself while
		// decoding; waiting for the exact position would read the whole stream.
		const off_t frame = offset / frameBytes;
		decoder->outputPosition = -1; // unknown until the seek is done
		off_t inputOffset = 0;
		off_t result = mpg123_feedseek(mpg, frame, SEEK_SET, &inputOffset);
		while (result == MPG123_NEED_MORE)
		{
			const int count = readStreamAt(decoder->inputPosition, input, FEED_BYTES);
			if (count <= 0)
				return 0;
			decoder->inputPosition += count;
			mpg123_feed(mpg, input, size_t(count));
			result = mpg123_feedseek(mpg, frame, SEEK_SET, &inputOffset);
		}
		if (result < 0 || inputOffset < 0)
			return 0;
		// The next input the decoder takes must come from there.
		decoder->inputPosition = inputOffset;
		decoder->outputPosition = int64_t(frame) * frameBytes;
	}

	unsigned char* out = static_cast<unsigned char*>(buffer);
	size_t done = 0;
	int result = mpg123_decode(mpg, nullptr, 0, out, size_t(bytes), &done);
	int written = int(done);
	while (result == MPG123_NEED_MORE && written < bytes)
	{
		const int count = readStreamAt(decoder->inputPosition, input, FEED_BYTES);
		if (count <= 0)
			break;
		decoder->inputPosition += count;
		done = 0;
		result = mpg123_decode(mpg, input, size_t(count), out + written, size_t(bytes - written), &done);
		written += int(done);
	}
	decoder->outputPosition += written;
	return written;
}

} // audio

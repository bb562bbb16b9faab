/*
 * Writes PCM samples to a WAV file: a 44-byte header built in memory, then the data unchanged.
 * write accepts only names that io::guessFileFormat takes for WAV and throws for others before a
 * file is opened.
 */
#include <audio/AudioWriter.h>

#include <io/FileFormat.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <stdint.h>

namespace audio
{

namespace
{

// Stores the low 16 bits, lowest byte first, whatever the byte order of the machine; higher bits
// are dropped.
void put16(unsigned char* p, uint32_t v)
{
	p[0] = (unsigned char)(v);
	p[1] = (unsigned char)(v >> 8);
}

void put32(unsigned char* p, uint32_t v)
{
	put16(p, v);
	put16(p + 2, v >> 16);
}

} // namespace

void AudioWriter::write(const lang::String& fileName, const AudioConfiguration& format, const void* data, int bytes)
{
	if (io::guessFileFormat(fileName) != io::FILEFORMAT_WAV)
		lang::throwError(lang::Exception(lang::Format("Trying to write unsupported audio fileformat")));
	writeWav(fileName, format, data, bytes);
}

void AudioWriter::writeWav(const lang::String& fileName, const AudioConfiguration& format, const void* data, int bytes)
{
	// Zero bytes are allowed, even with null data, and give a file with just the header.
	if (bytes < 0 || (bytes > 0 && !data))
		lang::throwError(lang::Exception(lang::Format("Invalid audio data of {0} bytes for {1}", bytes, fileName)));

	const uint32_t channels = uint32_t(format.channels);
	const uint32_t rate = uint32_t(format.samplesPerSecond);
	const uint32_t bits = uint32_t(format.bitsPerSample);
	unsigned char h[44];
	h[0] = 'R'; h[1] = 'I'; h[2] = 'F'; h[3] = 'F';
	// Counts what follows the first 8 bytes, so 36 header bytes plus the data: 1036 for 1000
	// bytes.
	put32(h + 4, uint32_t(bytes) + 36);
	h[8] = 'W'; h[9] = 'A'; h[10] = 'V'; h[11] = 'E';
	h[12] = 'f'; h[13] = 'm'; h[14] = 't'; h[15] = ' ';
	put32(h + 16, 16);
	put16(h + 20, 1);
	put16(h + 22, channels);
	put32(h + 24, rate);
	// Bytes per second: 2 channels at 44100 Hz and 16 bits give 176400, with 4 bytes per sample
	// frame below.
	put32(h + 28, channels * rate * bits / 8);
	put16(h + 32, bits * channels / 8);
	put16(h + 34, bits);
	h[36] = 'd'; h[37] = 'a'; h[38] = 't'; h[39] = 'a';
	put32(h + 40, uint32_t(bytes));

	io::FileOutputStream out(fileName);
	out.write(h, 44);
	if (bytes > 0)
		out.write(data, bytes);
}

} // audio

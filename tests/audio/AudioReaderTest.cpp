/*
 * Checks how audio data is found in WAV files, raw files and memory, and how it is then read by
 * byte offset. Most tests build a file image from chunks, open it through AudioReader directly or
 * through an AudioClip, and compare the header fields and bytes with what went in. Reads past the
 * data's end must come back short or empty, while malformed headers must raise an exception with
 * an exact message. Clip reads keep their place in a cursor, so one clip can serve several
 * readers.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

using namespace audiotest;
using audio::AudioClip;
using audio::AudioReader;

namespace
{

// One file image and the header values it must yield; a file whose data chunk cannot be reached
// expects 0 for both dataSize and dataOffset.
struct WavCase
{
	const char* name;
	Bytes file;
	int channels;
	int rate;
	int bits;
	int dataSize;
	int dataOffset;
};

// Takes b by value and extends the copy. Bytes already in b stay as they are, so a size field
// written earlier does not count the added ones.
Bytes withTrailing(Bytes b, const Bytes& more)
{
	b.insert(b.end(), more.begin(), more.end());
	return b;
}

} // namespace

TEST(AudioReader, WavHeaderTable)
{
	const Bytes pcm = ramp(100);
	const Bytes fmt = chunk("fmt ", fmtContent(1, 2, 44100, 16));
	Bytes hugeData = riff({fmt});
	hugeData = withTrailing(hugeData, chunkHead("data", 0xFFFFFFF0u));
	hugeData = withTrailing(hugeData, pcm);
	// As a signed 32-bit number this size is negative, yet the reader must still deliver the 100
	// bytes that are there.
	Bytes negativeData = withTrailing(withTrailing(riff({fmt}), chunkHead("data", 0x80000001u)), pcm);

	// A plain file has its data at 12 + 8 + 16 + 8 = 44. A chunk of odd length is followed by a
	// pad byte, so a LIST of 7 bytes adds 8 + 7 + 1 = 16 and moves the data to 60. In the "huge
	// chunk" row, size plus pad byte would wrap to 0 in 32 bits and make the data chunk appear
	// right behind the junk header; the expected zeros rule that out.
	const WavCase cases[] = {
		{"plain", riff({fmt, chunk("data", pcm)}), 2, 44100, 16, 100, 44},
		{"odd LIST before fmt", riff({chunk("LIST", ramp(7)), fmt, chunk("data", pcm)}), 2, 44100, 16, 100, 60},
		{"odd LIST between fmt and data", riff({fmt, chunk("LIST", ramp(3)), chunk("data", pcm)}), 2, 44100, 16, 100, 56},
		{"fmt of 18 bytes", riff({chunk("fmt ", fmtContent(1, 1, 22050, 8, 18)), chunk("data", pcm)}), 1, 22050, 8, 100, 46},
		{"fmt of 40 bytes", riff({chunk("fmt ", fmtContent(1, 2, 48000, 16, 40)), chunk("data", pcm)}), 2, 48000, 16, 100, 68},
		{"no data chunk", riff({fmt, chunk("LIST", ramp(10))}), 2, 44100, 16, 0, 0},
		{"data size beyond the file", hugeData, 2, 44100, 16, 100, 44},
		{"data size above 2 GB", negativeData, 2, 44100, 16, 100, 44},
		{"huge chunk before data", withTrailing(riff({fmt}), withTrailing(chunkHead("junk", 0xFFFFFFFFu), chunk("data", pcm))), 2, 44100, 16, 0, 0},
		{"chunk of 2 GB before data", withTrailing(riff({fmt}), withTrailing(chunkHead("junk", 0x80000000u), chunk("data", pcm))), 2, 44100, 16, 0, 0},
	};
	for (const WavCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(c.file.data(), int(c.file.size()));
		lang::Ptr<AudioReader> r = new AudioReader(in, io::FILEFORMAT_WAV);
		EXPECT_EQ(1, r->audioFormat());
		EXPECT_EQ(c.channels, r->channels());
		EXPECT_EQ(c.rate, r->sampleRate());
		EXPECT_EQ(c.bits, r->bitsPerSample());
		EXPECT_EQ(c.channels * c.bits / 8, r->blockAlign());
		EXPECT_EQ(c.channels * c.bits / 8 * c.rate, r->byteRate());
		EXPECT_EQ(c.dataSize, r->dataSize());
		EXPECT_EQ(c.dataOffset, r->dataOffset());
		if (c.dataSize > 0)
		{
			unsigned char buf[200];
			// Asks for 200 bytes where 100 exist, so the read must stop at the end of the data.
			ASSERT_EQ(c.dataSize, r->readData(buf, 0, 200));
			EXPECT_EQ(0, std::memcmp(buf, pcm.data(), size_t(c.dataSize)));
		}
	}
}

TEST(AudioReader, WavHeaderErrors)
{
	TempDir dir;
	const Bytes pcm = ramp(16);
	const Bytes fmt = chunk("fmt ", fmtContent(1, 2, 44100, 16));
	struct ErrorCase
	{
		const char* name;
		Bytes file;
		std::string message;
		bool io;
	};
	const std::string p = dir.dir() + "/";
	// The flag io says whether an IOException is due, as for truncated files and a short fmt
	// chunk, or another lang::Exception, as for content that is refused. Messages of the first
	// kind carry the path, so p must match the paths dir.write returns.
	const ErrorCase cases[] = {
		{"data.wav", riff({chunk("data", pcm), fmt}), "Missing fmt chunk before data chunk in wav file", false},
		{"float.wav", riff({chunk("fmt ", fmtContent(3, 2, 44100, 32)), chunk("data", pcm)}), "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3", false},
		{"ext.wav", riff({chunk("fmt ", fmtContent(0xFFFE, 2, 44100, 16, 40)), chunk("data", pcm)}), "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe", false},
		{"notriff.wav", withTrailing(Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, fmt), "Only RIFF/WAVE sounds are currently supported", false},
		{"notwave.wav", withTrailing(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, fmt), "Only RIFF/WAVE sounds are currently supported", false},
		{"short.wav", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'}, "Failed to read 12 bytes from " + p + "short.wav", true},
		{"chunkhead.wav", withTrailing(riff({}), Bytes{'f', 'm', 't'}), "Failed to read 8 bytes from " + p + "chunkhead.wav", true},
		{"fmt14.wav", riff({chunk("fmt ", Bytes(14, 1)), chunk("data", pcm)}), "WAV fmt chunk of 14 bytes is shorter than 16 bytes in " + p + "fmt14.wav", true},
		{"fmttrunc.wav", withTrailing(riff({}), withTrailing(chunkHead("fmt ", 16), Bytes(6, 1))), "Failed to read 16 bytes from " + p + "fmttrunc.wav", true},
		{"empty.wav", Bytes(), "Failed to read 12 bytes from " + p + "empty.wav", true},
	};
	for (const ErrorCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::string path = dir.write(c.name, c.file);
		try
		{
			lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(path.c_str()));
			ADD_FAILURE() << "no exception";
		}
		catch (const io::IOException& e)
		{
			EXPECT_TRUE(c.io);
			EXPECT_EQ(c.message, text(e));
		}
		catch (const lang::Exception& e)
		{
			EXPECT_FALSE(c.io);
			EXPECT_EQ(c.message, text(e));
		}
	}
}

TEST(AudioReader, ReadsAtByteOffsets)
{
	TempDir dir;
	const Bytes pcm = ramp(5000);
	const std::string path = dir.write("a.wav", wav16(pcm, 2, 44100));
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(path.c_str()));
	ASSERT_EQ(5000, clip->dataSize());
	AudioReader* r = clip->reader();
	std::vector<unsigned char> buf(4096);
	// Only 100 bytes are left from offset 4900. Offsets at or past the end, and negative ones,
	// give 0 and no exception.
	EXPECT_EQ(100, r->readData(buf.data(), 5000 - 100, 4096));
	EXPECT_EQ(0, std::memcmp(buf.data(), pcm.data() + 4900, 100));
	EXPECT_EQ(0, r->readData(buf.data(), 5000, 4096));
	EXPECT_EQ(0, r->readData(buf.data(), 7000, 4096));
	EXPECT_EQ(0, r->readData(buf.data(), -4, 4096));
	// Offset 10 is no multiple of the 4-byte block and lies before the earlier reads: the reader
	// must go back and must not round.
	EXPECT_EQ(4096, r->readData(buf.data(), 10, 4096));
	EXPECT_EQ(0, std::memcmp(buf.data(), pcm.data() + 10, 4096));

	// Two cursors read independently.
	lang::Ptr<audio::AudioClipCursor> a = new audio::AudioClipCursor;
	lang::Ptr<audio::AudioClipCursor> b = new audio::AudioClipCursor;
	unsigned char x[8], y[8];
	EXPECT_EQ(8, clip->getData(x, 8, a));
	// Overwrites x, which therefore ends up with bytes 8 to 15, while b still begins at byte 0.
	EXPECT_EQ(8, clip->getData(x, 8, a));
	EXPECT_EQ(8, clip->getData(y, 8, b));
	EXPECT_EQ(16, a->position());
	EXPECT_EQ(8, b->position());
	EXPECT_EQ(0, std::memcmp(x, pcm.data() + 8, 8));
	EXPECT_EQ(0, std::memcmp(y, pcm.data(), 8));
}

TEST(AudioReader, RawClips)
{
	const Bytes pcm = ramp(1000);
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, pcm.data(), 1000, audio::AudioConfiguration(2, 16, 22050));
	EXPECT_EQ(1, clip->audioFormat());
	EXPECT_EQ(2, clip->channels());
	EXPECT_EQ(16, clip->bitsPerSample());
	EXPECT_EQ(4, clip->blockAlign());
	EXPECT_EQ(4 * 22050, clip->byteRate());
	EXPECT_EQ(22050, clip->sampleRate());
	EXPECT_EQ(1000, clip->dataSize());
	EXPECT_EQ(io::FILEFORMAT_WAV, clip->reader()->fileFormat());

	lang::Ptr<audio::AudioClipCursor> cur = new audio::AudioClipCursor;
	unsigned char buf[600];
	EXPECT_EQ(600, clip->getData(buf, 600, cur));
	// The second read gets the 400 bytes that remain and puts them at the start of buf, hence the
	// comparison with pcm from 600 on.
	EXPECT_EQ(400, clip->getData(buf, 600, cur));
	EXPECT_EQ(0, std::memcmp(buf, pcm.data() + 600, 400));
	EXPECT_EQ(0, clip->getData(buf, 600, cur));
	EXPECT_EQ(1000, cur->position());
}

TEST(AudioReader, FileFormatBySuffix)
{
	TempDir dir;
	// The content is a plain ramp and no PNG image, so the suffix alone leads to the refusal.
	const std::string png = dir.write("x.png", ramp(64));
	try
	{
		lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(png.c_str()));
		ADD_FAILURE() << "no exception";
	}
	catch (const io::IOException& e)
	{
		EXPECT_EQ("Unsupported audio file format while reading " + png, text(e));
	}

	// A suffix that names no format: raw data with an all-zero format.
	const std::string raw = dir.write("x.pcm", ramp(64));
	lang::Ptr<AudioClip> clip = new AudioClip(nullptr, lang::String(raw.c_str()));
	EXPECT_EQ(64, clip->dataSize());
	EXPECT_EQ(0, clip->channels());
	EXPECT_EQ(0, clip->bitsPerSample());
	EXPECT_EQ(0, clip->sampleRate());
	EXPECT_EQ(1, clip->audioFormat());
	unsigned char buf[100];
	lang::Ptr<audio::AudioClipCursor> cur = new audio::AudioClipCursor;
	// Reading works by bytes here, although the channel and bit counts of 0 give no usable block
	// size.
	EXPECT_EQ(64, clip->getData(buf, 100, cur));

	// The reader refuses a format other than raw, WAV and MP3.
	lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(buf, 10);
	EXPECT_THROW(AudioReader(in, io::FILEFORMAT_PNG), io::IOException);
	EXPECT_THROW(AudioReader(nullptr, io::FILEFORMAT_WAV), io::IOException);
	EXPECT_THROW(AudioReader(nullptr, audio::AudioConfiguration(1, 8, 8000)), io::IOException);
}

TEST(AudioReader, MissingFileFails)
{
	// The suffix is a supported one, so the exception comes from the missing file and not from the
	// format.
	EXPECT_THROW(AudioClip(nullptr, lang::String("/nonexistent/ju-audio/x.wav")), io::IOException);
}

TEST(AudioReader, LittleEndianFields)
{
	const unsigned char b[] = {0x34, 0x12, 0xff, 0xee, 0xdd, 0xcc};
	// The low byte comes first: 0x34 + 0x12 * 256 = 0x1234. The 32-bit value has its top bit set
	// and must stay unsigned; it also starts at offset 2, which is no multiple of 4.
	EXPECT_EQ(0x1234, AudioReader::getUInt16LE(b, 0));
	EXPECT_EQ(0xccddeeffu, AudioReader::getUInt32LE(b, 2));
	// A reader built without a stream acts as an empty one: reading gives 0 and does not throw.
	AudioReader empty;
	EXPECT_EQ(0, empty.dataSize());
	EXPECT_EQ(0, empty.channels());
	unsigned char buf[4];
	EXPECT_EQ(0, empty.readData(buf, 0, 4));
}

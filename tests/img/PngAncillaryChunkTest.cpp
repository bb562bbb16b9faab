// Ancillary PNG chunks the reader has no use for (texts, suggested palettes,
// calibrations, profiles, Exif data, ...): a chunk that declares about 1 GiB in
// a file of 57 bytes is refused at the end of the data without libpng first
// allocating what the length field claims; chunks of sensible size are passed
// over and the image reads as without them.
#include "Support.h"
#include <sys/resource.h>
#include <zlib.h>
#include <cstdio>
#include <cstring>

using namespace fixtures;
using support::MemoryStream;
using support::messageOf;
using support::readArgb;

namespace
{

// Limits the process's data memory (heap and private mappings, RLIMIT_DATA) to
// what it has mapped now plus headroom bytes, while the object lives.
class DataMemoryLimit
{
public:
	explicit DataMemoryLimit(rlim_t headroom)
	{
		getrlimit(RLIMIT_DATA, &m_old);
		struct rlimit limit = m_old;
		limit.rlim_cur = mappedDataBytes() + headroom;
		m_set = mappedDataBytes() > 0 && (m_old.rlim_max == RLIM_INFINITY || limit.rlim_cur <= m_old.rlim_max) &&
			setrlimit(RLIMIT_DATA, &limit) == 0;
	}
	~DataMemoryLimit() { setrlimit(RLIMIT_DATA, &m_old); }

	bool set() const { return m_set; }

private:
	struct rlimit	m_old;
	bool			m_set;

	// VmData of /proc/self/status, in bytes; 0 when unknown.
	static rlim_t mappedDataBytes()
	{
		FILE* f = fopen("/proc/self/status", "r");
		if (!f)
			return 0;
		char line[256];
		unsigned long long kb = 0;
		while (fgets(line, sizeof(line), f))
		{
			if (sscanf(line, "VmData: %llu kB", &kb) == 1)
				break;
		}
		fclose(f);
		return rlim_t(kb) * 1024;
	}
};

void put32(Bytes& f, uint32_t v)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		f.push_back(uint8_t(v >> shift));
}

const size_t SIGNATURE_AND_IHDR = 8 + 25;

// file with a chunk of type and data inserted behind its IHDR; the chunk's
// length field says declared bytes, and its CRC is written only when the data is
// all there.
Bytes withChunk(const Bytes& file, const char* type, const std::string& data, uint32_t declared)
{
	Bytes chunk;
	put32(chunk, declared);
	chunk.insert(chunk.end(), type, type + 4);
	chunk.insert(chunk.end(), data.begin(), data.end());
	if (declared == data.size())
		put32(chunk, uint32_t(crc32(0, chunk.data() + 4, uInt(4 + data.size()))));
	Bytes f(file.begin(), file.begin() + SIGNATURE_AND_IHDR);
	f.insert(f.end(), chunk.begin(), chunk.end());
	f.insert(f.end(), file.begin() + SIGNATURE_AND_IHDR, file.end());
	return f;
}

const char* const UNREAD_CHUNKS[] = {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "eXIf", "iCCP", "sCAL", "hIST", "tIME", "pHYs", "sTER"};

} // namespace

TEST(PngReader, AncillaryChunksDeclaringAGibibyteAreRefusedWithinSmallMemory)
{
	PngOptions o;
	o.width = 1;
	o.height = 1;
	const Bytes image = png(o, {Bytes(3, 0x40)});
	ASSERT_EQ(std::string(image.begin() + 12, image.begin() + 16), "IHDR");
	const Bytes header(image.begin(), image.begin() + SIGNATURE_AND_IHDR);
	for (const char* type : UNREAD_CHUNKS)
	{
		// 57 bytes: signature, IHDR, then 16 of the 0x3FFFFFFF bytes the chunk declares.
		const Bytes file = withChunk(header, type, std::string("Comment\0abcdefgh", 16), 0x3FFFFFFF);
		ASSERT_EQ(file.size(), 57u);
		std::string message;
		{
			// 64 MiB more than the test has now: a small image's worth under any sanitizer,
			// a sixteenth of what the chunk declares.
			DataMemoryLimit limit(64u << 20);
			if (!limit.set())
				GTEST_SKIP() << "cannot limit the data memory";
			message = messageOf<io::IOException>([&] { MemoryStream in(file); img::ImageReader r(&in, io::FILEFORMAT_PNG); });
		}
		EXPECT_EQ(message, "PNG mem could not be read: unexpected end of data") << type;
	}
}

TEST(PngReader, AncillaryChunksAreSkippedAndTheImageStillReads)
{
	PngOptions o;
	o.colorType = PNG_COLOR_TYPE_PALETTE;
	o.width = 2;
	o.height = 1;
	o.palette = {png_color{10, 20, 30}, png_color{40, 50, 60}};
	o.trns = {0x80};
	const Bytes plain = png(o, {{0, 1}});
	const std::vector<uint32_t> expected = readArgb(plain, io::FILEFORMAT_PNG);
	ASSERT_EQ(expected, (std::vector<uint32_t>{0x800A141Eu, 0xFF28323Cu}));
	Bytes file = withChunk(plain, "tEXt", std::string("Title\0two pixels", 16), 16);
	file = withChunk(file, "pHYs", std::string("\0\0\x0B\x13\0\0\x0B\x13\x01", 9), 9);
	file = withChunk(file, "sPLT", std::string("p\0\x08\x01\x02\x03\x04\0\x01", 9), 9);
	EXPECT_EQ(readArgb(file, io::FILEFORMAT_PNG), expected);
	MemoryStream in(file);
	img::ImageReader r(&in, io::FILEFORMAT_PNG);
	EXPECT_EQ(r.format(), gr::SurfaceFormat::P8);
	EXPECT_EQ(r.paletteData()[3], 0x80);
	EXPECT_EQ(r.paletteData()[7], 0xFF);
}

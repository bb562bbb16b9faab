/*
 * Writes WAV files into a temporary folder and checks them byte by byte, with the expected header
 * worked out by hand. One file is also read back through AudioClip, so the writer and the reader
 * must agree on the format. The other cases cover an empty mono file and the arguments the writer
 * must turn down with an exception.
 */
#include "audio/AudioTestUtil.h"

#include <audio/AudioClip.h>
#include <audio/AudioWriter.h>
#include <io/FileNotFoundException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

using namespace audiotest;
using audio::AudioConfiguration;
using audio::AudioWriter;

TEST(AudioWriter, HeaderByteForByte)
{
	TempDir dir;
	const std::string path = dir.path("out.wav");
	const Bytes pcm = ramp(1000, 3);
	AudioWriter::write(lang::String(path.c_str()), AudioConfiguration(2, 16, 44100), pcm.data(), 1000);
	const Bytes file = readFile(path);
	ASSERT_EQ(1044u, file.size());
	// The first size counts all that follows it: 4 for WAVE, 24 for the fmt chunk, 8 for the data
	// chunk's head and 1000 bytes of samples, 1036 or 0x040c.
	const unsigned char header[44] = {
		'R', 'I', 'F', 'F', 0x0c, 0x04, 0x00, 0x00, // 1036
		'W', 'A', 'V', 'E',
		'f', 'm', 't', ' ', 16, 0, 0, 0,
		1, 0,                                       // PCM
		2, 0,                                       // channels
		0x44, 0xac, 0x00, 0x00,                     // 44100
		0x10, 0xb1, 0x02, 0x00,                     // 176400 = 4 * 44100
		4, 0,                                       // block align
		16, 0,                                      // bits
		'd', 'a', 't', 'a', 0xe8, 0x03, 0x00, 0x00, // 1000
	};
	EXPECT_EQ(0, std::memcmp(header, file.data(), 44));
	EXPECT_EQ(0, std::memcmp(pcm.data(), file.data() + 44, 1000));

	// The reader takes it back.
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, lang::String(path.c_str()));
	EXPECT_EQ(1000, clip->dataSize());
	EXPECT_EQ(2, clip->channels());
	EXPECT_EQ(4, clip->blockAlign());
}

TEST(AudioWriter, MonoEightBitAndEmpty)
{
	TempDir dir;
	// The upper-case extension must be accepted too.
	const std::string path = dir.path("mono.WAV");
	AudioWriter::write(lang::String(path.c_str()), AudioConfiguration(1, 8, 8000), nullptr, 0);
	const Bytes file = readFile(path);
	ASSERT_EQ(44u, file.size());
	EXPECT_EQ(36, file[4]);
	// The byte rate, 1 channel * 8000 * 8 / 8 = 8000 or 0x1f40, fits the two low bytes of its
	// field.
	EXPECT_EQ(8000, file[28] | (file[29] << 8));
	EXPECT_EQ(1, file[32]);
	EXPECT_EQ(8, file[34]);
	EXPECT_EQ(0, file[40]);
}

TEST(AudioWriter, RefusesOtherFormats)
{
	TempDir dir;
	const unsigned char pcm[4] = {};
	// The last two miss ".wav" by one character, so neither a prefix match nor a shortened
	// extension may pass.
	const char* names[] = {"x.mp3", "x.png", "x.wavx", "x.wa"};
	for (const char* name : names)
	{
		const std::string path = dir.dir() + "/" + name;
		try
		{
			AudioWriter::write(lang::String(path.c_str()), AudioConfiguration(1, 8, 8000), pcm, 4);
			ADD_FAILURE() << name;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ("Trying to write unsupported audio fileformat", text(e));
		}
	}
	// The extension is a valid one here, so the exception must come from the folder that does not
	// exist.
	EXPECT_THROW(AudioWriter::write(lang::String("/nonexistent/ju/x.wav"), AudioConfiguration(1, 8, 8000), pcm, 4), io::FileNotFoundException);
	EXPECT_THROW(AudioWriter::writeWav(lang::String((dir.dir() + "/neg.wav").c_str()), AudioConfiguration(1, 8, 8000), pcm, -1), lang::Exception);
}

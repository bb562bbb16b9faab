#ifndef TESTS_AUDIO_AUDIOTESTUTIL_H
#define TESTS_AUDIO_AUDIOTESTUTIL_H

// Fixtures for the audio tests: WAV files assembled chunk by chunk, generated
// sine waves, temporary folders, and MP3 files made with the lame encoder.

#include "support/process/ChildProcess.h"

#include <audio/AudioConfiguration.h>
#include <lang/Throwable.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <fstream>
#include <stdint.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace audiotest
{

typedef std::vector<unsigned char> Bytes;

inline void put16(Bytes& b, uint32_t v)
{
	b.push_back((unsigned char)v);
	b.push_back((unsigned char)(v >> 8));
}

inline void put32(Bytes& b, uint32_t v)
{
	put16(b, v);
	put16(b, v >> 16);
}

inline void putTag(Bytes& b, const char* tag)
{
	b.insert(b.end(), tag, tag + 4);
}

/** A chunk: tag, the given size field, the content, and a pad byte for odd content when asked. */
inline Bytes chunk(const char* tag, const Bytes& content, bool pad = true)
{
	Bytes b;
	putTag(b, tag);
	put32(b, uint32_t(content.size()));
	b.insert(b.end(), content.begin(), content.end());
	if (pad && (content.size() & 1))
		b.push_back(0);
	return b;
}

/** A chunk header with an arbitrary size field and no content. */
inline Bytes chunkHead(const char* tag, uint32_t size)
{
	Bytes b;
	putTag(b, tag);
	put32(b, size);
	return b;
}

/** Content of a fmt chunk: 16 bytes, then extra zero bytes up to total. */
inline Bytes fmtContent(int audioFormat, int channels, int rate, int bits, size_t total = 16)
{
	Bytes b;
	put16(b, uint32_t(audioFormat));
	put16(b, uint32_t(channels));
	put32(b, uint32_t(rate));
	put32(b, uint32_t(channels * rate * bits / 8));
	put16(b, uint32_t(channels * bits / 8));
	put16(b, uint32_t(bits));
	while (b.size() < total)
		b.push_back(0);
	return b;
}

/** "RIFF", a size, "WAVE", then the chunks. */
inline Bytes riff(const std::vector<Bytes>& chunks)
{
	Bytes body;
	for (const Bytes& c : chunks)
		body.insert(body.end(), c.begin(), c.end());
	Bytes b;
	putTag(b, "RIFF");
	put32(b, uint32_t(body.size() + 4));
	putTag(b, "WAVE");
	b.insert(b.end(), body.begin(), body.end());
	return b;
}

/** Bytes 0, 1, 2, ... (mod 256). */
inline Bytes ramp(size_t n, int start = 0)
{
	Bytes b(n);
	for (size_t i = 0; i < n; ++i)
		b[i] = (unsigned char)(start + int(i));
	return b;
}

/** Signed 16-bit samples as little-endian bytes. */
inline Bytes samples16(const std::vector<int16_t>& s)
{
	Bytes b;
	for (int16_t v : s)
		put16(b, uint32_t(uint16_t(v)));
	return b;
}

inline std::vector<int16_t> toSamples16(const void* data, int bytes)
{
	std::vector<int16_t> s(size_t(bytes / 2));
	std::memcpy(s.data(), data, s.size() * 2);
	return s;
}

/** A sine of the given frequency as 16-bit PCM, each sample repeated on every channel. */
inline Bytes sine16(double hz, double seconds, int rate, int channels, double amplitude = 12000.0)
{
	const int frames = int(seconds * rate);
	std::vector<int16_t> s;
	for (int i = 0; i < frames; ++i)
	{
		const int16_t v = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
		for (int c = 0; c < channels; ++c)
			s.push_back(v);
	}
	return samples16(s);
}

inline Bytes wav16(const Bytes& pcm, int channels, int rate)
{
	return riff({chunk("fmt ", fmtContent(1, channels, rate, 16)), chunk("data", pcm)});
}

/** A temporary folder, removed with its files at the end of the test. */
class TempDir
{
public:
	TempDir()
	{
		char tmpl[] = "/tmp/ju-audio-XXXXXX";
		const char* p = mkdtemp(tmpl);
		if (p)
			m_path = p;
	}

	~TempDir()
	{
		for (const std::string& f : m_files)
			std::remove(f.c_str());
		rmdir(m_path.c_str());
	}

	/** A path in the folder, removed at the end. */
	std::string path(const std::string& name)
	{
		const std::string p = m_path + "/" + name;
		m_files.push_back(p);
		return p;
	}

	std::string write(const std::string& name, const Bytes& data)
	{
		const std::string p = path(name);
		std::ofstream out(p.c_str(), std::ios::binary);
		out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
		return p;
	}

	const std::string& dir() const {return m_path;}

private:
	std::string m_path;
	std::vector<std::string> m_files;
};

inline Bytes readFile(const std::string& path)
{
	std::ifstream in(path.c_str(), std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** Runs a program with arguments (no shell); returns its exit status, -1 when it cannot run. */
inline int run(const std::vector<std::string>& args)
{
	testprocess::ChildProcess::Start start;
	start.program = args.at(0);
	start.arguments.assign(args.begin() + 1, args.end());
	start.output = testprocess::ChildProcess::DISCARDED;
	testprocess::ChildProcess child(start);
	const int status = child.wait();
	if (!child.started() || !child.failure().empty())
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/**
 * Encodes a mono or stereo 16-bit WAV file to MP3 with lame at a fixed bit
 * rate and without resampling; returns false when lame is not available.
 */
inline bool encodeMp3(const std::string& wavPath, const std::string& mp3Path, int rate)
{
	char khz[32];
	std::snprintf(khz, sizeof(khz), "%g", rate / 1000.0);
	return run({"lame", "--quiet", "-b", "128", "--resample", khz, wavPath, mp3Path}) == 0;
}

/**
 * Encodes a 16-bit WAV file to variable-bit-rate MP3 with lame at quality
 * level quality (0 best to 9 smallest), resampled to rate; 22050 Hz and below
 * gives MPEG-2 (or 2.5) frames. Returns false when lame is not available.
 */
inline bool encodeMp3Vbr(const std::string& wavPath, const std::string& mp3Path, int quality, int rate)
{
	char khz[32];
	std::snprintf(khz, sizeof(khz), "%g", rate / 1000.0);
	return run({"lame", "--quiet", "-V", std::to_string(quality), "--resample", khz, wavPath, mp3Path}) == 0;
}

/** How a child process ended: its wait status and what it wrote to standard error. */
struct ChildEnd
{
	int status;
	std::string errors;
};

/**
 * Runs one test case of this test program in a child process, with the
 * variables of env (NAME=value) set over the current environment. Its
 * standard output is dropped; its standard error is kept. A status of -1
 * means the child could not run.
 */
inline ChildEnd runTestInChild(const std::string& test, const std::vector<std::string>& env)
{
	ChildEnd end = {-1, std::string()};
	char self[4096];
	const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (n <= 0)
		return end;
	self[n] = 0;
	int errors[2];
	if (pipe2(errors, O_CLOEXEC) != 0)
		return end;
	testprocess::ChildProcess::Start start;
	start.program = self;
	start.arguments = {"--gtest_filter=" + test};
	start.variables = env;
	start.output = testprocess::ChildProcess::DISCARDED;
	start.errors = errors[1];
	testprocess::ChildProcess child(start);
	close(errors[1]);
	if (child.started() && child.failure().empty())
	{
		char buffer[4096];
		ssize_t got;
		while ((got = read(errors[0], buffer, sizeof(buffer))) > 0)
			end.errors.append(buffer, size_t(got));
		end.status = child.wait();
	}
	close(errors[0]);
	return end;
}

/** The text of an exception. */
inline std::string text(const lang::Throwable& e)
{
	return e.getMessage().format().c_str();
}

} // audiotest

#endif

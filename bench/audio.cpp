// Audio engine benchmarks: software mixing, streamed MP3 decoding against
// libmpg123 used directly, and the CPU time of the output's refill thread.

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioMixer.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include "support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

const audio::AudioConfiguration STEREO16(2, 16, 44100);

std::vector<unsigned char> sinePcm(double hz, double seconds)
{
	const int frames = int(seconds * 44100);
	std::vector<unsigned char> b(size_t(frames) * 4);
	for (int i = 0; i < frames; ++i)
	{
		const int16_t v = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * i / 44100.0)));
		std::memcpy(&b[size_t(i) * 4], &v, 2);
		std::memcpy(&b[size_t(i) * 4 + 2], &v, 2);
	}
	return b;
}

void BM_Mix16(benchmark::State& state)
{
	const int voices = int(state.range(0));
	audio::AudioMixer mixer;
	mixer.start();
	const std::vector<unsigned char> pcm = sinePcm(440, 1.0);
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), STEREO16);
	for (int i = 0; i < voices; ++i)
		mixer.playClip(clip, 0.5f, true, i % 8);
	std::vector<unsigned char> out(8192);
	for (int i = 0; i < 4; ++i) // warm up: the scratch buffers and lists reach their size
		mixer.mixUnlimited16(STEREO16, out.data(), 8192);

	const long before = benchsupport::allocations();
	for (auto _ : state)
	{
		mixer.mixUnlimited16(STEREO16, out.data(), 8192);
		benchmark::DoNotOptimize(out.data());
	}
	const long allocations = benchsupport::allocations() - before;
	state.counters["allocs_per_mix"] = double(allocations) / double(state.iterations());
	state.SetBytesProcessed(int64_t(state.iterations()) * 8192);
	// Real time covered by one block is 8192 / 4 / 44100 s = 46.4 ms.
	state.counters["blocks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix16)->Arg(1)->Arg(8)->Arg(32);

/** A 10 s stereo MP3 made once with lame in a temporary folder. */
class Mp3File
{
public:
	static const std::string& path()
	{
		static Mp3File file;
		return file.m_mp3;
	}

	~Mp3File()
	{
		std::remove(m_wav.c_str());
		std::remove(m_mp3.c_str());
		rmdir(m_dir.c_str());
	}

private:
	std::string m_dir, m_wav, m_mp3;

	Mp3File()
	{
		char tmpl[] = "/tmp/ju-audio-bench-XXXXXX";
		if (!mkdtemp(tmpl))
			return;
		m_dir = tmpl;
		m_wav = m_dir + "/sine.wav";
		const std::vector<unsigned char> pcm = sinePcm(440, 10.0);
		std::vector<unsigned char> h;
		auto put32 = [&](uint32_t v) {for (int i = 0; i < 4; ++i) h.push_back((unsigned char)(v >> (8 * i)));};
		auto put16 = [&](uint32_t v) {h.push_back((unsigned char)v); h.push_back((unsigned char)(v >> 8));};
		h.insert(h.end(), {'R', 'I', 'F', 'F'});
		put32(uint32_t(36 + pcm.size()));
		h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
		put32(16); put16(1); put16(2); put32(44100); put32(176400); put16(4); put16(16);
		h.insert(h.end(), {'d', 'a', 't', 'a'});
		put32(uint32_t(pcm.size()));
		std::ofstream out(m_wav.c_str(), std::ios::binary);
		out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
		out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size()));
		out.close();

		const std::string mp3 = m_dir + "/sine.mp3";
		const char* argv[] = {"lame", "--quiet", "-b", "128", m_wav.c_str(), mp3.c_str(), nullptr};
		pid_t pid = 0;
		int status = 0;
		if (posix_spawnp(&pid, "lame", nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
			waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
			m_mp3 = mp3;
	}
};

long decodeStreamed(const std::string& path)
{
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, lang::String(path.c_str()));
	lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor;
	static unsigned char buf[8192];
	long total = 0;
	for (int n; (n = clip->getData(buf, 8192, cursor)) > 0;)
		total += n;
	return total;
}

long decodeDirect(const std::string& path)
{
	mpg123_init();
	int error = 0;
	mpg123_handle* mh = mpg123_new(nullptr, &error);
	mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
	long total = 0;
	if (mpg123_open(mh, path.c_str()) == MPG123_OK)
	{
		static unsigned char buf[8192];
		size_t done = 0;
		int r;
		do
		{
			done = 0;
			r = mpg123_read(mh, buf, sizeof(buf), &done);
			total += long(done);
		} while (r == MPG123_OK || r == MPG123_NEW_FORMAT);
		mpg123_close(mh);
	}
	mpg123_delete(mh);
	mpg123_exit();
	return total;
}

/** Decodes the test file with decode once per iteration; skipped without an encoder. */
void measureMp3Decoder(benchmark::State& state, long (*decode)(const std::string&))
{
	const std::string& path = Mp3File::path();
	if (path.empty())
	{
		state.SkipWithError("lame is not available");
		return;
	}
	long bytes = 0;
	for (auto _ : state)
		bytes += decode(path);
	state.SetBytesProcessed(bytes);
}

void BM_Mp3Streamed(benchmark::State& state)
{
	measureMp3Decoder(state, decodeStreamed);
}
BENCHMARK(BM_Mp3Streamed)->Unit(benchmark::kMillisecond);

void BM_Mp3Direct(benchmark::State& state)
{
	measureMp3Decoder(state, decodeDirect);
}
BENCHMARK(BM_Mp3Direct)->Unit(benchmark::kMillisecond);

// Both decoders on the same file in the same run; "ratio" is streamed time over direct time.
void BM_Mp3StreamedOverDirect(benchmark::State& state)
{
	const std::string& path = Mp3File::path();
	if (path.empty())
	{
		state.SkipWithError("lame is not available");
		return;
	}
	double streamed = 0, direct = 0;
	for (auto _ : state)
	{
		auto t0 = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(decodeStreamed(path));
		auto t1 = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(decodeDirect(path));
		auto t2 = std::chrono::steady_clock::now();
		streamed += std::chrono::duration<double>(t1 - t0).count();
		direct += std::chrono::duration<double>(t2 - t1).count();
	}
	state.counters["streamed_ms"] = 1000.0 * streamed / double(state.iterations());
	state.counters["direct_ms"] = 1000.0 * direct / double(state.iterations());
	state.counters["ratio"] = direct > 0 ? streamed / direct : 0.0;
}
BENCHMARK(BM_Mp3StreamedOverDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

std::set<std::string> tasks()
{
	std::set<std::string> ids;
	if (DIR* d = opendir("/proc/self/task"))
	{
		while (dirent* e = readdir(d))
			if (e->d_name[0] != '.')
				ids.insert(e->d_name);
		closedir(d);
	}
	return ids;
}

/** CPU seconds (user + system) used so far by one thread of this process. */
double taskCpuSeconds(const std::string& tid)
{
	std::ifstream in(("/proc/self/task/" + tid + "/stat").c_str());
	std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return 0;
	// Fields after the name: state is field 3; utime and stime are fields 14 and 15.
	std::vector<std::string> fields;
	size_t p = close + 2;
	while (p < stat.size())
	{
		const size_t q = stat.find(' ', p);
		fields.push_back(stat.substr(p, q == std::string::npos ? std::string::npos : q - p));
		if (q == std::string::npos)
			break;
		p = q + 1;
	}
	if (fields.size() < 13)
		return 0;
	return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / double(sysconf(_SC_CLK_TCK));
}

// The refill thread polls with a yield and no sleep. Measures its CPU time
// per second of playback on OpenAL Soft's null backend.
void BM_RefillThreadCpuPerSecond(benchmark::State& state)
{
	setenv("ALSOFT_DRIVERS", "null", 0);
	lang::Ptr<audio::AudioOutput> out = new audio::AudioOutput(STEREO16);
	if (!out->impl()->hasDevice())
	{
		state.SkipWithError("no OpenAL device");
		return;
	}
	const std::vector<unsigned char> pcm = sinePcm(440, 1.0);
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), STEREO16);
	const std::set<std::string> before = tasks();
	out->startOutput();
	out->playClip(clip, 1.f, true, 0);
	std::vector<std::string> started;
	for (const std::string& t : tasks())
		if (!before.count(t))
			started.push_back(t);

	double cpu = 0, wall = 0;
	for (auto _ : state)
	{
		std::vector<double> t0;
		for (const std::string& t : started)
			t0.push_back(taskCpuSeconds(t));
		const auto w0 = std::chrono::steady_clock::now();
		lang::Thread::sleep(1000);
		wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
		double most = 0;
		for (size_t i = 0; i < started.size(); ++i)
			most = std::max(most, taskCpuSeconds(started[i]) - t0[i]);
		cpu += most; // the busiest new thread is the refill thread
	}
	out->stopOutput();
	state.counters["refill_cpu_s_per_s"] = wall > 0 ? cpu / wall : 0.0;
	state.counters["refills"] = out->impl()->refills();
}
BENCHMARK(BM_RefillThreadCpuPerSecond)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

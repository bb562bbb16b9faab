// Audio engine benchmarks: software mixing, streamed MP3 decoding against
// libmpg123 used directly, and the processor time of a started output.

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
#include "support/process/ChildProcess.h"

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
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
		testprocess::ChildProcess::Start start;
		start.program = "lame";
		start.arguments = {"--quiet", "-b", "128", m_wav, mp3};
		testprocess::ChildProcess lame(start);
		const int status = lame.wait();
		if (lame.started() && lame.failure().empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0)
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

/** The ids of this process's threads. */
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

/** Processor seconds used so far by one thread of this process (the scheduler's own count). */
double taskCpuSeconds(const std::string& tid)
{
	std::ifstream in(("/proc/self/task/" + tid + "/schedstat").c_str());
	double nanos = 0;
	in >> nanos;
	return nanos * 1e-9;
}

/** Processor seconds (user and system) used so far by every thread of this process. */
double processCpuSeconds()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
		double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The processor time of an output per second of playback on OpenAL Soft's
// null backend, as fractions of one core, with as many looping voices as the
// argument; -1: the output is made (device and context open) but not started,
// which is OpenAL's own share. "output_cpu_per_s" is the whole process's time
// while the benchmark's own thread sleeps (the refill thread and OpenAL's
// threads), "refill_cpu_per_s" the refill thread's alone. "restarts" counts
// the times the source had run dry (refills came too late).
void BM_OutputCpuPerSecond(benchmark::State& state)
{
	setenv("ALSOFT_DRIVERS", "null", 0);
	lang::Ptr<audio::AudioOutput> out = new audio::AudioOutput(STEREO16);
	audio::AudioOutputImpl* impl = out->impl();
	if (!impl->hasDevice())
	{
		state.SkipWithError("no OpenAL device");
		return;
	}
	const int voices = int(state.range(0));
	const std::vector<unsigned char> pcm = sinePcm(440, 1.0);
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(nullptr, pcm.data(), int(pcm.size()), STEREO16);
	std::string refillThread;
	if (voices >= 0)
	{
		const std::set<std::string> before = tasks();
		out->startOutput();
		for (const std::string& t : tasks())
			if (!before.count(t))
				refillThread = t; // the one thread that starting makes
	}
	for (int i = 0; i < voices; ++i)
		out->playClip(clip, 0.1f, true, i % 8);
	lang::Thread::sleep(300); // the voices are mixed, the queue turns over

	const int refills = impl->refills(), polls = impl->polls(), restarts = impl->restarts();
	double cpu = 0, refillCpu = 0, wall = 0;
	for (auto _ : state)
	{
		const double c0 = processCpuSeconds();
		const double r0 = refillThread.empty() ? 0 : taskCpuSeconds(refillThread);
		const auto w0 = std::chrono::steady_clock::now();
		lang::Thread::sleep(1000);
		wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
		cpu += processCpuSeconds() - c0;
		refillCpu += refillThread.empty() ? 0 : taskCpuSeconds(refillThread) - r0;
	}
	state.counters["output_cpu_per_s"] = wall > 0 ? cpu / wall : 0.0;
	state.counters["refill_cpu_per_s"] = wall > 0 ? refillCpu / wall : 0.0;
	state.counters["refills_per_s"] = wall > 0 ? (impl->refills() - refills) / wall : 0.0;
	state.counters["polls_per_s"] = wall > 0 ? (impl->polls() - polls) / wall : 0.0;
	state.counters["restarts"] = impl->restarts() - restarts;
	out->stopOutput();
}
BENCHMARK(BM_OutputCpuPerSecond)->Arg(-1)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

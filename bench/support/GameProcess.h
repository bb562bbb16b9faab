#ifndef BENCH_SUPPORT_GAMEPROCESS_H
#define BENCH_SUPPORT_GAMEPROCESS_H

// The game's program run by a benchmark as a child process, its frames
// counted by bench/support/FrameCounter.c preloaded into it and read
// through a file that both map (FrameCountFile). JU_BENCH_PROGRAM names
// another build's program to run in its place, so that builds compare side
// by side in one run.
#include "support/FrameCount.h"
#include "support/process/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport
{

/** CLOCK_MONOTONIC in nanoseconds, the clock of the FrameCount's times. */
inline unsigned long long monotonicNanos()
{
	timespec t;
	clock_gettime( CLOCK_MONOTONIC, &t );
	return static_cast<unsigned long long>(t.tv_sec) * 1000000000ull + static_cast<unsigned long long>(t.tv_nsec);
}

/** A FrameCount in a temporary file, mapped, for the counter in the program. */
class FrameCountFile
{
public:
	FrameCountFile()
	{
		char pattern[] = "/tmp/ju-bench-frames-XXXXXX";
		const int fd = ::mkstemp( pattern );
		if (fd < 0)
			return;
		m_path = pattern;
		if (::ftruncate(fd, sizeof(FrameCount)) == 0)
		{
			void* mapped = ::mmap( nullptr, sizeof(FrameCount), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0 );
			if (mapped != MAP_FAILED)
				m_count = static_cast<FrameCount*>(mapped);
		}
		::close( fd );
	}
	~FrameCountFile()
	{
		if (m_count)
			::munmap( m_count, sizeof(FrameCount) );
		if (!m_path.empty())
			::unlink( m_path.c_str() );
	}

	bool made() const					{return m_count != nullptr;}
	const std::string& path() const		{return m_path;}

	/** Back to no frames, for the next program (none may run). */
	void reset()
	{
		__atomic_store_n( &m_count->frames, 0ull, __ATOMIC_SEQ_CST );
		__atomic_store_n( &m_count->cpuNanos, 0ull, __ATOMIC_SEQ_CST );
		__atomic_store_n( &m_count->monotonicNanos, 0ull, __ATOMIC_SEQ_CST );
		__atomic_store_n( &m_count->firstMonotonicNanos, 0ull, __ATOMIC_SEQ_CST );
		__atomic_store_n( &m_count->sequence, 0ull, __ATOMIC_SEQ_CST );
	}

	/** A consistent copy (the counter does not write it half). */
	FrameCount read() const
	{
		for (;;)
		{
			const unsigned long long before = __atomic_load_n( &m_count->sequence, __ATOMIC_SEQ_CST );
			FrameCount copy;
			copy.frames = __atomic_load_n( &m_count->frames, __ATOMIC_SEQ_CST );
			copy.cpuNanos = __atomic_load_n( &m_count->cpuNanos, __ATOMIC_SEQ_CST );
			copy.monotonicNanos = __atomic_load_n( &m_count->monotonicNanos, __ATOMIC_SEQ_CST );
			copy.firstMonotonicNanos = __atomic_load_n( &m_count->firstMonotonicNanos, __ATOMIC_SEQ_CST );
			copy.sequence = __atomic_load_n( &m_count->sequence, __ATOMIC_SEQ_CST );
			if (before % 2 == 0 && before == copy.sequence)
				return copy;
		}
	}

private:
	std::string	m_path;
	FrameCount*	m_count = nullptr;

	FrameCountFile( const FrameCountFile& ) = delete;
	FrameCountFile& operator=( const FrameCountFile& ) = delete;
};

/** The program that the benchmarks run: JU_BENCH_PROGRAM when set, else the build's own (program). */
inline std::string gameProgram( const char* program )
{
	const char* other = std::getenv( "JU_BENCH_PROGRAM" );
	return other && other[0] ? other : program;
}

/**
 * The game's program, running as a child while the object lives (then ended
 * by SIGTERM, or killed when it has not ended 20 s later), started as the
 * tests start a program (testprocess::ChildProcess): no descriptor but
 * standard input, output and error (those to /dev/null), every signal at its
 * default action, the variables set over the benchmark's environment.
 */
class GameProcess
{
public:
	GameProcess( const std::string& program, const std::vector<std::string>& variables ) :
		m_process( start(program, variables) )
	{
	}
	~GameProcess()
	{
		m_process.end( SIGTERM, std::chrono::seconds(20) );
	}

	bool runs()
	{
		return m_process.started() && m_process.failure().empty() && !m_process.exited();
	}

	/** Why the program did not run, with the system's reason; "" when it ran. */
	const std::string& failure() const	{return m_process.failure();}

private:
	static testprocess::ChildProcess::Start start( const std::string& program, const std::vector<std::string>& variables )
	{
		testprocess::ChildProcess::Start start;
		// A path, also when the name has no folder.
		start.program = program.find('/') == std::string::npos ? "./" + program : program;
		start.variables = variables;
		start.output = testprocess::ChildProcess::DISCARDED;
		return start;
	}

	testprocess::ChildProcess	m_process;

	GameProcess( const GameProcess& ) = delete;
	GameProcess& operator=( const GameProcess& ) = delete;
};

/** Waits until done or until; false when it did not come. */
template <class Done>
bool waitFor( Done done, std::chrono::steady_clock::time_point until )
{
	while (!done())
	{
		if (std::chrono::steady_clock::now() > until)
			return false;
		std::this_thread::sleep_for( std::chrono::milliseconds(5) );
	}
	return true;
}

} // benchsupport

#endif

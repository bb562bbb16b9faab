#ifndef BENCH_SUPPORT_FRAMECOUNT_H
#define BENCH_SUPPORT_FRAMECOUNT_H

/*
 * What bench/support/FrameCounter.c, preloaded into a program, writes at
 * each frame the program shows (a swap of a shown window), in a file that
 * the benchmark maps: the sequence is odd while the other fields change.
 */
struct FrameCount
{
	unsigned long long sequence;
	/** The frames shown so far. */
	unsigned long long frames;
	/** The process's processor time at the last (CLOCK_PROCESS_CPUTIME_ID). */
	unsigned long long cpuNanos;
	/** The time of the last (CLOCK_MONOTONIC). */
	unsigned long long monotonicNanos;
	/** The time of the first (CLOCK_MONOTONIC). */
	unsigned long long firstMonotonicNanos;
};

#endif

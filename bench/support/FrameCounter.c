/*
 * Preloaded into the game's program by the benchmarks that run it
 * (bench/support/GameProcess.h): counts the frames the program shows (its
 * SDL_GL_SwapWindow calls on a shown window; a swap of a hidden one, as a
 * window's first while the program starts, shows nothing) and writes, at
 * each, the count, the process's processor time (all its threads) and the
 * monotonic time (of the first frame too) into the FrameCount of the file
 * that JU_FRAME_COUNTER_FILE names (bench/support/FrameCount.h), which the
 * benchmark maps too. The program swaps on one thread at a time (under its
 * X server lock).
 */
#define _GNU_SOURCE
#include "FrameCount.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

void SDL_GL_SwapWindow(SDL_Window* window);

/* SDL_WINDOW_SHOWN of SDL_GetWindowFlags. */
#define WINDOW_SHOWN 0x4u

static unsigned long long nanoseconds(clockid_t clock)
{
	struct timespec t;
	clock_gettime(clock, &t);
	return (unsigned long long)t.tv_sec * 1000000000ull + (unsigned long long)t.tv_nsec;
}

static struct FrameCount* frameCount(void)
{
	static struct FrameCount* count;
	static int opened;
	if (!opened)
	{
		const char* path = getenv("JU_FRAME_COUNTER_FILE");
		const int fd = path ? open(path, O_RDWR | O_CLOEXEC) : -1;
		opened = 1;
		if (fd >= 0)
		{
			void* mapped = mmap(NULL, sizeof(struct FrameCount), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
			close(fd);
			if (mapped != MAP_FAILED)
				count = (struct FrameCount*)mapped;
		}
	}
	return count;
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
	static void (*swap)(SDL_Window*);
	static unsigned (*flags)(SDL_Window*);
	if (!swap)
		*(void**)&swap = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
	if (!flags)
		*(void**)&flags = dlsym(RTLD_NEXT, "SDL_GetWindowFlags");
	const int shown = flags && (flags(window) & WINDOW_SHOWN) != 0;
	if (swap)
		swap(window);
	struct FrameCount* count = frameCount();
	if (!count || !shown)
		return;
	/* Odd while it changes: the reader reads again. */
	__atomic_add_fetch(&count->sequence, 1, __ATOMIC_SEQ_CST);
	count->frames += 1;
	count->cpuNanos = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
	count->monotonicNanos = nanoseconds(CLOCK_MONOTONIC);
	if (count->frames == 1)
		count->firstMonotonicNanos = count->monotonicNanos;
	__atomic_add_fetch(&count->sequence, 1, __ATOMIC_SEQ_CST);
}

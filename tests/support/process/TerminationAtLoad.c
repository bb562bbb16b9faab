/*
 * A library that a test preloads into a program it starts (LD_PRELOAD): its
 * constructor asks its own process to end (SIGTERM), as a logout or
 * `timeout` would while the program's libraries start, before any code of
 * the program's but its pre-initialisation.
 */
#include <signal.h>
#include <unistd.h>

__attribute__((constructor)) static void askToEnd(void)
{
	kill(getpid(), SIGTERM);
}
